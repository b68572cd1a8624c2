// The offline display: a flipping chain of two 640 x 480 surfaces in memory, palettes, injected faults.
#include "platform/display.h"

#include <array>
#include <cstring>

#include "platform/offline/internal.h"

struct DisplayDevice {
    bool alive;      // created and not released
    bool exclusive;  // displaySetExclusive succeeded
    bool modeSet;    // displaySetMode(640, 480, 8) succeeded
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
constexpr int kPalettePool = 16;  // palettes that can exist at once; created at start, never allocated per frame

static DisplayDevice device{};                                // the one device of a run
static DisplaySurface primaryHandle{true};                    // handle of the chain's front surface
static DisplaySurface backHandle{false};                      // handle of the chain's back surface
static bool chainAlive = false;                               // surfaceCreatePrimary succeeded, not released
static bool chainLost = false;                                // lost; lock, unlock and flip fail until restored
static bool backLocked = false;                               // between a successful lock and its unlock
static std::vector<uint8_t> surfaceMemory[2];                 // pitch x 480 bytes each
static int frontIndex = 0;                                    // which memory is shown; the other is the back
static std::array<HardwareColour, 256> paletteInForce{};      // entries attached to the chain, all 0 at first
static std::array<DisplayPalette, kPalettePool> palettePool;  // palette objects

void offlineResetDisplay()
{
    device = DisplayDevice{};
    chainAlive = false;
    chainLost = false;
    backLocked = false;
    for (std::vector<uint8_t>& memory : surfaceMemory) {
        memory.clear();
        memory.shrink_to_fit();
    }
    frontIndex = 0;
    paletteInForce = {};
    for (DisplayPalette& palette : palettePool) {
        palette.inUse = false;
    }
}

bool offlineDisplayAlive() { return device.alive; }
bool offlineChainAlive() { return chainAlive; }
bool offlineChainLost() { return chainAlive && chainLost; }

int offlinePalettesAlive()
{
    int alive = 0;
    for (const DisplayPalette& palette : palettePool) {
        alive += palette.inUse ? 1 : 0;
    }
    return alive;
}

const uint8_t* offlineSurfacePixels(int index)
{
    if (!chainAlive || index < 0 || index > 1) {
        return nullptr;
    }
    return surfaceMemory[index == 0 ? frontIndex : 1 - frontIndex].data();
}

// The injected answer of one per-frame call, or ok; the fault in force counts its calls down.
static DisplayResult injected(OfflineFault& fault)
{
    if (fault.atFrame < 0 || offlineFrame < fault.atFrame || fault.count == 0) {
        return DisplayResult::ok;
    }
    if (fault.count > 0) {
        --fault.count;
    }
    if (fault.result == DisplayResult::surfaceLost) {
        chainLost = true;
    }
    return fault.result;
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

// ---- Set-up and release ----

DisplayDevice* displayCreate()
{
    offlineRecord(OfflineCall::displayCreate);
    if (offlineSettings.failSetup == OfflineSetupFailure::create || device.alive) {
        return nullptr;
    }
    device = DisplayDevice{true, false, false};
    return &device;
}

bool displaySetExclusive(DisplayDevice* display, Window* window)
{
    offlineRecord(OfflineCall::displaySetExclusive);
    if (offlineSettings.failSetup == OfflineSetupFailure::exclusive || display != &device || !device.alive ||
        window == nullptr || !offlineWindowAlive()) {
        return false;
    }
    device.exclusive = true;
    return true;
}

bool displaySetMode(DisplayDevice* display, int width, int height, int bitsPerPixel)
{
    offlineRecord(OfflineCall::displaySetMode);
    if (offlineSettings.failSetup == OfflineSetupFailure::mode || display != &device || !device.alive ||
        !device.exclusive || width != kWidth || height != kHeight || bitsPerPixel != 8) {
        return false;
    }
    device.modeSet = true;
    return true;
}

DisplaySurface* surfaceCreatePrimary(DisplayDevice* display, int backBufferCount)
{
    offlineRecord(OfflineCall::surfaceCreatePrimary);
    if (offlineSettings.failSetup == OfflineSetupFailure::chain || display != &device || !device.alive ||
        !device.modeSet || chainAlive || backBufferCount != 1) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(offlineSettings.surfacePitch) * kHeight;
    for (std::vector<uint8_t>& memory : surfaceMemory) {
        memory.assign(bytes, 0);
    }
    frontIndex = 0;
    chainAlive = true;
    chainLost = false;
    backLocked = false;
    paletteInForce = {};
    return &primaryHandle;
}

DisplaySurface* surfaceGetBack(DisplaySurface* primary)
{
    offlineRecord(OfflineCall::surfaceGetBack);
    if (offlineSettings.failSetup == OfflineSetupFailure::back || primary != &primaryHandle || !chainAlive) {
        return nullptr;
    }
    return &backHandle;
}

void surfaceRelease(DisplaySurface* primary)
{
    offlineRecord(OfflineCall::surfaceRelease);
    if (primary == &primaryHandle && chainAlive) {
        releaseChain();
    }
}

void displayRelease(DisplayDevice* display)
{
    offlineRecord(OfflineCall::displayRelease);
    if (display != &device || !device.alive) {
        return;
    }
    // Whatever was made from the device goes with it.
    if (chainAlive) {
        releaseChain();
    }
    for (DisplayPalette& palette : palettePool) {
        palette.inUse = false;
    }
    device = DisplayDevice{};
}

// ---- Palettes ----

DisplayPalette* paletteCreate(DisplayDevice* display, const HardwareColour entries[256])
{
    offlineRecord(OfflineCall::paletteCreate);
    if (offlineSettings.failPaletteCreate || display != &device || !device.alive || entries == nullptr) {
        return nullptr;
    }
    for (DisplayPalette& palette : palettePool) {
        if (!palette.inUse) {
            palette.inUse = true;
            std::memcpy(palette.entries.data(), entries, sizeof(HardwareColour) * 256);
            ++offlineCounters.palettesCreated;
            return &palette;
        }
    }
    return nullptr;
}

bool surfaceSetPalette(DisplaySurface* primary, DisplayPalette* palette)
{
    offlineRecord(OfflineCall::surfaceSetPalette);
    if (offlineSettings.failPaletteAttach || primary != &primaryHandle || !chainAlive || palette == nullptr ||
        !palette->inUse) {
        return false;
    }
    // The chain keeps its own copy, so releasing the palette object later changes nothing shown.
    paletteInForce = palette->entries;
    ++offlineCounters.palettesAttached;
    return true;
}

void paletteRelease(DisplayPalette* palette)
{
    offlineRecord(OfflineCall::paletteRelease);
    if (palette != nullptr && palette->inUse) {
        palette->inUse = false;
        ++offlineCounters.palettesReleased;
    }
}

// ---- Frames ----

DisplayResult surfaceLock(DisplaySurface* back, uint8_t** pixels, int32_t* pitch)
{
    ++offlineCounters.locks;
    if (back != &backHandle || !chainAlive || pixels == nullptr || pitch == nullptr || backLocked) {
        return DisplayResult::failed;
    }
    const DisplayResult fault = injected(offlineSettings.lockFault);
    if (chainLost) {
        // The show cannot draw again until the chain has its memory back, so the lock restores it.
        chainLost = false;
        ++offlineCounters.selfRestores;
        return DisplayResult::surfaceLost;
    }
    if (fault != DisplayResult::ok) {
        return DisplayResult::failed;
    }
    backLocked = true;
    *pixels = surfaceMemory[1 - frontIndex].data();
    *pitch = offlineSettings.surfacePitch;
    return DisplayResult::ok;
}

DisplayResult surfaceUnlock(DisplaySurface* back)
{
    ++offlineCounters.unlocks;
    if (back != &backHandle || !chainAlive) {
        return DisplayResult::failed;
    }
    const bool wasLocked = backLocked;
    backLocked = false;
    const DisplayResult fault = injected(offlineSettings.unlockFault);
    if (chainLost) {
        return DisplayResult::surfaceLost;
    }
    if (fault != DisplayResult::ok || !wasLocked) {
        return DisplayResult::failed;
    }
    return DisplayResult::ok;
}

DisplayResult surfaceFlip(DisplaySurface* primary)
{
    ++offlineCounters.flips;
    if (primary != &primaryHandle || !chainAlive) {
        return DisplayResult::failed;
    }
    const DisplayResult fault = injected(offlineSettings.flipFault);
    if (fault == DisplayResult::stillDrawing && !chainLost) {
        return DisplayResult::stillDrawing;
    }
    // Every other answer ends the frame, shown or not, and time moves on to the next one.
    DisplayResult result = DisplayResult::ok;
    if (chainLost) {
        result = DisplayResult::surfaceLost;
    } else if (fault != DisplayResult::ok || backLocked) {
        result = DisplayResult::failed;
    } else {
        frontIndex = 1 - frontIndex;
        ++offlineCounters.framesShown;
        if (offlineSettings.onFlip) {
            offlineSettings.onFlip(offlineFrame, surfaceMemory[frontIndex].data(), offlineSettings.surfacePitch,
                                   paletteInForce.data());
        }
    }
    offlineAdvanceFrame();
    return result;
}

DisplayResult surfaceRestore(DisplaySurface* primary)
{
    ++offlineCounters.restores;
    if (primary != &primaryHandle || !chainAlive) {
        return DisplayResult::failed;
    }
    chainLost = false;
    return DisplayResult::ok;
}
