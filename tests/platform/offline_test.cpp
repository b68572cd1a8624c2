// Tests of the offline backend: virtual clock, presents and their injected faults, open failures, scripted events, boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/offline/offline.h"
#include "platform/window.h"

namespace {

// Both buffers have static storage and are never written here, so they start as all zeros: a blank
// picture, and a palette whose entries have red 0, which the flip test relies on. The size is 480
// rows of 640 bytes, so the pitch passed with it must be 640.
uint8_t frame[640 * 480];     // what the tests present
HardwareColour palette[256];  // and through what

// The window comes first because displayOpen() fails without one. The ASSERT macros need a void
// function and leave only this helper when they fail: the test is marked as failed, but its caller
// runs on.
void openWindowAndDisplay()
{
    ASSERT_TRUE(windowOpen("Quell Ostrin"));
    ASSERT_TRUE(displayOpen());
}

// The backend's settings and counters are global. Resetting after each test keeps faults, events
// and callbacks that capture a test's locals from reaching the next one.
class OfflineTest : public ::testing::Test {
protected:
    void TearDown() override { offlineReset(); }
};

// The expected times are clockStart + frame * 1000 / fps, rounded down from the whole product
// rather than added up from rounded steps. At 60 fps frame 3 reads 50, where three steps of 16
// would give 48.
TEST_F(OfflineTest, ClockStepsOncePerPresentedFrame)
{
    struct Case {
        int fps;
        uint32_t clockStart;
        std::vector<uint32_t> ticks;  // clock read while drawing frames 0, 1, 2, ...
    };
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
        // The first present passes, the next two answer stillDrawing, and later ones pass again,
        // so the retry loop below is sure to end.
        settings.presentFault = OfflineFault{1, 2, DisplayResult::stillDrawing};
        offlineReset(settings);
        openWindowAndDisplay();
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_EQ(clockMilliseconds(), c.ticks[i]) << "frame " << i;
            // A present that is still drawing leaves time where it is.
            DisplayResult result;
            while ((result = displayPresent(frame, 640, palette)) == DisplayResult::stillDrawing)
                EXPECT_EQ(clockMilliseconds(), c.ticks[i]);
            ASSERT_EQ(result, DisplayResult::ok);
        }
        EXPECT_EQ(offlineFrame, static_cast<int64_t>(c.ticks.size()));
        // The counter includes the two refused calls: nine frames take eleven presents, while
        // offlineFrame advances only nine times.
        EXPECT_EQ(offlineCounters.presents, static_cast<int64_t>(c.ticks.size()) + 2);
    }
}

// The pointers are compared, not the bytes, so the flip callback must receive the caller's own
// buffer and pitch. The palette entry is read inside the callback, so no colour pointer is kept
// after it returns.
TEST_F(OfflineTest, PresentHandsTheFrameOn)
{
    struct Shown {
        int64_t frame;
        const uint8_t* pixels;
        int32_t pitch;
        uint8_t entry1Red;
    };
    std::vector<Shown> shown;
    OfflineSettings settings;
    settings.onFlip = [&](int64_t number, const uint8_t* pixels, int32_t pitch, const HardwareColour* colours) {
        shown.push_back(Shown{number, pixels, pitch, colours[1].red});
    };
    offlineReset(settings);
    openWindowAndDisplay();
    std::vector<uint8_t> wide(704 * 480);
    HardwareColour red[256] = {};
    red[1] = HardwareColour{252, 0, 0, 0};
    ASSERT_EQ(displayPresent(frame, 640, palette), DisplayResult::ok);
    ASSERT_EQ(displayPresent(wide.data(), 704, red), DisplayResult::ok);
    // Stops here if a flip is missing, since the lines below index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].frame, 0);
    EXPECT_EQ(shown[0].pixels, frame);
    EXPECT_EQ(shown[0].pitch, 640);
    EXPECT_EQ(shown[0].entry1Red, 0);
    EXPECT_EQ(shown[1].frame, 1);
    EXPECT_EQ(shown[1].pixels, wide.data());
    EXPECT_EQ(shown[1].pitch, 704);
    EXPECT_EQ(shown[1].entry1Red, 252);
}

// Frames and shown pictures are counted apart: a failed or lost present still ends its frame, a
// stillDrawing one does not. In "PlPlRoPo" three presents end three frames, but only the last one
// is shown.
TEST_F(OfflineTest, InjectedFaultsAnswerPresentsAndRestores)
{
    // A script of calls: P present, R restore, each followed by the answer expected: o ok,
    // l surfaceLost, s stillDrawing, f failed.
    struct Case {
        const char* name;
        OfflineFault present, restore;
        const char* script;
        int64_t frames;  // frames ended by the script
        int64_t shown;   // frames shown
    };
    const OfflineFault none;
    const Case cases[] = {
        {"still drawing three times", {0, 3, DisplayResult::stillDrawing}, none, "PsPsPsPo", 1, 1},
        {"fails once", {1, 1, DisplayResult::failed}, none, "PoPfPo", 3, 2},
        {"lost until restored", {0, 1, DisplayResult::surfaceLost}, none, "PlPlRoPo", 3, 1},
        {"restore fails once", {0, 1, DisplayResult::surfaceLost}, {0, 1}, "PlRfPlRoPo", 3, 1},
        {"restore with nothing lost", none, none, "RoPo", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineSettings settings;
        settings.presentFault = c.present;
        settings.restoreFault = c.restore;
        offlineReset(settings);
        openWindowAndDisplay();
        const std::string script = c.script;
        for (size_t i = 0; i + 1 < script.size(); i += 2) {
            const DisplayResult result = script[i] == 'P' ? displayPresent(frame, 640, palette) : displayRestore();
            // Indexed by the enum's value, so the letters must follow the order of DisplayResult:
            // ok, surfaceLost, stillDrawing, failed.
            const char answers[] = {'o', 'l', 's', 'f'};
            EXPECT_EQ(answers[static_cast<int>(result)], script[i + 1]) << "call " << i / 2 << " of " << script;
        }
        EXPECT_EQ(offlineFrame, c.frames);
        EXPECT_EQ(offlineCounters.framesShown, c.shown);
        EXPECT_FALSE(offlineOutputLost());
    }
}

TEST_F(OfflineTest, OpenFailures)
{
    struct Case {
        const char* name;
        bool failWindow, failDisplay, openWindowFirst;
        bool windowOpened, displayOpened;
    };
    const Case cases[] = {
        {"both open", false, false, true, true, true},
        {"window fails", true, false, true, false, false},
        {"display fails", false, true, true, true, false},
        {"display without a window", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        OfflineSettings settings;
        settings.failWindowOpen = c.failWindow;
        settings.failDisplayOpen = c.failDisplay;
        offlineReset(settings);
        // The && skips windowOpen() when the row asks for no window, so the last row reaches
        // displayOpen() with nothing open.
        EXPECT_EQ(c.openWindowFirst && windowOpen("Quell Ostrin"), c.windowOpened) << c.name;
        EXPECT_EQ(displayOpen(), c.displayOpened) << c.name;
        EXPECT_EQ(offlineDisplayOpen(), c.displayOpened) << c.name;
        if (c.windowOpened) {
            EXPECT_FALSE(windowOpen("Quell Ostrin")) << c.name << ": one window at a time";
        }
        // Runs for every row, including those where nothing opened, so closing must cope with
        // that. The display goes before the window it depends on.
        displayClose();
        windowClose();
        EXPECT_FALSE(offlineWindowOpen()) << c.name;
        EXPECT_EQ(displayPresent(frame, 640, palette), DisplayResult::failed) << c.name;
    }
}

// One present brings the frame to 1, where the inactive event is due. The waits then deliver the
// activation, the key set for frame 3, the close set for frame 50 and finally the quit, all
// without another present.
TEST_F(OfflineTest, EventsComeAtTheirFrameAndWaitingNeverHangs)
{
    OfflineSettings settings;
    settings.stopAfterFrames = 3;  // a key
    settings.events.push_back(OfflineEvent{1, OfflineEventKind::inactive, {}, 2500});
    settings.events.push_back(OfflineEvent{50, OfflineEventKind::input, {InputKind::close, 0, 0}, 0});
    offlineReset(settings);
    openWindowAndDisplay();
    InputEvent event{};
    EXPECT_FALSE(inputPoll(&event));
    displayPresent(frame, 640, palette);
    ASSERT_TRUE(inputPoll(&event));
    EXPECT_EQ(event.kind, InputKind::activate);
    EXPECT_EQ(event.code, 0);
    EXPECT_FALSE(inputPoll(&event));
    // Inactive: the wait lasts the stretch and ends with the activation.
    inputWait();
    // One frame at the default rate gives 16 ms, and the wait adds the event's 2500.
    EXPECT_EQ(clockMilliseconds(), 16u + 2500u);
    ASSERT_TRUE(inputPoll(&event));
    EXPECT_EQ(event.kind, InputKind::activate);
    EXPECT_EQ(event.code, 1);
    // With nothing due yet, a wait brings the next scripted event forward: the stop's key.
    inputWait();
    ASSERT_TRUE(inputPoll(&event));
    EXPECT_EQ(event.kind, InputKind::key);
    // Bringing an event forward does not advance the frame count.
    EXPECT_EQ(offlineFrame, 1);
    inputWait();
    ASSERT_TRUE(inputPoll(&event));
    EXPECT_EQ(event.kind, InputKind::close);
    // With nothing left at all, a wait would hang: a quit ends the run instead.
    inputWait();
    ASSERT_TRUE(inputPoll(&event));
    EXPECT_EQ(event.kind, InputKind::quit);
    EXPECT_EQ(event.code, kOfflineStallExitCode);
    // Four waits have run, but only the last, with no event left, counts as a stall.
    EXPECT_EQ(offlineCounters.stalls, 1);
}

// The first box is shown before a window exists and the second after, so only the second has an
// owner. The text is the first argument and the caption the second.
TEST_F(OfflineTest, MessageBoxesAreCollectedWithTheirOwner)
{
    offlineReset();
    messageBoxShow("DirectDraw Init FAILED", "Quell Ostrin");
    ASSERT_TRUE(windowOpen("Quell Ostrin"));
    messageBoxShow("MIDAS ERROR!", "Module not found.");
    ASSERT_EQ(offlineMessageBoxes.size(), 2u);
    EXPECT_EQ(offlineMessageBoxes[0].caption, "Quell Ostrin");
    EXPECT_FALSE(offlineMessageBoxes[0].ownedByWindow);
    EXPECT_EQ(offlineMessageBoxes[1].text, "MIDAS ERROR!");
    EXPECT_EQ(offlineMessageBoxes[1].caption, "Module not found.");
    EXPECT_TRUE(offlineMessageBoxes[1].ownedByWindow);
}

}  // namespace
