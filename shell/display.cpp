// The window, its procedure, the display set-up with its failure report, and the display release.
#include "shell/shell.h"

#include "assets/assets.h"
#include "platform/msgbox.h"

// Brings window and display up step by step and takes them down through messages: a key press
// queues a close, whose default handling destroys the window, and the resulting destroy message
// makes windowProc release the display and queue the quit that ends mainLoopPass. The display
// pointers are shared state, where null means not created or already released.
Window* mainWindow = nullptr;
DisplayDevice* directDraw = nullptr;
DisplaySurface* primarySurface = nullptr;
DisplaySurface* backSurface = nullptr;
DisplayPalette* currentPalette = nullptr;
SurfaceDesc surfaceDesc = {};
int32_t appActive = 0;

int initWindowAndDisplay()
{
    Window* window = windowCreate(kWindowTitle, windowProc);
    if (window == nullptr)
        return 0;
    windowShow(window);
    mainWindow = window;

    directDraw = displayCreate();
    if (directDraw == nullptr)
        return reportDisplayFailure(window);
    if (!displaySetExclusive(directDraw, window))
        return reportDisplayFailure(window);
    if (!displaySetMode(directDraw, kDisplayWidth, kDisplayHeight, kDisplayBitsPerPixel))
        return reportDisplayFailure(window);
    surfaceDesc = SurfaceDesc{kBackBufferCount, nullptr, 0};
    primarySurface = surfaceCreatePrimary(directDraw, surfaceDesc.backBufferCount);
    if (primarySurface == nullptr)
        return reportDisplayFailure(window);
    backSurface = surfaceGetBack(primarySurface);
    if (backSurface == nullptr)
        return reportDisplayFailure(window);

    // Comes last because it uses directDraw and primarySurface; a palette that cannot be created
    // does not fail the start.
    applyRampPalette(palRampB);
    return 1;
}

int64_t windowProc(Window* window, const WindowMessage& message)
{
    switch (message.kind) {
    case WindowMessageKind::activateApp:
        // mainLoopPass draws only while this is non-zero and otherwise waits for messages.
        appActive = static_cast<int32_t>(message.wParam != 0);
        break;
    case WindowMessageKind::destroy:
        releaseDisplay();
        messagePostQuit(0);
        break;
    case WindowMessageKind::setCursor:
        cursorHide(window);
        // Returns at once, so default processing never sees this message.
        return 1;
    case WindowMessageKind::keyDown:
        // Every key press closes the window; the default close destroys it, and the destroy posts the quit.
        messagePost(window, WindowMessage{WindowMessageKind::close, 0, 0});
        break;
    default:
        break;
    }
    return windowDefaultProcedure(window, message);
}

void releaseDisplay()
{
    // Makes repeats harmless: after a key press the destroy message releases first, then shutDown
    // calls again and stops here.
    if (directDraw == nullptr)
        return;
    if (primarySurface != nullptr) {
        surfaceRelease(primarySurface);
        primarySurface = nullptr;
        backSurface = nullptr;  // went with the chain
    }
    if (currentPalette != nullptr) {
        paletteRelease(currentPalette);
        currentPalette = nullptr;
    }
    displayRelease(directDraw);
    directDraw = nullptr;
}

int reportDisplayFailure(Window* window)
{
    // Runs before windowDestroy, whose destroy message calls releaseDisplay again and finds
    // directDraw null.
    releaseDisplay();
    messageBoxShow(window, kDisplayFailureText, kWindowTitle);
    windowDestroy(window);
    return 0;
}

DisplayResult restorePrimarySurface() { return surfaceRestore(primarySurface); }
