// The SDL window and its events: a desktop-sized borderless window (or a resizable one) on the chosen monitor, SDL's events turned into the show's.
#include "platform/window.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "platform/sdl/connection.h"
#include "platform/sdl/internal.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/settings.h"

bool sdlWindowed = false;
int sdlDisplayIndex = 0;
SDL_Window* sdlMainWindow = nullptr;

constexpr double kDesktopShareMax = 0.9;   // a window takes at most this share of the desktop's usable width and height
constexpr int kSmallestWindowWidth = 160;  // the narrowest a resizable window may be made, pixels
constexpr int kSmallestWindowHeight = 120;  // the lowest a resizable window may be made, pixels
constexpr Uint32 kWaitSliceMs = 250;  // longest single wait for SDL, so an event SDL keeps to itself cannot stall it

static InputEvent waited{};         // an event that inputWait took from SDL, for the next inputPoll
static bool waitedPending = false;  // `waited` holds one
static bool coversDesktop = false;  // the window is full screen now (at the start unless sdlWindowed)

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

// The show's own window: borderless, over the whole desktop of the chosen monitor.
static SDL_Window* createCoveringWindow(const char* title)
{
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(sdlDisplayIndex, &desktop) != 0) {
        desktop.w = kDisplayWidth;
        desktop.h = kDisplayHeight;
    }
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(sdlDisplayIndex),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(sdlDisplayIndex), desktop.w, desktop.h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                SDL_WINDOW_ALLOW_HIGHDPI);
}

// The size of a window on the desktop: the largest whole multiple of 640 x 480 that leaves a tenth
// of the monitor's usable desktop free (at least 640 x 480).
static int desktopWindowScale(int display)
{
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        while (kDisplayWidth * (scale + 1) <= usable.w * kDesktopShareMax &&
               kDisplayHeight * (scale + 1) <= usable.h * kDesktopShareMax) {
            ++scale;
        }
    }
    return scale;
}

// A resizable window with the system's frame, centred on the chosen monitor.
static SDL_Window* createDesktopWindow(const char* title)
{
    const int scale = desktopWindowScale(sdlDisplayIndex);
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(sdlDisplayIndex),
                         SDL_WINDOWPOS_CENTERED_DISPLAY(sdlDisplayIndex), kDisplayWidth * scale, kDisplayHeight * scale,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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
    const int displays = SDL_GetNumVideoDisplays();
    if (sdlDisplayIndex < 0 || sdlDisplayIndex >= displays) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "there is no monitor %d, only 0 to %d (--help lists them)",
                      sdlDisplayIndex, displays - 1);
        reportNoDisplay(shownTitle, reason);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_Window* window = sdlWindowed ? createDesktopWindow(shownTitle) : createCoveringWindow(shownTitle);
    if (window == nullptr) {
        reportNoDisplay(shownTitle, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    sdlMainWindow = window;
    waitedPending = false;
    coversDesktop = !sdlWindowed;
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

void windowToggleFullScreen()
{
    if (sdlMainWindow == nullptr)
        return;
    if (!coversDesktop) {
        if (SDL_SetWindowFullscreen(sdlMainWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
            coversDesktop = true;
        return;
    }
    if (SDL_SetWindowFullscreen(sdlMainWindow, 0) != 0)
        return;
    coversDesktop = false;
    // A window that began over the whole desktop has no size of its own to go back to: it takes the
    // size --window gives, on the monitor it is on, with a frame.
    if (!sdlWindowed) {
        const int display = SDL_GetWindowDisplayIndex(sdlMainWindow);
        const int scale = desktopWindowScale(display >= 0 ? display : 0);
        SDL_SetWindowBordered(sdlMainWindow, SDL_TRUE);
        SDL_SetWindowResizable(sdlMainWindow, SDL_TRUE);
        SDL_SetWindowMinimumSize(sdlMainWindow, kSmallestWindowWidth, kSmallestWindowHeight);
        SDL_SetWindowSize(sdlMainWindow, kDisplayWidth * scale, kDisplayHeight * scale);
        SDL_SetWindowPosition(sdlMainWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        sdlWindowed = true;
    }
}

// On a Unix desktop without DISPLAY or WAYLAND_DISPLAY, or a driver asked for, nothing answers,
// and asking SDL would have the Wayland library complain on standard error.
static bool desktopPlausible()
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((asked != nullptr && asked[0] != '\0') || std::strcmp(SDL_GetPlatform(), "Linux") != 0)
        return true;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

void sdlPrintDisplays()
{
    const bool started = desktopPlausible() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const int count = started && !invisibleDriverUnasked() ? SDL_GetNumVideoDisplays() : 0;
    if (count <= 0) {
        std::printf("Monitors: none answers here (no display to show the window on).\n");
    } else {
        std::printf("Monitors (--display N):\n");
        for (int i = 0; i < count; ++i) {
            SDL_Rect bounds{};
            SDL_DisplayMode mode{};
            SDL_GetDisplayBounds(i, &bounds);
            SDL_GetDesktopDisplayMode(i, &mode);
            const char* name = SDL_GetDisplayName(i);
            std::printf("  %d  %s, %d x %d at %d,%d", i, name != nullptr ? name : "(no name)", bounds.w, bounds.h,
                        bounds.x, bounds.y);
            if (mode.refresh_rate > 0)
                std::printf(", %d Hz", mode.refresh_rate);
            std::printf("\n");
        }
    }
    if (started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- Events ----

// The show's event for SDL's; false for one the show has no event for (the display's own are handled here).
static bool translate(const SDL_Event& event, InputEvent* out)
{
    switch (event.type) {
    case SDL_QUIT:
        *out = InputEvent{InputKind::close, 0, 0};
        return true;
    case SDL_KEYDOWN:
        *out = InputEvent{InputKind::key, sdlKeyCode(event.key.keysym.sym), sdlModifiers(event.key.keysym.mod)};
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
            // A window stays in sight when another takes the keyboard (a second screen): the show goes
            // on. Full screen it is covered or gone, and the show waits.
            if (!coversDesktop)
                return false;
            *out = InputEvent{InputKind::activate, 0, 0};
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            *out = InputEvent{InputKind::activate, 0, 0};
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            *out = InputEvent{InputKind::activate, 1, 0};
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
