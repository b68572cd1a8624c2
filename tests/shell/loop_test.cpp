// The main loop's passes and the window procedure: message, frame and waiting passes, activation,
// the key that closes the window, the hidden pointer, and the display release.
#include "tests/shell/shell_fixture.h"

namespace {

struct Counts {
    int64_t polls, dispatched, locks, waits;
};

Counts counts()
{
    return Counts{offlineCounters.polls, offlineCounters.dispatched, offlineCounters.locks, offlineCounters.waits};
}

// Each pass polls the music and then does exactly one thing: a message, a frame, or a wait.
TEST(MainLoop, PassKinds)
{
    startDisplayAndEffects();
    struct Step {
        const char* name;
        int64_t dispatched, locks, waits;  // what the pass adds
        int32_t appActive;                 // after it
    };
    auto post = [](WindowMessageKind kind, int64_t wParam) { messagePost(mainWindow, WindowMessage{kind, wParam, 0}); };
    auto check = [](const Step& step) {
        const Counts before = counts();
        int exitCode = -1;
        EXPECT_TRUE(mainLoopPass(&exitCode)) << step.name;
        const Counts after = counts();
        EXPECT_EQ(after.polls - before.polls, 1) << step.name;
        EXPECT_EQ(after.dispatched - before.dispatched, step.dispatched) << step.name;
        EXPECT_EQ(after.locks - before.locks, step.locks) << step.name;
        EXPECT_EQ(after.waits - before.waits, step.waits) << step.name;
        EXPECT_EQ(appActive, step.appActive) << step.name;
    };
    // Showing the window activated the program; that message is the first pass's work.
    check({"activation", 1, 0, 0, 1});
    check({"frame", 0, 1, 0, 1});
    post(WindowMessageKind::other, 0);
    post(WindowMessageKind::other, 0);
    check({"first of a stream of messages", 1, 0, 0, 1});
    check({"second of the stream", 1, 0, 0, 1});
    check({"frame after the stream", 0, 1, 0, 1});
    post(WindowMessageKind::activateApp, 0);
    check({"deactivation", 1, 0, 0, 0});
    check({"inactive: wait", 0, 0, 1, 0});  // nothing can arrive offline: the wait posts a quit
    int exitCode = -1;
    EXPECT_FALSE(mainLoopPass(&exitCode));
    EXPECT_EQ(exitCode, kOfflineStallExitCode);
    EXPECT_EQ(offlineCounters.framesShown, 2);
}

TEST(MainLoop, QuitRequestEndsTheLoopBeforeThePoll)
{
    startDisplayAndEffects();
    quitRequested = 1;
    int exitCode = 5;
    EXPECT_FALSE(mainLoopPass(&exitCode));
    EXPECT_EQ(exitCode, 5);
    EXPECT_EQ(offlineCounters.polls, 0);
}

// While inactive nothing is drawn; the first frame afterwards carries the inactive time in frameStep.
TEST(MainLoop, InactiveStretchRendersNothing)
{
    std::vector<double> steps;
    OfflineSettings settings;
    settings.moduleFile = "/nonexistent/question.xm";
    settings.stopAfterFrames = 6;
    settings.events.push_back(OfflineEvent{3, OfflineEventKind::inactive, {}, 5000});
    settings.onFlip = [&](int64_t, const uint8_t*, int32_t, const HardwareColour*) { steps.push_back(frameStep); };
    startRun(settings);
    EXPECT_EQ(demoMain(), 0);
    EXPECT_GE(offlineCounters.waits, 1);
    EXPECT_EQ(offlineCounters.locks, 6);
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0], 0.0);
    EXPECT_LT(steps[2], 0.3);
    EXPECT_GT(steps[3], 5000 / 60.0);  // frame 3 is the first after the stretch
    EXPECT_LT(steps[4], 0.3);
}

TEST(MainLoop, WindowProcedure)
{
    startDisplayAndEffects();
    struct Case {
        const char* name;
        WindowMessage message;
        int64_t result;
        int32_t appActive;  // after it
        int queued;         // messages it leaves in the queue
    };
    // The queue holds the activation posted by windowShow; empty it first.
    WindowMessage pending{};
    ASSERT_TRUE(messagePeek());
    ASSERT_TRUE(messageGet(&pending));
    ASSERT_EQ(pending.kind, WindowMessageKind::activateApp);
    const Case cases[] = {
        {"activate", {WindowMessageKind::activateApp, 1, 0}, 0, 1, 0},
        {"deactivate", {WindowMessageKind::activateApp, 0, 0}, 0, 0, 0},
        {"activate with any non-zero value", {WindowMessageKind::activateApp, 2, 0}, 0, 1, 0},
        {"set cursor", {WindowMessageKind::setCursor, 0, 0}, 1, 1, 0},
        {"key", {WindowMessageKind::keyDown, 32, 0}, 0, 1, 1},
        {"other", {WindowMessageKind::other, 9, 9}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const int queuedBefore = offlineQueuedMessages();
        EXPECT_EQ(windowProc(mainWindow, c.message), c.result) << c.name;
        EXPECT_EQ(appActive, c.appActive) << c.name;
        EXPECT_EQ(offlineQueuedMessages() - queuedBefore, c.queued) << c.name;
    }
    EXPECT_TRUE(offlineCursorHidden());
    // The key posted a close to the window; dispatched, it destroys the window and releases the display.
    WindowMessage close{};
    ASSERT_TRUE(messageGet(&close));
    EXPECT_EQ(close.kind, WindowMessageKind::close);
    messageDispatch(close);
    EXPECT_FALSE(offlineWindowAlive());
    EXPECT_FALSE(offlineDisplayAlive());
    EXPECT_EQ(directDraw, nullptr);
    WindowMessage quit{};
    EXPECT_FALSE(messageGet(&quit));
    EXPECT_EQ(quit.wParam, 0);
}

TEST(MainLoop, ReleaseDisplayReleasesWhatExistsOnce)
{
    startDisplayAndEffects();
    offlineTrace.clear();
    releaseDisplay();
    releaseDisplay();
    const std::vector<OfflineCall> all = {OfflineCall::surfaceRelease, OfflineCall::paletteRelease,
                                          OfflineCall::displayRelease};
    EXPECT_EQ(offlineTrace, all);
    EXPECT_EQ(primarySurface, nullptr);
    EXPECT_EQ(backSurface, nullptr);
    EXPECT_EQ(currentPalette, nullptr);

    // Only the display connection exists: only it is released.
    startRun();
    directDraw = displayCreate();
    ASSERT_NE(directDraw, nullptr);
    offlineTrace.clear();
    releaseDisplay();
    EXPECT_EQ(offlineTrace, std::vector<OfflineCall>{OfflineCall::displayRelease});
    EXPECT_FALSE(offlineDisplayAlive());
}

// A frame pass after the destroy (the display already released) draws nothing and does not crash.
TEST(MainLoop, NoFrameWithoutADisplay)
{
    startDisplayAndEffects();
    releaseDisplay();
    renderFrame();
    EXPECT_EQ(offlineCounters.locks, 0);
    EXPECT_EQ(offlineCounters.palettesCreated, 1);
}

}  // namespace
