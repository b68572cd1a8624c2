// Tests of the offline backend: virtual clock, the two-surface chain, injected faults, set-up failures, messages.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/offline/offline.h"
#include "platform/window.h"

namespace {

// Drives the offline platform through the window, display, clock and message calls that a program
// makes, and checks the answers, the counters and what each flip shows. Its state is global, so a
// test that needs special behaviour fills an OfflineSettings and passes it to offlineReset before
// it makes the window and display; loops over cases reset again at the start of each case. Tests
// that draw get their surfaces from openChain, while the set-up test makes the same calls one by
// one to see where they stop. The windows made here use recordingProcedure, which logs into this
// list; the fixture empties it before each test and resets the backend afterwards.
std::vector<WindowMessageKind> received;  // what the test procedure was called with, in order

int64_t recordingProcedure(Window* window, const WindowMessage& message)
{
    // Recorded before the default processing, because that may call this procedure again: a close
    // destroys the window from inside the call. Recording afterwards would put destroy ahead of
    // close in the list.
    received.push_back(message.kind);
    return windowDefaultProcedure(window, message);
}

// A window and a ready display chain, as the start-up builds them.
struct Chain {
    Window* window = nullptr;
    DisplayDevice* device = nullptr;
    DisplaySurface* primary = nullptr;
    DisplaySurface* back = nullptr;
};

// Builds the chain in the order the calls depend on: exclusive mode, display mode, primary, back.
// Call it after offlineReset, whose settings decide how these calls answer. The checks are EXPECT
// because gtest's ASSERT macros return without a value and so cannot stand in a function that
// returns a Chain.
Chain openChain()
{
    Chain chain;
    chain.window = windowCreate("Quell Ostrin", recordingProcedure);
    chain.device = displayCreate();
    EXPECT_TRUE(displaySetExclusive(chain.device, chain.window));
    EXPECT_TRUE(displaySetMode(chain.device, 640, 480, 8));
    chain.primary = surfaceCreatePrimary(chain.device, 1);
    chain.back = surfaceGetBack(chain.primary);
    EXPECT_NE(chain.back, nullptr);
    return chain;
}

class OfflineTest : public ::testing::Test {
protected:
    void SetUp() override { received.clear(); }
    // The backend outlives a test, so faults, scripted events and an onFlip callback would carry
    // over into the next one. The callback matters most: it captures locals of the test body,
    // which are gone by now.
    void TearDown() override { offlineReset(); }
};

TEST_F(OfflineTest, ClockStepsOncePerFlippedFrame)
{
    struct Case {
        int fps;
        uint32_t clockStart;
        std::vector<uint32_t> ticks;  // clock read while drawing frames 0, 1, 2, ...
    };
    // Tick n is clockStart plus n * 1000 / fps rounded down, worked out from the whole count and
    // not by adding a rounded step. At 60 fps frame 2 reads 2000 / 60 = 33, where two steps of 16
    // would give 32. In the last row 0xFFFFFFF0 + 16 wraps to 0, and the next tick, + 33, gives
    // 17.
    const Case cases[] = {
        {60, 0, {0, 16, 33, 50, 66, 83, 100, 116, 133}},
        {50, 1000, {1000, 1020, 1040, 1060}},
        {60, 0xFFFFFFF0u, {0xFFFFFFF0u, 0u, 17u, 34u}},  // wraps at 2^32 like the real clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps));
        OfflineSettings settings;
        settings.framesPerSecond = c.fps;
        settings.clockStart = c.clockStart;
        // The fault's fields are the frame it starts at, how many calls it answers, and the
        // answer. Here the first two flips of frame 1 report stillDrawing and the third goes
        // through.
        settings.flipFault = OfflineFault{1, 2, DisplayResult::stillDrawing};
        offlineReset(settings);
        const Chain chain = openChain();
        for (size_t frame = 0; frame < c.ticks.size(); ++frame) {
            EXPECT_EQ(clockMilliseconds(), c.ticks[frame]) << "frame " << frame;
            uint8_t* pixels = nullptr;
            int32_t pitch = 0;
            ASSERT_EQ(surfaceLock(chain.back, &pixels, &pitch), DisplayResult::ok);
            ASSERT_EQ(surfaceUnlock(chain.back), DisplayResult::ok);
            // A flip that is still drawing leaves time where it is.
            DisplayResult result;
            while ((result = surfaceFlip(chain.primary)) == DisplayResult::stillDrawing) {
                EXPECT_EQ(clockMilliseconds(), c.ticks[frame]);
            }
            ASSERT_EQ(result, DisplayResult::ok);
        }
        EXPECT_EQ(offlineFrame, static_cast<int64_t>(c.ticks.size()));
        // The two stillDrawing answers count as flips too, though they end no frame: nine ticks
        // give 9 frames and 11 flips.
        EXPECT_EQ(offlineCounters.flips, static_cast<int64_t>(c.ticks.size()) + 2);
    }
}

TEST_F(OfflineTest, FlipShowsTheBackSurfaceWithThePaletteInForce)
{
    struct Shown {
        int64_t frame;
        std::vector<uint8_t> rows;  // first byte of rows 0, 100 and 479, and the byte past row 0's picture
        HardwareColour entry1;
    };
    std::vector<Shown> shown;
    OfflineSettings settings;
    // Wider than the 640 visible bytes, so code that steps rows by the width instead of the pitch
    // lands on the wrong bytes, and each row has 64 spare bytes to check.
    settings.surfacePitch = 704;
    // Runs inside surfaceFlip. It copies the bytes out at once, because the same surface is drawn
    // into again two frames later and a kept pointer would show the newer picture.
    settings.onFlip = [&](int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette) {
        EXPECT_EQ(pitch, 704);
        shown.push_back(Shown{frame, {pixels[0], pixels[100 * pitch], pixels[479 * pitch], pixels[640]}, palette[1]});
    };
    offlineReset(settings);
    const Chain chain = openChain();
    // Only entry 1 differs between the palettes, so its red and blue values tell which one a flip
    // was shown with.
    std::array<HardwareColour, 256> red{}, blue{};
    red[1] = HardwareColour{252, 0, 0, 0};
    blue[1] = HardwareColour{0, 0, 252, 0};
    DisplayPalette* redPalette = paletteCreate(chain.device, red.data());
    DisplayPalette* bluePalette = paletteCreate(chain.device, blue.data());
    ASSERT_TRUE(surfaceSetPalette(chain.primary, redPalette));

    // Frame k writes k + 1 into row 100; only frames 0 and 1 write rows 0 and 479.
    for (int frame = 0; frame < 4; ++frame) {
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(surfaceLock(chain.back, &pixels, &pitch), DisplayResult::ok);
        ASSERT_EQ(pitch, 704);
        if (frame < 2) {
            std::memset(pixels, 10 + frame, 640);
            std::memset(pixels + 479 * pitch, 20 + frame, 640);
        }
        std::memset(pixels + 100 * pitch, frame + 1, 640);
        ASSERT_EQ(surfaceUnlock(chain.back), DisplayResult::ok);
        // The palette changes after the drawing and before the flip, so frame 2 itself must
        // already be shown in blue.
        if (frame == 2) {
            ASSERT_TRUE(surfaceSetPalette(chain.primary, bluePalette));
            paletteRelease(bluePalette);  // what the chain shows is its own copy
        }
        ASSERT_EQ(surfaceFlip(chain.primary), DisplayResult::ok);
    }
    ASSERT_EQ(shown.size(), 4u);
    // Rows nobody redraws keep what was drawn into the same surface two flips before.
    const std::vector<uint8_t> expected[4] = {{10, 1, 20, 0}, {11, 2, 21, 0}, {10, 3, 20, 0}, {11, 4, 21, 0}};
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(shown[frame].frame, frame);
        EXPECT_EQ(shown[frame].rows, expected[frame]) << "frame " << frame;
        EXPECT_EQ(shown[frame].entry1.red, frame < 2 ? 252 : 0) << "frame " << frame;
        EXPECT_EQ(shown[frame].entry1.blue, frame < 2 ? 0 : 252) << "frame " << frame;
    }
    EXPECT_EQ(offlineCounters.palettesCreated, 2);
    EXPECT_EQ(offlineCounters.palettesAttached, 2);
}

// Each case sets up to one fault and plays its script against a fresh chain, comparing every
// answer, then the frames ended and the frames shown. The two totals differ when a flip ends its
// frame without showing it.
TEST_F(OfflineTest, InjectedFaultsAnswerTheFrameCalls)
{
    // A script of calls: L lock, U unlock, F flip, R restore, each followed by the answer expected:
    // o ok, l surfaceLost, s stillDrawing, f failed.
    struct Case {
        const char* name;
        OfflineFault lock, unlock, flip;
        const char* script;
        int64_t frames;  // frames ended by the script
        int64_t shown;   // frames shown
    };
    const OfflineFault none;
    // A flip ends the frame whether it answers ok, surfaceLost or failed; only stillDrawing leaves
    // it open. Take "unlock loss left unrestored": the unlock loses the chain, so the flip answers
    // l and ends frame 0 unshown. The next lock reports the loss and restores the chain itself,
    // the lock after it works, and the flip shows frame 1: two frames ended, one shown.
    const Case cases[] = {
        {"lock fails twice at frame 1", {1, 2, DisplayResult::failed}, none, none, "LoUoFo LfLfLoUoFo LoUoFo", 3, 3},
        {"lock finds the chain lost and restores it",
         {1, 1, DisplayResult::surfaceLost},
         none,
         none,
         "LoUoFo LlLoUoFo",
         2,
         2},
        {"unlock reports the loss until a restore",
         none,
         {0, 1, DisplayResult::surfaceLost},
         none,
         "LoUlRoFo LoUoFo",
         2,
         2},
        {"unlock loss left unrestored fails the flip",
         none,
         {0, 1, DisplayResult::surfaceLost},
         none,
         "LoUlFl LlLoUoFo",
         2,
         1},
        {"flip still drawing three times", none, none, {0, 3, DisplayResult::stillDrawing}, "LoUoFsFsFsFo", 1, 1},
        {"flip loses the chain", none, none, {1, 1, DisplayResult::surfaceLost}, "LoUoFo LoUoFlRo LoUoFo", 3, 2},
        {"flip fails", none, none, {0, 1, DisplayResult::failed}, "LoUoFf LoUoFo", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineSettings settings;
        settings.lockFault = c.lock;
        settings.unlockFault = c.unlock;
        settings.flipFault = c.flip;
        offlineReset(settings);
        const Chain chain = openChain();
        const std::string script = c.script;
        // A call takes two characters and a space one. The bound i + 1 keeps the answer letter
        // inside the string.
        for (size_t i = 0; i + 1 < script.size(); i += script[i] == ' ' ? 1 : 2) {
            if (script[i] == ' ') {
                continue;
            }
            uint8_t* pixels = nullptr;
            int32_t pitch = 0;
            DisplayResult result = DisplayResult::failed;
            switch (script[i]) {
            case 'L':
                result = surfaceLock(chain.back, &pixels, &pitch);
                break;
            case 'U':
                result = surfaceUnlock(chain.back);
                break;
            case 'F':
                result = surfaceFlip(chain.primary);
                break;
            case 'R':
                result = surfaceRestore(chain.primary);
                break;
            }
            // Indexed by the numeric value of DisplayResult, so the letters must stand in the
            // order of its enumerators: ok, surfaceLost, stillDrawing, failed. Reordering or
            // extending the enum means changing this list as well.
            const char answers[] = {'o', 'l', 's', 'f'};
            EXPECT_EQ(answers[static_cast<int>(result)], script[i + 1]) << "call " << i / 2 << " of " << script;
        }
        EXPECT_EQ(offlineFrame, c.frames);
        EXPECT_EQ(offlineCounters.framesShown, c.shown);
        // Holds for every script, since each loss in them is followed by a restore, either an R
        // call or a lock that reported it.
        EXPECT_FALSE(offlineChainLost());
    }
}

// Each row makes one step fail and counts how many succeeded before it; the none row shows that
// all five work when nothing is injected.
TEST_F(OfflineTest, SetUpStopsAtTheFailingStep)
{
    struct Case {
        OfflineSetupFailure failure;
        int stepsThatWork;  // of create, exclusive, mode, chain, back
    };
    const Case cases[] = {{OfflineSetupFailure::none, 5},      {OfflineSetupFailure::create, 0},
                          {OfflineSetupFailure::exclusive, 1}, {OfflineSetupFailure::mode, 2},
                          {OfflineSetupFailure::chain, 3},     {OfflineSetupFailure::back, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepsThatWork);
        OfflineSettings settings;
        settings.failSetup = c.failure;
        offlineReset(settings);
        Window* window = windowCreate("Quell Ostrin", recordingProcedure);
        ASSERT_NE(window, nullptr);
        DisplayDevice* device = displayCreate();
        // Each step runs only if the one before it worked, so a failure leaves all later values
        // false or null. With the mode failing, device and exclusive count 1 each and the sum
        // below is 2.
        const bool exclusive = device != nullptr && displaySetExclusive(device, window);
        const bool mode = exclusive && displaySetMode(device, 640, 480, 8);
        DisplaySurface* primary = mode ? surfaceCreatePrimary(device, 1) : nullptr;
        DisplaySurface* back = primary != nullptr ? surfaceGetBack(primary) : nullptr;
        const int worked = (device != nullptr) + exclusive + mode + (primary != nullptr) + (back != nullptr);
        EXPECT_EQ(worked, c.stepsThatWork);
        // Both releases run whatever was reached, so they get null pointers after an early
        // failure. The back surface has no release of its own: the chain must be gone once the
        // primary is released.
        surfaceRelease(primary);
        displayRelease(device);
        EXPECT_FALSE(offlineDisplayAlive());
        EXPECT_FALSE(offlineChainAlive());
    }

    // A mode other than 640 x 480 x 8 is refused, and so is a window that could not be made.
    offlineReset();
    Window* window = windowCreate("Quell Ostrin", recordingProcedure);
    DisplayDevice* device = displayCreate();
    ASSERT_TRUE(displaySetExclusive(device, window));
    EXPECT_FALSE(displaySetMode(device, 640, 480, 16));
    EXPECT_FALSE(displaySetMode(device, 800, 600, 8));
    OfflineSettings noWindow;
    noWindow.failWindowCreate = true;
    offlineReset(noWindow);
    EXPECT_EQ(windowCreate("Quell Ostrin", recordingProcedure), nullptr);
}

TEST_F(OfflineTest, CloseDestroysTheWindowThroughItsProcedure)
{
    OfflineSettings settings;
    settings.stopAfterFrames = 2;  // a key press
    offlineReset(settings);
    Window* window = windowCreate("Quell Ostrin", recordingProcedure);
    windowShow(window);
    WindowMessage message{};
    // Showing the window has queued an activation. It is fetched here but not dispatched, which is
    // why it is missing from the received list checked below.
    ASSERT_TRUE(messagePeek());
    ASSERT_TRUE(messageGet(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::activateApp);
    EXPECT_EQ(message.wParam, 1);
    EXPECT_FALSE(messagePeek());
    // The key is due after two ended frames, so the queue must still be empty after the first.
    offlineAdvanceFrame();
    EXPECT_FALSE(messagePeek()) << "the key came a frame early";
    offlineAdvanceFrame();
    ASSERT_TRUE(messagePeek());
    ASSERT_TRUE(messageGet(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::keyDown);
    messageDispatch(message);
    // Close is handled by default processing, which destroys the window at once.
    messageDispatch(WindowMessage{WindowMessageKind::close, 0, 0});
    EXPECT_EQ(received, (std::vector<WindowMessageKind>{WindowMessageKind::keyDown, WindowMessageKind::close,
                                                        WindowMessageKind::destroy}));
    EXPECT_FALSE(offlineWindowAlive());
    messageDispatch(WindowMessage{WindowMessageKind::keyDown, 0, 0});
    EXPECT_EQ(received.size(), 3u) << "a destroyed window still got a message";
    // A quit makes messageGet return false and carries the exit code in wParam.
    messagePostQuit(3);
    EXPECT_FALSE(messageGet(&message));
    EXPECT_EQ(message.wParam, 3);
}

// Two events are scripted: a 2500 ms inactive stretch at frame 1 and a message at frame 50. Only
// one frame is ever advanced, so everything after that has to come from waiting.
TEST_F(OfflineTest, WaitingMovesTheScriptOnAndNeverHangs)
{
    OfflineSettings settings;
    settings.events.push_back(OfflineEvent{1, OfflineEventKind::inactive, {}, 2500});
    settings.events.push_back(OfflineEvent{50, OfflineEventKind::message, {WindowMessageKind::setCursor, 0, 0}, 0});
    offlineReset(settings);
    // The window is not shown, so no activation is queued ahead of the scripted deactivation.
    windowCreate("Quell Ostrin", recordingProcedure);
    offlineAdvanceFrame();
    WindowMessage message{};
    ASSERT_TRUE(messageGet(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::activateApp);
    EXPECT_EQ(message.wParam, 0);
    // Inactive: the wait lasts the stretch and ends with the activation.
    messageWait();
    // One frame at the default rate puts the clock at 16 ms, and the wait adds the whole stretch:
    // 2516.
    EXPECT_EQ(clockMilliseconds(), 16u + 2500u);
    ASSERT_TRUE(messageGet(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::activateApp);
    EXPECT_EQ(message.wParam, 1);
    // With nothing due yet, a wait brings the next scripted event forward.
    messageWait();
    // The event was set for frame 50 but arrives with only one frame ended.
    ASSERT_TRUE(messageGet(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::setCursor);
    // With nothing left at all, a wait would hang: a quit ends the run instead.
    EXPECT_FALSE(messageGet(&message));
    EXPECT_EQ(message.wParam, kOfflineStallExitCode);
    EXPECT_EQ(offlineCounters.stalls, 1);
}

TEST_F(OfflineTest, MessageBoxesAreCollected)
{
    offlineReset();
    Window* window = windowCreate("Quell Ostrin", recordingProcedure);
    // The text comes before the caption. The second box passes no window, which is what ownerGiven
    // must report.
    messageBoxShow(window, "MIDAS ERROR!", "Module not found.");
    messageBoxShow(nullptr, "DirectDraw Init FAILED", "Quell Ostrin");
    ASSERT_EQ(offlineMessageBoxes.size(), 2u);
    EXPECT_EQ(offlineMessageBoxes[0].text, "MIDAS ERROR!");
    EXPECT_EQ(offlineMessageBoxes[0].caption, "Module not found.");
    EXPECT_TRUE(offlineMessageBoxes[0].ownerGiven);
    EXPECT_EQ(offlineMessageBoxes[1].caption, "Quell Ostrin");
    EXPECT_FALSE(offlineMessageBoxes[1].ownerGiven);
}

}  // namespace
