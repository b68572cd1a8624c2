// The SDL window and its events: a desktop-sized borderless window (or a resizable one), SDL's events turned into the show's.
#include "platform/window.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "platform/sdl/connection.h"
#include "platform/sdl/internal.h"
#include "platform/sdl/settings.h"

bool sdlWindowed = false;
SDL_Window* sdlMainWindow = nullptr;

constexpr double kDesktopShareMax = 0.9;   // a window takes at most this share of the desktop's usable width and height
constexpr int kSmallestWindowWidth = 160;  // the narrowest a resizable window may be made, pixels
constexpr int kSmallestWindowHeight = 120;  // the lowest a resizable window may be made, pixels
constexpr Uint32 kWaitSliceMs = 250;  // longest single wait for SDL, so an event SDL keeps to itself cannot stall it

static InputEvent waited{};         // an event that inputWait took from SDL, for the next inputPoll
static bool waitedPending = false;  // `waited` holds one

// No box can be shown without a display, so the reason goes to standard error.
static void reportNoDisplay(const char* title, const char* reason)
{
    std::fprintf(stderr, "%s: no display to show the window on: %s\n", title, reason);
    std::fflush(stderr);
}

// SDL falls back to a driver that shows nothing (off-screen, dummy) when no display answers; the show
// runs on one of those only when the user names a driver in SDL_VIDEODRIVER.
static bool invisibleDriverUnasked()
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((asked != nullptr && asked[0] != '\0') || driver == nullptr) {
        return false;
    }
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The show's own window: borderless, over the whole desktop.
static SDL_Window* createCoveringWindow(const char* title)
{
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        desktop.w = kDisplayWidth;
        desktop.h = kDisplayHeight;
    }
    return SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, desktop.w, desktop.h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                SDL_WINDOW_ALLOW_HIGHDPI);
}

// A resizable window with the system's frame, centred: the largest whole multiple of 640 x 480
// that leaves a tenth of the usable desktop free (at least 640 x 480).
static SDL_Window* createDesktopWindow(const char* title)
{
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (kDisplayWidth * (scale + 1) <= usable.w * kDesktopShareMax &&
               kDisplayHeight * (scale + 1) <= usable.h * kDesktopShareMax) {
            ++scale;
        }
    }
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDisplayWidth * scale,
                         kDisplayHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr) {
        SDL_SetWindowMinimumSize(window, kSmallestWindowWidth, kSmallestWindowHeight);
    }
    return window;
}

// ---- Window ----

bool windowOpen(const char* title)
{
    if (sdlMainWindow != nullptr)
        return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels when the picture is scaled
    // On Windows the window then has the display's real pixels rather than a blurred stretch of fewer.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    const char* shownTitle = title != nullptr ? title : "";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        reportNoDisplay(shownTitle, SDL_GetError());
        return false;
    }
    if (invisibleDriverUnasked()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        reportNoDisplay(shownTitle, "none answers (set DISPLAY, or SDL_VIDEODRIVER to choose a video driver)");
        return false;
    }
    // SDL is not quit from an exit handler: one that runs after the display has gone would wait on
    // the dead connection. windowClose gives the display back; a process that ends otherwise leaves
    // that to the system.
    sdlGuardConnection(shownTitle);
    SDL_Window* window = sdlWindowed ? createDesktopWindow(shownTitle) : createCoveringWindow(shownTitle);
    if (window == nullptr) {
        reportNoDisplay(shownTitle, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    sdlMainWindow = window;
    waitedPending = false;
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // The window may cover the desktop, so the pointer is hidden over it from the start.
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void windowClose()
{
    if (sdlMainWindow == nullptr)
        return;
    SDL_DestroyWindow(sdlMainWindow);
    sdlMainWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// ---- Events ----

// Modifier bits of SDL's key modifiers.
static uint16_t modifiersOf(Uint16 mod)
{
    return static_cast<uint16_t>(((mod & KMOD_SHIFT) != 0 ? kModShift : 0) | ((mod & KMOD_CTRL) != 0 ? kModCtrl : 0) |
                                 ((mod & KMOD_ALT) != 0 ? kModAlt : 0) | ((mod & KMOD_GUI) != 0 ? kModMeta : 0));
}

// The show's key code of SDL's: printable keys are their characters already.
static int32_t keyCodeOf(SDL_Keycode key)
{
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kKeyF1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_DOWN:
        return kKeyDown;
    case SDLK_PAGEUP:
        return kKeyPageUp;
    case SDLK_PAGEDOWN:
        return kKeyPageDown;
    case SDLK_HOME:
        return kKeyHome;
    case SDLK_END:
        return kKeyEnd;
    case SDLK_KP_PLUS:
        return '+';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_ENTER:
        return kKeyReturn;
    default:
        break;
    }
    return key > 0 && key < 128 ? key : kKeyOther;
}

// The show's event for SDL's; false for one the show has no event for (the display's own are handled here).
static bool translate(const SDL_Event& event, InputEvent* out)
{
    switch (event.type) {
    case SDL_QUIT:
        *out = InputEvent{InputKind::close, 0, 0};
        return true;
    case SDL_KEYDOWN:
        *out = InputEvent{InputKind::key, keyCodeOf(event.key.keysym.sym), modifiersOf(event.key.keysym.mod)};
        return true;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        sdlDisplayLost();
        return false;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            *out = InputEvent{InputKind::close, 0, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            *out = InputEvent{InputKind::activate, 1, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            *out = InputEvent{InputKind::activate, 0, 0};
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sdlDisplayRepaint();
            return false;
        default:
            return false;
        }
    default:
        return false;
    }
}

bool inputPoll(InputEvent* event)
{
    if (waitedPending) {
        waitedPending = false;
        *event = waited;
        return true;
    }
    SDL_Event next;
    while (SDL_PollEvent(&next) != 0)
        if (translate(next, event))
            return true;
    return false;
}

void inputWait()
{
    SDL_Event next;
    while (!waitedPending)
        if (SDL_WaitEventTimeout(&next, kWaitSliceMs) != 0 && translate(next, &waited))
            waitedPending = true;
}
