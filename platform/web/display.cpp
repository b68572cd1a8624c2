// The web display: two 640 x 480 8-bit surfaces in memory, shown through the palette on the page's 2D canvas.
#include "platform/display.h"

#include <emscripten.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/web/web.h"

struct DisplayDevice {
    bool alive;      // created and not released
    bool exclusive;  // displaySetExclusive succeeded
    bool modeSet;    // displaySetMode(640, 480, 8) succeeded: the canvas has the mode's size
};

struct DisplaySurface {
    bool primary;  // the front handle of the chain; the other handle is the back surface
};

struct DisplayPalette {
    bool inUse;                               // handed out by paletteCreate and not released
    std::array<HardwareColour, 256> entries;  // its colours
};

constexpr int kWidth = 640;       // pixels per row of both surfaces and of the canvas
constexpr int kHeight = 480;      // rows of both surfaces and of the canvas
constexpr int32_t kPitch = 640;   // bytes per row of both surfaces
constexpr int kPalettePool = 16;  // palettes that can exist at once; none is allocated per frame

int64_t webFramesShown = 0;

static DisplayDevice device{};                                // the one device of a run
static DisplaySurface primaryHandle{true};                    // handle of the chain's front surface
static DisplaySurface backHandle{false};                      // handle of the chain's back surface
static bool chainAlive = false;                               // surfaceCreatePrimary succeeded, not released
static bool backLocked = false;                               // between a successful lock and its unlock
static std::vector<uint8_t> surfaceMemory[2];                 // 640 x 480 bytes each
static std::vector<uint32_t> canvasPixels;                    // the front surface as RGBA bytes, handed to the canvas
static int frontIndex = 0;                                    // which memory is shown; the other is the back
static std::array<uint32_t, 256> colourOf{};                  // RGBA (red in the lowest byte) of each pixel value
static std::array<DisplayPalette, kPalettePool> palettePool;  // palette objects

// clang-format off
// The page's canvas with a 2D context; 0 when the page gave none or the browser refuses one.
EM_JS(int, webCanvasOpen, (), {
    var canvas = Module['canvas'];
    if (!canvas || typeof canvas.getContext !== 'function') {
        return 0;
    }
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) {
        return 0;
    }
    Module['quellCanvasContext'] = context;
    Module['quellCanvasImage'] = null;
    return 1;
});

EM_JS(void, webCanvasSetSize, (int width, int height), {
    var canvas = Module['canvas'];
    canvas.width = width;
    canvas.height = height;
});

// Puts the RGBA pixels on the canvas. The image is a view of the program's memory, made once and
// made again only if that memory was replaced (it never grows, but a view must not outlive it).
EM_JS(void, webCanvasPut, (const uint32_t* pixels, int width, int height), {
    var image = Module['quellCanvasImage'];
    if (!image || image.data.buffer !== HEAPU8.buffer || image.quellAddress !== pixels) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        image.quellAddress = pixels;
        Module['quellCanvasImage'] = image;
    }
    Module['quellCanvasContext'].putImageData(image, 0, 0);
});

EM_JS(void, webCanvasClose, (), {
    Module['quellCanvasImage'] = null;
    Module['quellCanvasContext'] = null;
});
// clang-format on

// Converts the front surface through the palette and puts it on the canvas, whose CSS size scales it.
static void present()
{
    const uint8_t* source = surfaceMemory[frontIndex].data();
    uint32_t* target = canvasPixels.data();
    for (int i = 0; i < kWidth * kHeight; ++i) {
        target[i] = colourOf[source[i]];
    }
    webCanvasPut(target, kWidth, kHeight);
}

static void releaseChain()
{
    chainAlive = false;
    backLocked = false;
    for (std::vector<uint8_t>& memory : surfaceMemory) {
        memory.clear();
        memory.shrink_to_fit();
    }
    canvasPixels.clear();
    canvasPixels.shrink_to_fit();
}

// ---- Set-up and release ----

DisplayDevice* displayCreate()
{
    if (device.alive || webCanvasOpen() == 0) {
        return nullptr;
    }
    device = DisplayDevice{true, false, false};
    return &device;
}

bool displaySetExclusive(DisplayDevice* display, Window* window)
{
    // The page is the show's whole stage; full screen is the viewer's to ask for (button, F key).
    if (display != &device || !device.alive || window == nullptr) {
        return false;
    }
    device.exclusive = true;
    return true;
}

bool displaySetMode(DisplayDevice* display, int width, int height, int bitsPerPixel)
{
    if (display != &device || !device.exclusive || width != kWidth || height != kHeight || bitsPerPixel != 8) {
        return false;
    }
    webCanvasSetSize(kWidth, kHeight);
    device.modeSet = true;
    return true;
}

DisplaySurface* surfaceCreatePrimary(DisplayDevice* display, int backBufferCount)
{
    if (display != &device || !device.modeSet || chainAlive || backBufferCount != 1) {
        return nullptr;
    }
    for (std::vector<uint8_t>& memory : surfaceMemory) {
        memory.assign(static_cast<size_t>(kPitch) * kHeight, 0);
    }
    canvasPixels.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    frontIndex = 0;
    chainAlive = true;
    backLocked = false;
    colourOf.fill(0xFF000000u);
    return &primaryHandle;
}

DisplaySurface* surfaceGetBack(DisplaySurface* primary)
{
    return primary == &primaryHandle && chainAlive ? &backHandle : nullptr;
}

void surfaceRelease(DisplaySurface* primary)
{
    if (primary == &primaryHandle && chainAlive) {
        releaseChain();
    }
}

void displayRelease(DisplayDevice* display)
{
    if (display != &device || !device.alive) {
        return;
    }
    if (chainAlive) {
        releaseChain();
    }
    for (DisplayPalette& palette : palettePool) {
        palette.inUse = false;
    }
    webCanvasClose();
    device = DisplayDevice{};
}

// ---- Palettes ----

DisplayPalette* paletteCreate(DisplayDevice* display, const HardwareColour entries[256])
{
    if (display != &device || !device.alive || entries == nullptr) {
        return nullptr;
    }
    for (DisplayPalette& palette : palettePool) {
        if (!palette.inUse) {
            palette.inUse = true;
            std::memcpy(palette.entries.data(), entries, sizeof(HardwareColour) * 256);
            return &palette;
        }
    }
    return nullptr;
}

bool surfaceSetPalette(DisplaySurface* primary, DisplayPalette* palette)
{
    if (primary != &primaryHandle || !chainAlive || palette == nullptr || !palette->inUse) {
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        const HardwareColour& c = palette->entries[i];
        colourOf[i] = 0xFF000000u | (uint32_t{c.blue} << 16) | (uint32_t{c.green} << 8) | c.red;
    }
    return true;
}

void paletteRelease(DisplayPalette* palette)
{
    if (palette != nullptr) {
        palette->inUse = false;
    }
}

// ---- Frames ----
// A 2D canvas keeps no memory of ours, so the chain is never lost and a restore has nothing to do.

DisplayResult surfaceRestore(DisplaySurface* primary)
{
    return primary == &primaryHandle && chainAlive ? DisplayResult::ok : DisplayResult::failed;
}

DisplayResult surfaceLock(DisplaySurface* back, uint8_t** pixels, int32_t* pitch)
{
    if (back != &backHandle || !chainAlive || pixels == nullptr || pitch == nullptr || backLocked) {
        return DisplayResult::failed;
    }
    backLocked = true;
    *pixels = surfaceMemory[1 - frontIndex].data();
    *pitch = kPitch;
    return DisplayResult::ok;
}

DisplayResult surfaceUnlock(DisplaySurface* back)
{
    if (back != &backHandle || !chainAlive) {
        return DisplayResult::failed;
    }
    const bool wasLocked = backLocked;
    backLocked = false;
    return wasLocked ? DisplayResult::ok : DisplayResult::failed;
}

DisplayResult surfaceFlip(DisplaySurface* primary)
{
    if (primary != &primaryHandle || !chainAlive || backLocked) {
        return DisplayResult::failed;
    }
    frontIndex = 1 - frontIndex;
    present();
    ++webFramesShown;
    return DisplayResult::ok;
}
