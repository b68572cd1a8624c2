// Whole runs of demoMain on the offline backend: the ways out, the set-up failures, and the music
// start with good, missing and bad modules; each judged by what is shown, heard and returned.
#include "platform/common/player.h"
#include "tests/shell/shell_fixture.h"

namespace {

// What a run leaves behind when it has ended, whichever way: nothing shown, nothing heard.
void expectNothingLeft(const char* name = "")
{
    EXPECT_FALSE(offlineWindowOpen()) << name;
    EXPECT_FALSE(offlineDisplayOpen()) << name;
    EXPECT_FALSE(offlineAudioOpen()) << name;
    EXPECT_EQ(offlineModulesLoaded(), 0) << name;
    EXPECT_FALSE(playerActive()) << name;
}

const std::pair<std::string, std::string> kNotFound{"MIDAS ERROR!", "Module not found."};
const std::pair<std::string, std::string> kNoPlay{"MIDAS ERROR!", "Playing problem"};
const std::pair<std::string, std::string> kNoInit{"MIDAS ERROR!", "INIT NOT OK!"};

// The ways out of a show that plays: a key, the close button, the system's quit with its exit code,
// the song's wrap (the frame at which the song is back at position 0 is still shown).
TEST(DemoRun, EveryWayOutEndsTheShowCleanly)
{
    const std::string module = writeFixtureModule("ways.xm");
    struct Case {
        const char* name;
        OfflineStopKind stop;
        std::vector<OfflineEvent> events;
        bool wrap;      // the song script returns to position 0 at frame 10
        int exitCode;   // demoMain's
        int64_t shown;  // frames shown
    };
    const Case cases[] = {
        {"key", OfflineStopKind::keyPress, {}, false, 0, 5},
        {"system quit", OfflineStopKind::quit, {}, false, 0, 5},
        {"quit with its code",
         OfflineStopKind::keyPress,
         {{2, OfflineEventKind::input, {InputKind::quit, 7, 0}, 0}},
         false,
         7,
         2},
        {"close button",
         OfflineStopKind::keyPress,
         {{3, OfflineEventKind::input, {InputKind::close, 0, 0}, 0}},
         false,
         0,
         3},
        {"song wrap", OfflineStopKind::keyPress, {}, true, 0, 11},
    };
    for (const Case& c : cases) {
        OfflineSettings settings;
        settings.moduleFile = module.c_str();
        settings.stopAfterFrames = c.wrap ? -1 : 5;
        settings.stopKind = c.stop;
        settings.events = c.events;
        if (c.wrap)
            settings.songScript = [](int64_t frame, PlayStatus* status) {
                *status = PlayStatus{frame < 10 ? 3u : 0u, 0, 0};
            };
        startRun(settings);
        EXPECT_EQ(demoMain(), c.exitCode) << c.name;
        EXPECT_EQ(offlineCounters.framesShown, c.shown) << c.name;
        EXPECT_GT(offlineCounters.audioFrames, 0) << c.name;
        EXPECT_TRUE(offlineMessageBoxes.empty()) << c.name;
        expectNothingLeft(c.name);
    }
}

// A held key sends several key presses; the first one ends the show and the rest change nothing.
TEST(DemoRun, HeldKeyEndsTheShowOnce)
{
    OfflineSettings settings;
    settings.moduleFile = "/nonexistent/question.xm";
    for (int i = 0; i < 4; ++i)
        settings.events.push_back(OfflineEvent{3, OfflineEventKind::input, InputEvent{InputKind::key, 'a', 0}, 0});
    startRun(settings);
    EXPECT_EQ(demoMain(), 0);
    EXPECT_EQ(offlineCounters.framesShown, 3);
    expectNothingLeft();
}

// The window opens but the display does not: the box, owned by the window, and exit code 1; the
// show never starts. Without a window there is nothing to own a box, and none is shown.
TEST(DemoRun, SetUpFailuresEndWithOne)
{
    struct Case {
        const char* name;
        bool failWindow, failDisplay;
        std::vector<std::pair<std::string, std::string>> boxes;
    };
    const Case cases[] = {{"display", false, true, {{"DirectDraw Init FAILED", "Quell Ostrin"}}},
                          {"window", true, false, {}}};
    for (const Case& c : cases) {
        OfflineSettings settings;
        settings.failWindowOpen = c.failWindow;
        settings.failDisplayOpen = c.failDisplay;
        startRun(settings);
        EXPECT_EQ(demoMain(), 1) << c.name;
        EXPECT_EQ(collectedBoxes(), c.boxes) << c.name;
        for (const OfflineMessageBox& box : offlineMessageBoxes)
            EXPECT_TRUE(box.ownedByWindow) << c.name;
        EXPECT_EQ(offlineCounters.polls, 0) << c.name;
        EXPECT_EQ(offlineCounters.presents, 0) << c.name;
        expectNothingLeft(c.name);
    }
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
        EXPECT_EQ(offlineCounters.audioFrames, 0) << c.name;  // nothing heard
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
        EXPECT_GT(offlineCounters.audioFrames, 0) << c.name;
    }
}

}  // namespace
