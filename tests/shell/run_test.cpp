// Whole runs of demoMain on the offline backend: the two ways out, the display failures, and the
// music start with good, missing and bad modules.
#include <algorithm>

#include "tests/shell/shell_fixture.h"

namespace {

using Call = OfflineCall;

// The trace from the last occurrence of `from` on (empty when it never occurred).
std::vector<Call> traceFrom(Call from)
{
    const auto last = std::find(offlineTrace.rbegin(), offlineTrace.rend(), from);
    if (last == offlineTrace.rend())
        return {};
    return std::vector<Call>(last.base() - 1, offlineTrace.end());
}

bool traced(Call call) { return std::find(offlineTrace.begin(), offlineTrace.end(), call) != offlineTrace.end(); }

void expectNothingLeft()
{
    EXPECT_FALSE(offlineDisplayAlive());
    EXPECT_FALSE(offlineChainAlive());
    EXPECT_EQ(offlinePalettesAlive(), 0);
}

const std::pair<std::string, std::string> kNotFound{"MIDAS ERROR!", "Module not found."};
const std::pair<std::string, std::string> kNoPlay{"MIDAS ERROR!", "Playing problem"};
const std::pair<std::string, std::string> kNoInit{"MIDAS ERROR!", "INIT NOT OK!"};

// A key press: close, destroy (display released, quit posted), then the shut-down; no frame after it.
TEST(DemoRun, KeyPressEndsTheShowCleanly)
{
    const std::string module = writeFixtureModule("key.xm");
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.stopAfterFrames = 5;
    startRun(settings);
    EXPECT_EQ(demoMain(), 0);
    EXPECT_EQ(offlineCounters.framesShown, 5);
    EXPECT_EQ(offlineCounters.locks, 5);
    const std::vector<Call> expected = {Call::windowDestroy,   Call::surfaceRelease,  Call::paletteRelease,
                                        Call::displayRelease,  Call::messagePostQuit, Call::musicStopModule,
                                        Call::musicFreeModule, Call::musicClose,      Call::messagePostQuit};
    EXPECT_EQ(traceFrom(Call::windowDestroy), expected);
    EXPECT_FALSE(offlineWindowAlive());
    EXPECT_TRUE(offlineMessageBoxes.empty());
    expectNothingLeft();
}

// The exit code of the quit way is the quit message's own.
TEST(DemoRun, QuitMessageGivesTheExitCode)
{
    OfflineSettings settings;
    settings.moduleFile = "/nonexistent/question.xm";
    settings.events.push_back(OfflineEvent{2, OfflineEventKind::quit, WindowMessage{WindowMessageKind::quit, 7, 0}, 0});
    startRun(settings);
    EXPECT_EQ(demoMain(), 7);
    EXPECT_EQ(offlineCounters.framesShown, 2);
    const std::vector<Call> expected = {Call::musicStopModule, Call::musicFreeModule, Call::musicClose,
                                        Call::surfaceRelease,  Call::paletteRelease,  Call::displayRelease,
                                        Call::messagePostQuit};
    EXPECT_EQ(traceFrom(Call::musicStopModule), expected);
    expectNothingLeft();
}

// A held key sends several key presses; the first one ends the show and the rest change nothing.
TEST(DemoRun, HeldKeyEndsTheShowOnce)
{
    OfflineSettings settings;
    settings.moduleFile = "/nonexistent/question.xm";
    for (int i = 0; i < 4; ++i)
        settings.events.push_back(
            OfflineEvent{3, OfflineEventKind::message, WindowMessage{WindowMessageKind::keyDown, 65, 0}, 0});
    startRun(settings);
    EXPECT_EQ(demoMain(), 0);
    EXPECT_EQ(offlineCounters.framesShown, 3);
    EXPECT_EQ(std::count(offlineTrace.begin(), offlineTrace.end(), Call::windowDestroy), 1);
    expectNothingLeft();
}

// The end rule: the song back at position 0 after the opening entries; that frame is still shown.
TEST(DemoRun, SongWrapEndsTheShow)
{
    const std::string module = writeFixtureModule("wrap.xm");
    std::vector<int32_t> indexAtFlip;
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.songScript = [](int64_t frame, PlayStatus* status) {
        *status = PlayStatus{frame < 10 ? 3u : 0u, 0, 0, 0};
    };
    settings.onFlip = [&](int64_t, const uint8_t*, int32_t, const HardwareColour*) {
        indexAtFlip.push_back(timelineIndex);
    };
    startRun(settings);
    EXPECT_EQ(demoMain(), 0);
    const std::vector<int32_t> expectedIndex = {1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 0};
    EXPECT_EQ(indexAtFlip, expectedIndex);
    const std::vector<Call> expected = {Call::musicStopModule, Call::musicFreeModule, Call::musicClose,
                                        Call::surfaceRelease,  Call::paletteRelease,  Call::displayRelease,
                                        Call::messagePostQuit};
    EXPECT_EQ(traceFrom(Call::musicStopModule), expected);
    expectNothingLeft();
}

TEST(DemoRun, DisplayFailureIsReportedAndEndsWithOne)
{
    struct Case {
        OfflineSetupFailure failure;
        const char* name;
        std::vector<Call> tail;  // the trace from the failing call on
    };
    const std::vector<Call> report = {Call::messageBoxShow, Call::windowDestroy, Call::messagePostQuit};
    auto with = [&](std::vector<Call> head) {
        head.insert(head.end(), report.begin(), report.end());
        return head;
    };
    const Case cases[] = {
        {OfflineSetupFailure::create, "create", with({Call::displayCreate})},
        {OfflineSetupFailure::exclusive, "exclusive", with({Call::displaySetExclusive, Call::displayRelease})},
        {OfflineSetupFailure::mode, "mode", with({Call::displaySetMode, Call::displayRelease})},
        {OfflineSetupFailure::chain, "chain", with({Call::surfaceCreatePrimary, Call::displayRelease})},
        {OfflineSetupFailure::back, "back", with({Call::surfaceGetBack, Call::surfaceRelease, Call::displayRelease})},
    };
    const Call failing[] = {Call::displayCreate, Call::displaySetExclusive, Call::displaySetMode,
                            Call::surfaceCreatePrimary, Call::surfaceGetBack};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        OfflineSettings settings;
        settings.failSetup = c.failure;
        startRun(settings);
        EXPECT_EQ(demoMain(), 1) << c.name;
        const std::vector<std::pair<std::string, std::string>> boxes = {{"DirectDraw Init FAILED", "Quell Ostrin"}};
        EXPECT_EQ(collectedBoxes(), boxes) << c.name;
        ASSERT_EQ(offlineMessageBoxes.size(), 1u);
        EXPECT_TRUE(offlineMessageBoxes[0].ownerGiven) << c.name;
        EXPECT_EQ(traceFrom(failing[i]), c.tail) << c.name;
        EXPECT_FALSE(offlineWindowAlive()) << c.name;
        EXPECT_FALSE(traced(Call::musicStartup)) << c.name;
        EXPECT_EQ(offlineCounters.locks, 0) << c.name;
        expectNothingLeft();
    }
}

TEST(DemoRun, WindowFailureEndsWithOneAndNoBox)
{
    OfflineSettings settings;
    settings.failWindowCreate = true;
    startRun(settings);
    EXPECT_EQ(demoMain(), 1);
    EXPECT_TRUE(offlineMessageBoxes.empty());
    EXPECT_EQ(offlineTrace, std::vector<Call>{Call::windowCreate});
}

// Bad soundtracks: the boxes in order, then the show runs its frames without music until the key.
TEST(DemoRun, BadModulesGiveTheBoxesAndTheShowGoesOn)
{
    std::vector<uint8_t> random(4096);
    uint32_t state = 12345;
    for (uint8_t& byte : random) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    std::vector<uint8_t> headerOnly = testmodule::buildXm(testmodule::distinctRowsSong(2));
    headerOnly.resize(48);  // the signature and the name, nothing of the song
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;  // null: no file at all
    };
    const std::vector<uint8_t> empty;
    const Case cases[] = {{"missing", nullptr}, {"empty", &empty}, {"random", &random}, {"header only", &headerOnly}};
    for (const Case& c : cases) {
        const std::string path = fixturePath(std::string("bad_") + std::to_string(&c - cases) + ".xm");
        if (c.bytes != nullptr) {
            ASSERT_TRUE(testmodule::writeFile(path, *c.bytes));
        }
        OfflineSettings settings;
        settings.moduleFile = path.c_str();
        settings.stopAfterFrames = 4;
        startRun(settings);
        EXPECT_EQ(demoMain(), 0) << c.name;
        const std::vector<std::pair<std::string, std::string>> boxes = {kNotFound, kNoPlay};
        EXPECT_EQ(collectedBoxes(), boxes) << c.name;
        EXPECT_EQ(offlineCounters.framesShown, 4) << c.name;
        // The status is still asked for every frame, with the 0 handle, and the show stays at its start.
        EXPECT_EQ(offlineCounters.statusReads, 4) << c.name;
        EXPECT_EQ(timelineIndex, 0) << c.name;
        EXPECT_EQ(playHandle, 0u) << c.name;
    }
}

// A module libopenmpt still loads although damaged (its sample data cut short) plays; so does a
// good one on a machine without an audio device, after the box that says so.
TEST(DemoRun, DamagedModuleAndSilentMachineStillPlay)
{
    std::vector<uint8_t> damaged = testmodule::buildXm(testmodule::distinctRowsSong(4));
    damaged.resize(damaged.size() - 100);
    const std::string damagedPath = fixturePath("damaged.xm");
    ASSERT_TRUE(testmodule::writeFile(damagedPath, damaged));
    const std::string goodPath = writeFixtureModule("good.xm");
    struct Case {
        const char* name;
        const std::string* path;
        bool noAudioDevice;
        std::vector<std::pair<std::string, std::string>> boxes;
    };
    const Case cases[] = {{"damaged", &damagedPath, false, {}}, {"no audio device", &goodPath, true, {kNoInit}}};
    for (const Case& c : cases) {
        OfflineSettings settings;
        settings.moduleFile = c.path->c_str();
        settings.noAudioDevice = c.noAudioDevice;
        settings.stopAfterFrames = 90;  // 1.5 s: a dozen rows at speed 6, 125 bpm
        startRun(settings);
        EXPECT_EQ(demoMain(), 0) << c.name;
        EXPECT_EQ(collectedBoxes(), c.boxes) << c.name;
        EXPECT_GE(songRow, 10) << c.name;
        EXPECT_EQ(offlineCounters.framesShown, 90) << c.name;
    }
}

}  // namespace
