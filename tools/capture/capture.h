// Shared pieces of quell-capture: frame conversion, the output writers, the contact sheet and
// starting other programs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"

constexpr int kCaptureWidth = 640;   // screen columns
constexpr int kCaptureHeight = 480;  // screen rows
constexpr int kAudioRate = 48000;    // Hz, stereo int16

// ---- Frame conversion ----
// RGB24 of the shown surface through its palette, each pixel repeated scale x scale times.
void convertFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale,
                  std::vector<uint8_t>& rgb);
// FNV-1a 64 over the 640 x 480 pixels row by row, then the 256 palette entries (r, g, b, flags).
uint64_t hashFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette);

// ---- Writers ----
bool writePng(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error);
// Paletted PNG of the surface as shown (8-bit indices and the palette in force), scaled.
bool writeIndexedPng(const std::string& path, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette,
                     int scale, std::string& error);

struct WavWriter {
    std::FILE* file = nullptr;  // open output, null when none
    uint64_t frames = 0;        // stereo frames written
};
bool wavOpen(WavWriter& wav, const std::string& path, std::string& error);
void wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames);
bool wavClose(WavWriter& wav, std::string& error);  // patches the header sizes

// ---- Contact sheet ----
struct SheetCell {
    std::vector<uint8_t> rgb;  // 640 x 480 RGB24 of the chosen frame; empty when the entry never showed
    std::string label;         // "pos:row  sceneName"
};
bool writeSheet(const std::string& path, const std::vector<SheetCell>& cells, std::string& error);

// ---- Other programs (ffmpeg), one file per system ----
using ProgramId = intptr_t;  // a started program: its process id (POSIX) or process handle (Windows); -1 none
std::string findProgram(const char* name);     // its path through PATH; empty when it is not there
std::string programMissing(const char* name);  // why it cannot be started and what to do, after "needs NAME, "
// Runs a program with its arguments (no shell in between); with a pipe to its standard input
// when `input` is given.
bool spawnProgram(const std::vector<std::string>& args, ProgramId* id, std::FILE** input, std::string& error);
bool waitProgram(ProgramId id, const std::string& what, std::string& error);  // true when it exited 0
