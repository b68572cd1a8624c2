// Music service: loads one tracker module, plays it in a loop, reports the position being heard.
#pragma once
#include <cstdint>

#include "core/core.h"  // PlayStatus: what the status call fills

struct MusicModule;                // a loaded module
using MusicPlayHandle = uint32_t;  // a playing module; 0 is none

// ---- Set-up and shut-down ----
bool musicInit();                                                 // opens audio output; false when there is none
MusicModule* musicLoadModule(const char* fileName);               // null when the file is missing or refused
MusicPlayHandle musicPlayModule(MusicModule* module, bool loop);  // 0 when there is nothing to play
void musicStopModule(MusicPlayHandle handle);                     // 0 is nothing
void musicFreeModule(MusicModule* module);                        // null is nothing
void musicClose();

// ---- While running ----
void musicPoll();  // renders and queues audio; the only time the music layer works
bool musicGetPlayStatus(MusicPlayHandle handle, PlayStatus* status);  // handle 0: status unchanged, false

// ---- Viewer's controls ----
// Gain of the song from now on, in 1/100 dB (0: as the module mixes it; -600 about halves it);
// muted: silence, while the song goes on at its pace.
void musicSetVolume(int32_t millibel, bool muted);
// Paused: the output stops at once and the song stands still where it is heard; resumed, both go
// on from there. Nothing when it already is so.
void musicPause(bool paused);
// On: frames are made ahead of time (platform/clock.h): the song is rendered unheard, in lockstep
// with the held clock, and reports the position it has reached; off: it is heard again from there.
void musicPreroll(bool on);
