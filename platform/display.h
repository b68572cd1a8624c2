// Display service: an exclusive 640 x 480 8-bit mode, a flipping chain of two surfaces, a 256-entry palette.
#pragma once
#include <cstdint>

struct Window;
struct DisplayDevice;   // the connection to the display; one per run
struct DisplaySurface;  // the front surface of the chain, or its back surface
struct DisplayPalette;  // one 256-entry palette

// Results of the per-frame surface calls; the main loop reacts to each one differently.
enum class DisplayResult : uint8_t {
    ok,            // done
    surfaceLost,   // the surfaces lost their memory (mode change, device reset); restore them
    stillDrawing,  // the previous flip is still being shown; try again at once
    failed,        // anything else
};

// One hardware palette entry, components 0..255.
struct HardwareColour {
    uint8_t red, green, blue, flags;
};

// ---- Set-up and release ----
DisplayDevice* displayCreate();                                   // null on failure
bool displaySetExclusive(DisplayDevice* device, Window* window);  // full screen over the window
bool displaySetMode(DisplayDevice* device, int width, int height, int bitsPerPixel);
DisplaySurface* surfaceCreatePrimary(DisplayDevice* device, int backBufferCount);  // the chain; null on failure
DisplaySurface* surfaceGetBack(DisplaySurface* primary);                           // its back surface; null on failure
void surfaceRelease(DisplaySurface* primary);                                      // releases the whole chain
void displayRelease(DisplayDevice* device);

// ---- Palettes ----
DisplayPalette* paletteCreate(DisplayDevice* device, const HardwareColour entries[256]);  // null on failure
bool surfaceSetPalette(DisplaySurface* primary, DisplayPalette* palette);                 // shown from the next flip on
void paletteRelease(DisplayPalette* palette);

// ---- Frames ----
// Lock hands out the back surface's pixels and its row pitch in bytes; valid until unlock.
DisplayResult surfaceLock(DisplaySurface* back, uint8_t** pixels, int32_t* pitch);
DisplayResult surfaceUnlock(DisplaySurface* back);
DisplayResult surfaceFlip(DisplaySurface* primary);     // shows the back surface and swaps the two
DisplayResult surfaceRestore(DisplaySurface* primary);  // gives the chain its memory back
