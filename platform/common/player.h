// The module player both backends share: libopenmpt rendering in chunks of at most one tick, with position stamps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/music.h"

// ---- Output format ----
constexpr int kMusicSampleRate = 48000;     // frames per second of every rendered stream
constexpr int kMusicChannels = 2;           // interleaved left, right; int16 samples
constexpr uint64_t kMusicFramesPerMs = 48;  // kMusicSampleRate / 1000
constexpr uint32_t kPlayerChunkFrames =
    4096;  // most frames one render step hands to the sink (a long tick takes several)
constexpr uint32_t kPlayerStampCapacity = 2048;        // position changes remembered (the oldest are forgotten)
constexpr uint64_t kPlayerMaxFileBytes = 64ull << 20;  // larger module files are refused, bytes

// ---- Modules ----
// Reads a module file whole, the one way every module is opened: regular files only (a directory,
// FIFO, device or socket is refused without waiting on it), 1 to kPlayerMaxFileBytes bytes.
// False when the file is missing, of another kind, empty, too large or unreadable; never throws.
bool playerReadModuleFile(const char* fileName, std::vector<uint8_t>* bytes) noexcept;
MusicModule* playerLoad(const char* fileName);  // null: missing, empty, too large, unreadable or refused by libopenmpt
void playerFree(MusicModule* module);           // null is nothing; a module that plays is stopped first
const char* playerLoadLog();                    // what libopenmpt said while loading the last file ("" when nothing)
// A module is damaged when libopenmpt's loader reports an error or a warning (its notices, infos
// and debug lines are not damage), or when an XM 1.04 file ends before the patterns, instruments
// and samples its own headers describe: libopenmpt loads such a file without a word, the missing
// parts silent. Why the last file that loaded is damaged, one line; "" when it loaded clean or did not load.
const char* playerLoadDamage();
// The song search: the first of `count` files that loads clean; when every one that loads is
// damaged, the first of those; null when none loads. `report` gets one line (no newline) when a
// damaged file was met, naming it, its damage and what is played instead; else "".
MusicModule* playerLoadPreferClean(const char* const* fileNames, int count, std::string* report);
// Dither of the 16-bit output: on (libopenmpt's default mode, seeded at random, so no two runs
// give the same bytes) or off (the plain rounded mix, the same on every run).
void playerSetDither(MusicModule* module, bool on);  // null is nothing

// ---- Volume ----
// The gain of the playing module and of every one started later, in 1/100 dB through libopenmpt's
// master gain (0, the start value: as the module mixes it); muted: every heard sample is 0, while
// ticks, stamps and the end come at the same frames.
void playerSetGain(int32_t millibel, bool muted);

// ---- The playing module (one at a time) ----
// Starts a module from its beginning; any other module stops. loop: repeat for ever the way the
// module says (its restart position, or where a jump on its last row leads); else end after one pass.
MusicPlayHandle playerStart(MusicModule* module, bool loop);  // 0 for a null module
void playerStop(MusicPlayHandle handle);                      // 0 or a handle no longer playing: nothing
bool playerIsPlaying(MusicPlayHandle handle);                 // handle is the module playing now (0: never)
bool playerActive();                                          // a module plays
bool playerFinished();                                        // the module playing has come to its end (loop off)
uint64_t playerFramesRendered();                              // frames rendered since the playing module started
double playerSongSeconds();  // one pass of the playing module as libopenmpt counts it (no repeats), s; 0: none

// Renders the playing module until `frames` frames have been rendered since its start (or it ends),
// in chunks of at most one tick and at most kPlayerChunkFrames, each handed to `sink` in order.
// Every tick's first frame is stamped with the order position, pattern and row it belongs to.
// A null sink means nobody hears the audio: it is rendered from muted channels into float
// samples that are dropped, which moves no tick, stamp or end by a frame; the next call with a
// sink brings every channel's sound back.
using PlayerSink = void (*)(const int16_t* samples, uint32_t frames);
void playerRenderUntil(uint64_t frames, PlayerSink sink);

// Position of the audio heard once `framesHeard` frames of the stream have been heard: the stamp
// of the last heard frame (the start of the song before anything is heard). A 0 handle, or one no
// longer playing, leaves the record unchanged and answers false.
bool playerPositionHeard(MusicPlayHandle handle, uint64_t framesHeard, PlayStatus* status);
