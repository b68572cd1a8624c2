// The main loop's passes and the window procedure: message, frame and waiting passes, activation,
// the key that ends the show in one pass, and the display release.
#include "tests/shell/shell_fixture.h"

namespace {

// Each pass polls the music and then does exactly one thing: a message, a frame, or a wait.
TEST(MainLoop, PassKinds)
{
    startDisplayAndEffects();
    struct Step {
        const char* name;
        int64_t frames, waits;  // what the pass adds
        int32_t appActive;      // after it
    };
    auto check = [](const Step& step) {
        const int64_t polls = offlineCounters.polls, frames = offlineCounters.framesShown,
                      waits = offlineCounters.waits;
        int exitCode = -1;
        EXPECT_TRUE(mainLoopPass(&exitCode)) << step.name;
        EXPECT_EQ(offlineCounters.polls - polls, 1) << step.name;
        EXPECT_EQ(offlineCounters.framesShown - frames, step.frames) << step.name;
        EXPECT_EQ(offlineCounters.waits - waits, step.waits) << step.name;
        EXPECT_EQ(appActive, step.appActive) << step.name;
    };
    // Showing the window activated the program; that message is the first pass's work.
    check({"activation", 0, 0, 1});
    check({"frame", 1, 0, 1});
    messagePost(WindowMessage{WindowMessageKind::activateApp, 1, 0});
    messagePost(WindowMessage{WindowMessageKind::activateApp, 1, 0});
    check({"first of a stream of messages", 0, 0, 1});
    check({"second of the stream", 0, 0, 1});
    check({"frame after the stream", 1, 0, 1});
    messagePost(WindowMessage{WindowMessageKind::activateApp, 0, 0});
    check({"deactivation", 0, 0, 0});
    check({"inactive: wait", 0, 1, 0});  // nothing can arrive offline: the wait reports a quit
    int exitCode = -1;
    EXPECT_FALSE(mainLoopPass(&exitCode));
    EXPECT_EQ(exitCode, kOfflineStallExitCode);
    EXPECT_EQ(offlineCounters.framesShown, 2);
    EXPECT_TRUE(offlineWindowOpen()) << "a quit from the system leaves the window to the shut-down";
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

// A key press, or a close, ends the loop in the pass that reads it: window and display gone, exit 0.
TEST(MainLoop, KeyOrCloseEndsTheShowInOnePass)
{
    const WindowMessage cases[] = {{WindowMessageKind::keyDown, kKeySpace, 0},
                                   {WindowMessageKind::keyDown, 'a', kModShift},
                                   {WindowMessageKind::close, 0, 0}};
    for (const WindowMessage& message : cases) {
        SCOPED_TRACE(static_cast<int>(message.kind));
        startDisplayAndEffects();
        int exitCode = -1;
        ASSERT_TRUE(mainLoopPass(&exitCode));  // the activation
        ASSERT_TRUE(mainLoopPass(&exitCode));  // a frame
        messagePost(message);
        EXPECT_FALSE(mainLoopPass(&exitCode));
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(offlineWindowOpen());
        EXPECT_FALSE(offlineDisplayOpen());
        EXPECT_EQ(offlineCounters.framesShown, 1);
    }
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
    EXPECT_EQ(offlineCounters.waits, 1);
    EXPECT_EQ(offlineCounters.statusReads, 6);
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0], 0.0);
    EXPECT_LT(steps[2], 0.3);
    EXPECT_GT(steps[3], 5000 / 60.0);  // frame 3 is the first after the stretch
    EXPECT_LT(steps[4], 0.3);
}

TEST(MainLoop, WindowProcedure)
{
    struct Case {
        const char* name;
        WindowMessage message;
        int32_t appActive;  // after it
        bool windowOpen;    // after it
    };
    const Case cases[] = {
        {"activate", {WindowMessageKind::activateApp, 1, 0}, 1, true},
        {"deactivate", {WindowMessageKind::activateApp, 0, 0}, 0, true},
        {"activate with any non-zero value", {WindowMessageKind::activateApp, 2, 0}, 1, true},
        {"key", {WindowMessageKind::keyDown, 'x', 0}, 0, false},
        {"close", {WindowMessageKind::close, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        startDisplayAndEffects();
        EXPECT_EQ(windowProc(c.message), 0) << c.name;
        EXPECT_EQ(appActive, c.appActive) << c.name;
        EXPECT_EQ(offlineWindowOpen(), c.windowOpen) << c.name;
        // A window that goes takes the display with it and posts the quit with exit code 0.
        EXPECT_EQ(offlineDisplayOpen(), c.windowOpen) << c.name;
        EXPECT_EQ(quitPosted, !c.windowOpen) << c.name;
        EXPECT_EQ(quitExitCode, 0) << c.name;
    }
}

// A message that arrives after the window has gone reaches no procedure; the first quit's code stays.
TEST(MainLoop, NothingReachesADestroyedWindow)
{
    startDisplayAndEffects();
    destroyMainWindow();
    destroyMainWindow();
    messagePostQuit(4);
    messageDispatch(WindowMessage{WindowMessageKind::activateApp, 1, 0});
    EXPECT_EQ(appActive, 0);
    WindowMessage message{};
    ASSERT_TRUE(messagePeek());
    EXPECT_FALSE(messageGet(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::quit);
    EXPECT_EQ(message.wParam, 0);
}

TEST(MainLoop, ReleaseDisplayIsSafeTwiceAndStopsTheFrames)
{
    startDisplayAndEffects();
    releaseDisplay();
    releaseDisplay();
    EXPECT_FALSE(offlineDisplayOpen());
    EXPECT_EQ(primarySurface, nullptr);
    EXPECT_EQ(backSurface, nullptr);
    renderFrame();
    EXPECT_EQ(offlineCounters.presents, 0);
    EXPECT_EQ(offlineCounters.clockReads, 0);
}

}  // namespace
