// quell-capture's parts: options, programs it starts, progress, frame conversion, writers, video and sheet.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"               // kDisplayWidth x kDisplayHeight: the frames
#include "platform/common/player.h"  // kMusicSampleRate: the song, stereo int16
#include "platform/display.h"
#include "tools/common/output_file.h"  // OutputFile: every file the capture writes

// ---- Options ----
extern const char* const kProgramVersion;  // the project's release, as the packages carry it ("1.0.0")

enum class VideoQuality : uint8_t {
    standard,  // an MP4: x264 at CRF 16 in I420, AAC; small and quick
    archive,   // a Matroska file: x264 lossless in RGB, FLAC; decodes to exactly the frames shown
};

struct Options {
    std::string module = "question.xm";  // the song
    bool moduleGiven = false;            // --module was given; else the song is looked for as the demo does
    int fps = 60;                        // virtual frame rate
    int scale = 0;                       // nearest-neighbour factor of PNG and video frames; 0 until set
    VideoQuality videoQuality{};         // --video-quality: standard unless archive
    std::string pngDir;                  // --png: one PNG per frame here; empty: none
    std::string wavPath;                 // --wav: the rendered song; empty: none
    std::string videoPath;               // --video: the MP4 or the Matroska file; empty: none
    std::string sheetPath;               // --sheet: the contact sheet; empty: none
    std::string hashesPath;              // --hashes: the hash lines; empty: none
    int hashEvery = 1;                   // write every n-th frame's hash line
    std::optional<uint16_t> untilKey;    // stop once songKey reaches this
    std::optional<uint16_t> fromKey;     // start writing at this songKey; the frames before are made ahead, unwritten
    std::optional<int64_t> frames;       // stop after this many frames written
    bool quiet = false;                  // no progress output
    bool force = false;                  // --png may replace the frames of an earlier run
};

// The options of the command line (UTF-8); prints the help or the version and exits 0 for --help
// or --version; gives the scale its default (kVideoScale with --video, else 1); reports a bad
// command line (an empty value too) on standard error and exits 2.
Options parseOptions(const std::vector<std::string>& args);

// ---- Programs and signals ----
// programs_posix.cpp, or programs_windows.cpp in the Windows build.
using ProgramId = intptr_t;          // a started program: its process id, or its process handle on Windows
constexpr int kPipeBytes = 1 << 20;  // buffer asked for the pipe to a helper's standard input, bytes

// SIGPIPE and SIGXFSZ ignored (a helper that stops reading, or a file-size limit, fails the write
// instead); SIGINT and SIGTERM (on Windows, Ctrl+C and a closed console) only noted, so that the
// run stops at the next frame and cleans up.
void interruptInstall();
int interruptSignal();        // non-zero once a stop has arrived; 0 before
const char* interruptName();  // "SIGINT" or "SIGTERM"

std::string findProgram(const char* name);     // full path of an executable on PATH; empty when there is none
std::string programMissing(const char* name);  // why it is missing: ", which is not installed (...)"
// Starts a program with its arguments (no shell in between), with the default handling of every
// signal; with a pipe to its standard input when `input` is given (*input: the write end).
bool spawnProgram(const std::vector<std::string>& args, ProgramId* id, int* input, std::string& error);
// Waits for it to end and gives its wait status (-1: lost). Interrupted meanwhile, it sends SIGTERM on.
int waitProgram(ProgramId id);
void stopProgram(ProgramId id);          // asks it to end now (SIGTERM; TerminateProcess on Windows)
bool programExited(int status);          // it ended by itself (not by a signal), whatever its code
std::string describeStatus(int status);  // "exit status 1", "killed by signal 9 (Killed)"
// Writes every byte, going on after signals other than a stop; false with errno in *error.
bool writeAll(int fd, const uint8_t* bytes, size_t size, int* error);
void closeInput(int fd);  // closes the write end of a helper's standard input

// ---- Progress ----
// Starts the display: quiet shows nothing; on a terminal a bar redrawn in place, else a line a second.
void progressStart(bool quiet);
void progressExpect(double frames);           // frames the run is expected to take; 0: unknown
void progressShow(int64_t frame, bool last);  // after `frame` (0 first); the last call ends the bar's line
double progressSeconds();                     // wall time since progressStart, s

// ---- Frame conversion ----
// In frames.cpp.
constexpr int kMaxScale = 6;  // largest nearest-neighbour factor of --scale: 3840 x 2880
// The factor of a run with --video and no --scale: 1280 x 960, where each 2 x 2 block of the
// 4:2:0 colour lies inside one pixel of the show, so the subsampling mixes no colours.
constexpr int kVideoScale = 2;

// RGB24 of the shown surface through its palette, each pixel repeated scale x scale times.
void convertFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale,
                  std::vector<uint8_t>& rgb);
size_t rgbBytes(int scale);  // bytes of one RGB24 frame: width x height x 3
// The same into out (rgbBytes(scale) bytes).
void convertFrameRgb(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale, uint8_t* out);
size_t i420Bytes(int scale);  // bytes of one I420 frame: width x height x 3 / 2
// I420 of the same scaled picture into out (i420Bytes(scale) bytes): the Y plane, then U and V at
// half width and height. BT.601 in limited range, Y = ((66 R + 129 G + 25 B + 128) >> 8) + 16;
// each U and V the mean of its 2 x 2 block, rounded to nearest, U = (-38 R - 74 G + 112 B) / 256 + 128,
// V = (112 R - 94 G - 18 B) / 256 + 128.
void convertFrameI420(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale, uint8_t* out);

// ---- Writers ----
// Each writes into an output whose temporary file is open; the caller commits or discards it.
// False with "cannot write 'path': <reason>".
bool writePng(OutputFile& out, const uint8_t* rgb, int width, int height, std::string& error);
// Paletted PNG of the surface as shown (8-bit indices and the palette in force), scaled.
bool writeIndexedPng(OutputFile& out, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale,
                     std::string& error);

struct WavWriter {
    OutputFile out;       // the WAV and its temporary file; no temporary file when none is made
    uint64_t frames = 0;  // stereo frames written
};
bool wavOpen(WavWriter& wav, std::string& error);  // the temporary file of wav.out.path, with a header of 0 frames
void wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames);
bool wavFinish(WavWriter& wav, std::string& error);  // patches the header sizes; the file is committed by the caller

// ---- Video ----
// The show's name, group and year as every video names them.
constexpr const char* kShowTitle = "Quell Ostrin";  // the title tag
constexpr const char* kShowArtist = "Zarni";        // the artist tag: the group
constexpr int kShowYear = 2026;                     // the date tag: the year of the show's release

// The files of one video: all three are temporary files beside the output, made by the caller,
// which renames videoPath over the output or removes it, and removes the other two, once
// videoFinish has run.
struct VideoJob {
    std::string encodedPath;   // the first pass: ffmpeg's encode of the frames and the song
    std::string metadataPath;  // the title, group, year, version and chapters, as ffmpeg reads them
    std::string videoPath;     // the second pass: the encode copied with the metadata and chapters
    int scale = 1;             // nearest-neighbour factor of the frames
    int fps = 60;              // the frames' rate
    VideoQuality quality = VideoQuality::standard;
};
// One ffmpeg takes the frames and the song as they come and encodes them into encodedPath.
bool videoStart(const VideoJob& job, std::string& error);
// A chapter named `name` from this frame on (the first frame of a timeline entry), until the next.
void videoChapter(int64_t frame, const char* name);
// False when ffmpeg took no more frames (error says how it ended); true when no video is made.
bool videoFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, std::string& error);
void videoAudio(const int16_t* samples, uint32_t frames);
// keep: finish the encode, then have a second ffmpeg copy it into videoPath with the metadata and
// chapters; else stop the encoder at once. No-op when no video was started (or it has been
// finished already).
bool videoFinish(bool keep, std::string& error);

// ---- Contact sheet ----
struct SheetCell {
    std::vector<uint8_t> rgb;  // 640 x 480 RGB24 of the chosen frame; empty when the entry never showed
    std::string label;         // "pos:row  sceneName"
};
bool writeSheet(OutputFile& out, const std::vector<SheetCell>& cells, std::string& error);
