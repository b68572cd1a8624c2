// The SDL display: each frame turned through its palette into a streaming texture, scaled to the window with black bars.
#include "platform/display.h"

#include "core/core.h"
#include "platform/sdl/internal.h"

static SDL_Renderer* renderer = nullptr;  // made by displayOpen for the window
static SDL_Texture* texture = nullptr;    // 640 x 480 ARGB; made again by a restore
static bool lost = false;                 // the renderer was reset and took the texture with it
static bool textureShown = false;         // the texture holds a presented frame (else a repaint shows black)

static SDL_Texture* makeTexture()
{
    SDL_Texture* made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          kDisplayWidth, kDisplayHeight);
    if (made != nullptr)
        SDL_SetTextureScaleMode(made, SDL_ScaleModeNearest);
    return made;
}

// Shows the texture (or black before the first frame) over the whole window, black around it.
static void showTexture()
{
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (textureShown)
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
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
    // The logical size keeps 4:3 with black bars, in output pixels, so HiDPI displays stay sharp.
    if (renderer == nullptr || SDL_RenderSetLogicalSize(renderer, kDisplayWidth, kDisplayHeight) != 0 ||
        (texture = makeTexture()) == nullptr) {
        displayClose();
        return false;
    }
    lost = false;
    textureShown = false;
    showTexture();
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
    texture = makeTexture();
    if (texture == nullptr)
        return DisplayResult::failed;
    lost = false;
    textureShown = false;
    return DisplayResult::ok;
}

void displayClose()
{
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
}
