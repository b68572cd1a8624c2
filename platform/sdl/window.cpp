// The SDL window and message queue: a desktop-sized borderless window (or a resizable one), SDL events turned into messages.
#include "platform/window.h"

#include <cstdio>
#include <cstring>

#include "platform/common/queue.h"
#include "platform/sdl/connection.h"
#include "platform/sdl/internal.h"
#include "platform/sdl/settings.h"

struct Window {
    SDL_Window* window;         // SDL's window; null when none
    WindowProcedure procedure;  // the program's procedure
};

static Window theWindow{nullptr, nullptr};  // the one window of a run

bool sdlWindowed = false;

constexpr int kPictureWidth = 640;         // the display mode's width: the windowed size is a multiple of it
constexpr int kPictureHeight = 480;        // and of its height
constexpr double kDesktopShareMax = 0.9;   // a window takes at most this share of the desktop's usable width and height
constexpr int kSmallestWindowWidth = 160;  // the narrowest a resizable window may be made, pixels
constexpr int kSmallestWindowHeight = 120;  // the lowest a resizable window may be made, pixels

SDL_Window* sdlWindowOf(Window* window) { return window == &theWindow ? theWindow.window : nullptr; }

// Appends a message; a full queue drops it (the system would coalesce or lose input the same way).
static void post(WindowMessageKind kind, int64_t wParam) { queueAppend(WindowMessage{kind, wParam, 0}); }

// Moves SDL's waiting events into the queue as the show's messages.
static void pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            post(WindowMessageKind::close, 0);
            break;
        case SDL_KEYDOWN:
            post(WindowMessageKind::keyDown, event.key.keysym.sym);
            break;
        case SDL_MOUSEMOTION:
            post(WindowMessageKind::setCursor, 0);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sdlDisplayLost();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                post(WindowMessageKind::close, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                post(WindowMessageKind::activateApp, 1);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                post(WindowMessageKind::activateApp, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                sdlDisplayRepaint();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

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
        desktop.w = kPictureWidth;
        desktop.h = kPictureHeight;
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
        while (kPictureWidth * (scale + 1) <= usable.w * kDesktopShareMax &&
               kPictureHeight * (scale + 1) <= usable.h * kDesktopShareMax) {
            ++scale;
        }
    }
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth * scale,
                         kPictureHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr) {
        SDL_SetWindowMinimumSize(window, kSmallestWindowWidth, kSmallestWindowHeight);
    }
    return window;
}

// ---- Window ----

Window* windowCreate(const char* title, WindowProcedure procedure)
{
    if (theWindow.window != nullptr || procedure == nullptr) {
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels when the picture is scaled
    // On Windows the window then has the display's real pixels rather than a blurred stretch of fewer.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    const char* shownTitle = title != nullptr ? title : "";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        reportNoDisplay(shownTitle, SDL_GetError());
        return nullptr;
    }
    if (invisibleDriverUnasked()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        reportNoDisplay(shownTitle, "none answers (set DISPLAY, or SDL_VIDEODRIVER to choose a video driver)");
        return nullptr;
    }
    // SDL is not quit from an exit handler: one that runs after the display has gone would wait on
    // the dead connection. windowDestroy gives the display back; a process that ends otherwise leaves
    // that to the system.
    sdlGuardConnection(shownTitle);
    SDL_Window* window = sdlWindowed ? createDesktopWindow(shownTitle) : createCoveringWindow(shownTitle);
    if (window == nullptr) {
        reportNoDisplay(shownTitle, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    queueClear();
    theWindow = Window{window, procedure};
    return &theWindow;
}

void windowShow(Window* window)
{
    if (sdlWindowOf(window) == nullptr) {
        return;
    }
    SDL_ShowWindow(theWindow.window);
    SDL_RaiseWindow(theWindow.window);
    sdlDisplayRepaint();
    // A newly shown window is the active application; the focus events that follow keep it honest.
    // The pointer is hidden over the window from the start: the window may cover the desktop, and a
    // pointer that never moves would otherwise never ask the procedure for its shape.
    SDL_ShowCursor(SDL_DISABLE);
    post(WindowMessageKind::activateApp, 1);
}

void windowDestroy(Window* window)
{
    if (sdlWindowOf(window) == nullptr) {
        return;
    }
    theWindow.procedure(window, WindowMessage{WindowMessageKind::destroy, 0, 0});
    sdlDisplayWindowGone();
    SDL_DestroyWindow(theWindow.window);
    theWindow.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void cursorHide(Window* /*window*/) { SDL_ShowCursor(SDL_DISABLE); }

// ---- Queue ----

bool messagePeek()
{
    pump();
    return queueCount() > 0;
}

void messageWait()
{
    pump();
    while (queueCount() == 0) {
        // Wakes at least every quarter second, so an event SDL keeps to itself cannot stall the wait.
        SDL_WaitEventTimeout(nullptr, 250);
        pump();
    }
}

bool messageGet(WindowMessage* message)
{
    pump();
    WindowMessage next{};
    while (!queueTake(&next)) {
        messageWait();
    }
    if (message != nullptr) {
        *message = next;
    }
    return next.kind != WindowMessageKind::quit;
}

void messageDispatch(const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::quit || theWindow.window == nullptr) {
        return;
    }
    theWindow.procedure(&theWindow, message);
}

void messagePost(Window* /*window*/, const WindowMessage& message) { queueAppend(message); }

void messagePostQuit(int exitCode) { post(WindowMessageKind::quit, exitCode); }

int64_t windowDefaultProcedure(Window* window, const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::close) {
        windowDestroy(window);
    }
    return 0;
}
