// The shared layer under every subsystem: picture and screen sizes, the two picture buffers, the
// locked screen, the routine slots, the song status and the palette requests.
#pragma once
#include <cstdint>

// ---- Picture and screen ----
constexpr int kPictureWidth = 640;                             // WorkBuffer columns
constexpr int kPictureHeight = 400;                            // WorkBuffer rows
constexpr int kPictureBytes = kPictureWidth * kPictureHeight;  // 256,000: the picture
constexpr int kWorkBufferBytes = 320000;                       // allocated: room for 500 rows
constexpr int kScratchZeroBytes = 16;  // zeros after the ScratchBuffer's 500 rows, never written
constexpr int kIntensityMax = 63;      // brightest intensity; every sum saturates here
constexpr int kDisplayWidth = 640;     // display mode columns: screen pixels per row
constexpr int kDisplayHeight = 480;    // display mode rows

extern uint8_t* workBuffer;     // the picture, intensities 0..63, y * 640 + x; allocated once at start-up
extern uint8_t* scratchBuffer;  // copy taken by the blurs and the zoom; never moves after start-up
extern uint8_t* screenPixels;   // pixels of the locked back surface, 640 x 480, valid inside a frame
extern int32_t screenPitch;     // bytes per row of the locked surface (640 on every display we know)

// ---- Routine slots ----
using Routine = void (*)();
void emptyRoutine();               // does nothing
extern Routine drawRoutine;        // composes the picture in the WorkBuffer; set from the timeline entry in force
extern Routine overlayRoutine;     // draws onto the locked screen surface after the copy
extern Routine playStatusRoutine;  // refreshes playStatus: the shell's readPlayStatus once the show starts

// ---- Song status ----
// What the music layer reports of the audio being heard; the sequencer reads position and row.
struct PlayStatus {
    uint32_t position;  // order position of the audio being heard
    uint32_t pattern;   // pattern number at that position
    uint32_t row;       // row within the pattern
};
extern PlayStatus playStatus;  // last status read: position, pattern, row; all 0 at start

// ---- Palette requests ----
// paletteState: a request is an even value, shown by the presentation at the next frame, which
// then stores the odd value after it.
constexpr uint8_t kPaletteBlueGreyPending = 0;   // the start: palRampB asked for
constexpr uint8_t kPaletteBlueGreyShown = 1;     // palRampB in force
constexpr uint8_t kPaletteGreenGreyPending = 2;  // palRampA asked for
constexpr uint8_t kPaletteGreenGreyShown = 3;    // palRampA in force
constexpr uint8_t kPaletteVioletPending = 4;     // palRampC asked for
constexpr uint8_t kPaletteVioletShown = 5;       // palRampC in force
extern uint8_t paletteState;                     // 0..5 as above; requests only ever raise it
void requestPalette(uint8_t value);              // paletteState = max(paletteState, value)

// ---- Start state ----
// Slots to emptyRoutine, no screen locked (pitch 640), playStatus 0, paletteState 0. The
// picture buffers are kept: they are allocated once per process and the effects clear them.
void resetCoreState();
