// The SDL display: each frame turned through its palette into a streaming texture, scaled to the window as sdlScaling says, at the display's pace.
#include "platform/display.h"

#include <chrono>
#include <thread>

#include "core/core.h"
#include "platform/common/scaling.h"
#include "platform/sdl/internal.h"
#include "platform/sdl/settings.h"

using PaceClock = std::chrono::steady_clock;

Scaling sdlScaling = Scaling::sharp;

constexpr int kFallbackRefreshHz = 60;   // frame rate where the display does not say its own
constexpr int kVsyncCheckPresents = 60;  // presents over which a claimed vsync is checked

static SDL_Renderer* renderer = nullptr;  // made by displayOpen for the window
static SDL_Texture* texture = nullptr;    // 640 x 480 ARGB, nearest; made again by a restore
static SDL_Texture* enlarged = nullptr;   // render target of 640 s x 480 s (sharp, s > 1), linear; null otherwise
static int32_t enlargedScale = 0;         // s of `enlarged`; 0 when there is none
static bool lost = false;                 // the renderer was reset and took the textures with it
static bool textureShown = false;         // the texture holds a presented frame (else a repaint shows black)
static int outputWidth = 0;               // the output size the picture was last fitted to, pixels; 0: none yet
static int outputHeight = 0;
static ScaledPicture picture{};  // where the picture goes on that output

static bool vsyncHonoured = false;        // presents wait for the vertical blank: no pacing of our own
static PaceClock::duration framePeriod;   // 1 s / the display's refresh rate
static PaceClock::time_point nextFrame;   // when the next present may go, without vsync
static PaceClock::time_point checkStart;  // start of the presents counted for the vsync check
static int checkPresents = 0;             // presents counted since checkStart

static SDL_Texture* makeTexture()
{
    SDL_Texture* made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          kDisplayWidth, kDisplayHeight);
    if (made != nullptr)
        SDL_SetTextureScaleMode(made, SDL_ScaleModeNearest);
    return made;
}

static void dropEnlarged()
{
    if (enlarged != nullptr)
        SDL_DestroyTexture(enlarged);
    enlarged = nullptr;
    enlargedScale = 0;
}

// The frame period of the display the window is on; kFallbackRefreshHz where it says none.
static void readRefreshRate()
{
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(sdlMainWindow);
    int hz = index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 ? mode.refresh_rate : 0;
    if (hz <= 0)
        hz = kFallbackRefreshHz;
    framePeriod = std::chrono::duration_cast<PaceClock::duration>(std::chrono::seconds(1)) / hz;
}

// Fits the picture to the output's size when it has changed (a resize, a switch to or from full
// screen): the only time the enlarged target is made again, so that no frame allocates.
static void fitToOutput()
{
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || (width == outputWidth && height == outputHeight))
        return;
    outputWidth = width;
    outputHeight = height;
    picture = scalePicture(sdlScaling, width, height);
    readRefreshRate();
    const bool twoSteps = picture.filtered && picture.scale > 1 && SDL_RenderTargetSupported(renderer);
    if (!twoSteps) {
        dropEnlarged();
        // One step: nearest, or linear at a scale of at most one whole factor (sharp on a small window).
        SDL_SetTextureScaleMode(texture, picture.filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        return;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    if (enlargedScale == picture.scale)
        return;
    dropEnlarged();
    enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 kDisplayWidth * picture.scale, kDisplayHeight * picture.scale);
    if (enlarged == nullptr) {
        // Without the target the picture is still shown, filtered in one step.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return;
    }
    SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
    enlargedScale = picture.scale;
}

// Shows the texture (or black before the first frame) on the picture's rectangle, black around it.
static void showTexture()
{
    fitToOutput();
    SDL_Texture* shown = texture;
    if (textureShown && enlarged != nullptr && SDL_SetRenderTarget(renderer, enlarged) == 0) {
        // Every source pixel becomes s x s pixels of one colour; the linear step then blends only their edges.
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        shown = enlarged;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (textureShown) {
        const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
        SDL_RenderCopy(renderer, shown, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

// Without a vertical blank to wait for, the loop would draw as fast as it can: the present waits
// for the next frame time instead. A claimed vsync under which presents come at more than twice
// the refresh rate is not honoured (some drivers, virtual machines), and pacing takes over.
static void paceFrame()
{
    const PaceClock::time_point now = PaceClock::now();
    if (vsyncHonoured) {
        if (++checkPresents < kVsyncCheckPresents)
            return;
        vsyncHonoured = now - checkStart >= framePeriod * (kVsyncCheckPresents / 2);
        checkStart = now;
        checkPresents = 0;
        if (vsyncHonoured)
            return;
        nextFrame = now;
    }
    nextFrame += framePeriod;
    // A frame later than one period starts the count again rather than hurrying to catch up.
    if (now > nextFrame + framePeriod)
        nextFrame = now;
    if (now < nextFrame)
        std::this_thread::sleep_until(nextFrame);
}

void sdlDisplayLost()
{
    if (renderer != nullptr)
        lost = true;
}

void sdlDisplayRepaint()
{
    if (renderer != nullptr && !lost)
        showTexture();
}

bool displayOpen()
{
    if (sdlMainWindow == nullptr || renderer != nullptr)
        return false;
    // Vsync where the system offers it, so a present waits for the vertical blank.
    renderer = SDL_CreateRenderer(sdlMainWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(sdlMainWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(sdlMainWindow, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr || (texture = makeTexture()) == nullptr) {
        displayClose();
        return false;
    }
    SDL_RendererInfo info{};
    vsyncHonoured = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    lost = false;
    textureShown = false;
    outputWidth = outputHeight = 0;
    showTexture();
    nextFrame = checkStart = PaceClock::now();
    checkPresents = 0;
    return true;
}

DisplayResult displayPresent(const uint8_t* pixels, int32_t pitch, const HardwareColour palette[256])
{
    if (renderer == nullptr)
        return DisplayResult::failed;
    if (lost)
        return DisplayResult::surfaceLost;
    uint32_t colourOf[256];  // ARGB of each pixel value
    for (int i = 0; i < 256; ++i)
        colourOf[i] =
            0xFF000000u | (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) | palette[i].blue;
    void* target = nullptr;
    int targetPitch = 0;
    if (SDL_LockTexture(texture, nullptr, &target, &targetPitch) != 0)
        return DisplayResult::failed;
    for (int y = 0; y < kDisplayHeight; ++y) {
        uint32_t* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch);
        const uint8_t* in = pixels + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < kDisplayWidth; ++x)
            out[x] = colourOf[in[x]];
    }
    SDL_UnlockTexture(texture);
    textureShown = true;
    showTexture();
    paceFrame();
    return DisplayResult::ok;
}

DisplayResult displayRestore()
{
    if (renderer == nullptr)
        return DisplayResult::failed;
    if (!lost)
        return DisplayResult::ok;
    // After a reset the renderer's textures are gone; the frames themselves live in the show's memory.
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    dropEnlarged();
    outputWidth = outputHeight = 0;
    texture = makeTexture();
    if (texture == nullptr)
        return DisplayResult::failed;
    lost = false;
    textureShown = false;
    return DisplayResult::ok;
}

void displayClose()
{
    dropEnlarged();
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    lost = false;
    textureShown = false;
    outputWidth = outputHeight = 0;
}
