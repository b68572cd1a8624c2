// Music service: loads one tracker module, plays it in a loop, reports the position being heard.
#pragma once
#include <cstdint>

struct MusicModule;                // a loaded module
using MusicPlayHandle = uint32_t;  // a playing module; 0 is none

// What the status call fills; the show reads position and row.
struct MusicPlayStatus {
    uint32_t position;   // order position of the audio being heard
    uint32_t pattern;    // pattern number at that position
    uint32_t row;        // row within the pattern
    uint32_t syncValue;  // last sync value reached (0 where the module has none)
};

// ---- Set-up and shut-down ----
void musicSetOption(int option, intptr_t value);  // unknown options are ignored
void musicStartup();
bool musicInit();                                                 // opens audio output; false when there is none
MusicModule* musicLoadModule(const char* fileName);               // null when the file is missing or refused
MusicPlayHandle musicPlayModule(MusicModule* module, bool loop);  // 0 when there is nothing to play
void musicStopModule(MusicPlayHandle handle);                     // 0 is nothing
void musicFreeModule(MusicModule* module);                        // null is nothing
void musicClose();

// ---- While running ----
void musicPoll();  // renders and queues audio; the only time the music layer works
bool musicGetPlayStatus(MusicPlayHandle handle, MusicPlayStatus* status);  // handle 0: status unchanged, false
