// The SDL display: two 640 x 480 8-bit surfaces in memory, shown through the palette on a scaled streaming texture.
#include "platform/display.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/sdl/internal.h"

struct DisplayDevice {
    bool alive;              // created and not released
    SDL_Renderer* renderer;  // made by displaySetExclusive for the window
    SDL_Texture* texture;    // 640 x 480 ARGB, made by displaySetMode and again by a restore
};

struct DisplaySurface {
    bool primary;  // the front handle of the chain; the other handle is the back surface
};

struct DisplayPalette {
    bool inUse;                               // handed out by paletteCreate and not released
    std::array<HardwareColour, 256> entries;  // its colours
};

constexpr int kWidth = 640;       // pixels per row of both surfaces
constexpr int kHeight = 480;      // rows of both surfaces
constexpr int32_t kPitch = 640;   // bytes per row of both surfaces
constexpr int kPalettePool = 16;  // palettes that can exist at once; none is allocated per frame

static DisplayDevice device{false, nullptr, nullptr};         // the one device of a run
static DisplaySurface primaryHandle{true};                    // handle of the chain's front surface
static DisplaySurface backHandle{false};                      // handle of the chain's back surface
static bool chainAlive = false;                               // surfaceCreatePrimary succeeded, not released
static bool chainLost = false;                                // the renderer was reset; waits for a restore
static bool backLocked = false;                               // between a successful lock and its unlock
static std::vector<uint8_t> surfaceMemory[2];                 // 640 x 480 bytes each
static int frontIndex = 0;                                    // which memory is shown; the other is the back
static std::array<uint32_t, 256> colourOf{};                  // ARGB of each pixel value under the palette in force
static std::array<DisplayPalette, kPalettePool> palettePool;  // palette objects

static SDL_Texture* makeTexture()
{
    SDL_Texture* texture =
        SDL_CreateTexture(device.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    return texture;
}

// Converts the front surface through the palette and presents it, scaled to fit with black bars.
static bool present()
{
    if (device.renderer == nullptr || device.texture == nullptr || !chainAlive || chainLost) {
        return false;
    }
    void* target = nullptr;
    int targetPitch = 0;
    if (SDL_LockTexture(device.texture, nullptr, &target, &targetPitch) != 0) {
        return false;
    }
    const uint8_t* source = surfaceMemory[frontIndex].data();
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch);
        const uint8_t* in = source + static_cast<size_t>(y) * kPitch;
        for (int x = 0; x < kWidth; ++x) {
            out[x] = colourOf[in[x]];
        }
    }
    SDL_UnlockTexture(device.texture);
    SDL_SetRenderDrawColor(device.renderer, 0, 0, 0, 255);
    SDL_RenderClear(device.renderer);
    SDL_RenderCopy(device.renderer, device.texture, nullptr, nullptr);
    SDL_RenderPresent(device.renderer);
    return true;
}

static void releaseRenderer()
{
    if (device.texture != nullptr) {
        SDL_DestroyTexture(device.texture);
        device.texture = nullptr;
    }
    if (device.renderer != nullptr) {
        SDL_DestroyRenderer(device.renderer);
        device.renderer = nullptr;
    }
}

static void releaseChain()
{
    chainAlive = false;
    chainLost = false;
    backLocked = false;
    for (std::vector<uint8_t>& memory : surfaceMemory) {
        memory.clear();
        memory.shrink_to_fit();
    }
}

void sdlDisplayLost()
{
    if (chainAlive) {
        chainLost = true;
    }
}

void sdlDisplayRepaint()
{
    if (!present() && device.renderer != nullptr) {
        // Nothing to show yet: at least keep the window black.
        SDL_SetRenderDrawColor(device.renderer, 0, 0, 0, 255);
        SDL_RenderClear(device.renderer);
        SDL_RenderPresent(device.renderer);
    }
}

void sdlDisplayWindowGone() { releaseRenderer(); }

// ---- Set-up and release ----

DisplayDevice* displayCreate()
{
    if (device.alive || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return nullptr;
    }
    device = DisplayDevice{true, nullptr, nullptr};
    return &device;
}

bool displaySetExclusive(DisplayDevice* display, Window* window)
{
    SDL_Window* sdlWindow = sdlWindowOf(window);
    if (display != &device || !device.alive || sdlWindow == nullptr || device.renderer != nullptr) {
        return false;
    }
    // Vsync where the system offers it, so a flip waits for the vertical blank.
    device.renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (device.renderer == nullptr) {
        device.renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    }
    if (device.renderer == nullptr) {
        device.renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    }
    return device.renderer != nullptr;
}

bool displaySetMode(DisplayDevice* display, int width, int height, int bitsPerPixel)
{
    if (display != &device || device.renderer == nullptr || width != kWidth || height != kHeight || bitsPerPixel != 8) {
        return false;
    }
    // The logical size keeps 4:3 with black bars, in output pixels, so HiDPI displays stay sharp.
    if (SDL_RenderSetLogicalSize(device.renderer, kWidth, kHeight) != 0) {
        return false;
    }
    if (device.texture == nullptr) {
        device.texture = makeTexture();
    }
    return device.texture != nullptr;
}

DisplaySurface* surfaceCreatePrimary(DisplayDevice* display, int backBufferCount)
{
    if (display != &device || device.texture == nullptr || chainAlive || backBufferCount != 1) {
        return nullptr;
    }
    for (std::vector<uint8_t>& memory : surfaceMemory) {
        memory.assign(static_cast<size_t>(kPitch) * kHeight, 0);
    }
    frontIndex = 0;
    chainAlive = true;
    chainLost = false;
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
    releaseRenderer();
    device = DisplayDevice{false, nullptr, nullptr};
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
        colourOf[i] = 0xFF000000u | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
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

DisplayResult surfaceRestore(DisplaySurface* primary)
{
    if (primary != &primaryHandle || !chainAlive || device.renderer == nullptr) {
        return DisplayResult::failed;
    }
    if (chainLost) {
        // After a reset the renderer's textures are gone; the surfaces themselves live in our memory.
        if (device.texture != nullptr) {
            SDL_DestroyTexture(device.texture);
        }
        device.texture = makeTexture();
        if (device.texture == nullptr) {
            return DisplayResult::failed;
        }
        chainLost = false;
    }
    return DisplayResult::ok;
}

DisplayResult surfaceLock(DisplaySurface* back, uint8_t** pixels, int32_t* pitch)
{
    if (back != &backHandle || !chainAlive || pixels == nullptr || pitch == nullptr || backLocked) {
        return DisplayResult::failed;
    }
    if (chainLost) {
        // No frame can be drawn until the chain is back, so the lock restores it; this frame is skipped.
        surfaceRestore(&primaryHandle);
        return DisplayResult::surfaceLost;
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
    if (chainLost) {
        return DisplayResult::surfaceLost;
    }
    return wasLocked ? DisplayResult::ok : DisplayResult::failed;
}

DisplayResult surfaceFlip(DisplaySurface* primary)
{
    if (primary != &primaryHandle || !chainAlive || backLocked) {
        return DisplayResult::failed;
    }
    if (chainLost) {
        return DisplayResult::surfaceLost;
    }
    frontIndex = 1 - frontIndex;
    return present() ? DisplayResult::ok : DisplayResult::failed;
}
