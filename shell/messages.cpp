// The message queue over the platform's events: pump, peek, get, wait, post, quit, dispatch and the window's procedure.
#include "shell/shell.h"

#include "core/debug.h"

bool mainWindowOpen = false;
int32_t appActive = 0;
bool quitPosted = false;
int32_t quitExitCode = 0;

static WindowMessage queue[kMessageQueueCapacity];  // waiting messages, oldest at queueHead
static size_t queueHead = 0;                        // index of the oldest message
static size_t queueCount = 0;                       // messages waiting

void resetMessageQueue()
{
    queueHead = 0;
    queueCount = 0;
    quitPosted = false;
    quitExitCode = 0;
}

void messagePost(const WindowMessage& message)
{
    if (queueCount == kMessageQueueCapacity)
        return;
    queue[(queueHead + queueCount) % kMessageQueueCapacity] = message;
    ++queueCount;
}

void messagePostQuit(int exitCode)
{
    if (quitPosted)
        return;
    quitPosted = true;
    quitExitCode = exitCode;
}

// Moves the system's events into the queue while there is room; the rest wait in the system.
static void pumpEvents()
{
    InputEvent event{};
    while (queueCount < kMessageQueueCapacity && inputPoll(&event)) {
        switch (event.kind) {
        case InputKind::activate:
            messagePost(WindowMessage{WindowMessageKind::activateApp, event.code, 0});
            break;
        case InputKind::key:
            messagePost(WindowMessage{WindowMessageKind::keyDown, event.code, event.modifiers});
            break;
        case InputKind::close:
            messagePost(WindowMessage{WindowMessageKind::close, 0, 0});
            break;
        case InputKind::quit:
            messagePostQuit(event.code);
            break;
        }
    }
}

bool messagePeek()
{
    pumpEvents();
    return quitPosted || queueCount > 0;
}

void messageWait()
{
    pumpEvents();
    if (quitPosted || queueCount > 0)
        return;
    inputWait();
    pumpEvents();
}

bool messageGet(WindowMessage* message)
{
    QO_ASSERT(quitPosted || queueCount > 0);
    if (quitPosted) {
        *message = WindowMessage{WindowMessageKind::quit, quitExitCode, 0};
        return false;
    }
    *message = queue[queueHead];
    queueHead = (queueHead + 1) % kMessageQueueCapacity;
    --queueCount;
    return true;
}

void messageDispatch(const WindowMessage& message)
{
    if (mainWindowOpen && message.kind != WindowMessageKind::quit)
        windowProc(message);
}

int64_t windowProc(const WindowMessage& message)
{
    switch (message.kind) {
    case WindowMessageKind::activateApp:
        appActive = static_cast<int32_t>(message.wParam != 0);
        break;
    case WindowMessageKind::keyDown:
        // The viewer's keys first, in viewer mode; then the show's table.
        if (viewerKey(message.wParam, message.modifiers))
            return 0;
        switch (keyAction(message.wParam, message.modifiers)) {
        case KeyAction::ignore:
            break;
        case KeyAction::toggleFullScreen:
            windowToggleFullScreen();
            break;
        case KeyAction::end:
            // The window closes at once, so the pass that reads the key ends the loop.
            destroyMainWindow();
            break;
        }
        return 0;
    case WindowMessageKind::destroy:
        releaseDisplay();
        messagePostQuit(0);
        break;
    default:
        break;
    }
    return windowDefaultProcedure(message);
}

int64_t windowDefaultProcedure(const WindowMessage& message)
{
    if (message.kind == WindowMessageKind::close)
        destroyMainWindow();
    return 0;
}

void destroyMainWindow()
{
    if (!mainWindowOpen)
        return;
    windowProc(WindowMessage{WindowMessageKind::destroy, 0, 0});
    windowClose();
    mainWindowOpen = false;
}
