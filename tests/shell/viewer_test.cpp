// The viewer's controls on the offline backend: the pause holds song and picture together, the keys reach the entries, the volume.
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "platform/common/player.h"
#include "tests/shell/shell_fixture.h"

namespace {

const std::string kSong = std::string(QUELL_RUN_DIR) + "/question.xm";

struct Shown {
    int64_t frame;     // the offline frame number
    uint64_t hash;     // what was shown
    int32_t entry;     // timelineIndex
    PlayStatus heard;  // the song's position heard just after the frame
};

struct KeyAt {
    int64_t frame;  // reported once this many frames have been presented
    int32_t code;   // key code
};

// The real song with the keys given, stopped after `frames` frames; every frame shown.
std::vector<Shown> runShow(const std::vector<KeyAt>& keys, int64_t frames, bool viewer = true)
{
    std::vector<Shown> shown;
    OfflineSettings settings;
    settings.moduleFile = kSong.c_str();
    settings.stopAfterFrames = frames;
    for (const KeyAt& key : keys)
        settings.events.push_back(
            OfflineEvent{key.frame, OfflineEventKind::input, InputEvent{InputKind::key, key.code, 0}, 0});
    settings.onFlip = [&shown](int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette) {
        PlayStatus heard{};
        musicGetPlayStatus(playHandle, &heard);
        shown.push_back(Shown{frame, offlineFrameHash(pixels, pitch, palette), timelineIndex, heard});
    };
    offlineReset(settings);
    viewerMode = viewer;
    EXPECT_EQ(demoMain(), 0);
    viewerMode = false;
    return shown;
}

bool sameHeard(const Shown& a, const Shown& b)
{
    return a.heard.position == b.heard.position && a.heard.row == b.heard.row;
}

bool sameFrame(const Shown& a, const Shown& b) { return a.hash == b.hash && a.entry == b.entry && sameHeard(a, b); }

// A pause of 120 frames, a whole number of 3-frame steps of the 60 fps clock (50 ms each), so that
// the time paused is exact in milliseconds and the frames after it are the unpaused run's. While
// paused the last picture stays, and the song stays where the pause found it: the position that
// the whole run hears one frame later, since the song is heard up to the moment of the key.
TEST(Viewer, PauseHoldsSongAndPictureTogetherAndBothGoOnFromThere)
{
    const std::vector<Shown> whole = runShow({}, 400);
    const std::vector<Shown> paused = runShow({{99, kKeySpace}, {219, kKeySpace}}, 520);
    ASSERT_EQ(whole.size(), 400u);
    ASSERT_EQ(paused.size(), 520u);
    for (int64_t f = 0; f < 99; ++f)
        ASSERT_TRUE(sameFrame(paused[f], whole[f])) << "frame " << f;
    for (int64_t f = 99; f < 219; ++f)
        ASSERT_TRUE(paused[f].hash == whole[98].hash && sameHeard(paused[f], whole[99])) << "paused frame " << f;
    for (int64_t j = 0; j < 301; ++j)
        ASSERT_TRUE(sameFrame(paused[219 + j], whole[99 + j])) << "frame " << 219 + j << " after the resume";
}

// The first frame shown once the last key was read: its number and the whole run's frame it shows.
struct StepCase {
    const char* name;
    std::vector<KeyAt> keys;
    int64_t shownFrame;  // the frame number it is shown as
    int64_t wholeFrame;  // the frame of a run from the start that it is
};

// A restart at a frame that is a multiple of 3 starts the clock at a whole millisecond step, so
// the frames after it are the whole run's exactly. Entry 1 begins at frame 464, entry 2 at 668,
// entry 3 at 675.
TEST(Viewer, KeysGoToTheEntriesThroughFramesMadeAhead)
{
    const std::vector<Shown> whole = runShow({}, 700);
    const StepCase cases[] = {
        {"Right: the next entry", {{30, kKeyRight}}, 464, 464},
        {"Right twice", {{30, kKeyRight}, {480, kKeyRight}}, 668, 668},
        {"Right while paused", {{30, kKeySpace}, {60, kKeyRight}}, 464 + 30, 464},
        {"Home: the start", {{300, kKeyHome}}, 300, 0},
        {"Left from entry 1: the start", {{30, kKeyRight}, {501, kKeyLeft}}, 501, 0},
        {"Left from entry 2: entry 1", {{30, kKeyRight}, {480, kKeyRight}, {672, kKeyLeft}}, 672 + 464, 464},
    };
    for (const StepCase& c : cases) {
        const std::vector<Shown> shown = runShow(c.keys, c.shownFrame + 2);
        const int64_t lastKey = c.keys.back().frame;
        const auto after =
            std::find_if(shown.begin(), shown.end(), [lastKey](const Shown& s) { return s.frame >= lastKey; });
        ASSERT_NE(after, shown.end()) << c.name;
        EXPECT_EQ(after->frame, c.shownFrame) << c.name;
        EXPECT_EQ(after->hash, whole[c.wholeFrame].hash) << c.name;
        EXPECT_EQ(after->entry, whole[c.wholeFrame].entry) << c.name;
    }
}

TEST(Viewer, OtherKeysAndEveryKeyWithoutViewerModeEndTheShow)
{
    EXPECT_EQ(runShow({{10, kKeyEscape}}, 100).size(), 10u);
    EXPECT_EQ(runShow({{10, 'a'}}, 100).size(), 10u);
    EXPECT_EQ(runShow({{10, kKeySpace}}, 100, false).size(), 10u);
    EXPECT_EQ(runShow({{10, kKeyRight}}, 100, false).size(), 10u);
}

// The song's volume through the shell's setting: -6 dB about halves every sample, a mute silences
// them, and neither moves the song or the picture.
TEST(Viewer, VolumeScalesTheSongAndMuteSilencesIt)
{
    struct Heard {
        std::vector<uint64_t> hashes;
        double level = 0;  // sum of |sample|
        int64_t samples = 0;
    };
    const auto play = [](int32_t millibel, bool muted) {
        Heard heard;
        OfflineSettings settings;
        settings.moduleFile = kSong.c_str();
        settings.stopAfterFrames = 240;
        settings.onFlip = [&heard](int64_t, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette) {
            heard.hashes.push_back(offlineFrameHash(pixels, pitch, palette));
        };
        settings.onAudio = [&heard](const int16_t* samples, uint32_t frames) {
            for (uint32_t i = 0; i < frames * kMusicChannels; ++i)
                heard.level += std::abs(samples[i]);
            heard.samples += frames;
        };
        offlineReset(settings);
        songVolumeMillibel = millibel;
        songMuted = muted;
        EXPECT_EQ(demoMain(), 0);
        songVolumeMillibel = 0;
        songMuted = false;
        return heard;
    };
    const Heard full = play(0, false);
    const Heard lower = play(-600, false);
    const Heard muted = play(0, true);
    ASSERT_GT(full.level, 0.0);
    EXPECT_NEAR(lower.level / full.level, std::pow(10.0, -6.0 / 20.0), 0.01);
    EXPECT_EQ(muted.level, 0.0);
    EXPECT_EQ(lower.samples, full.samples);
    EXPECT_EQ(muted.samples, full.samples);
    EXPECT_EQ(lower.hashes, full.hashes);
    EXPECT_EQ(muted.hashes, full.hashes);
}

}  // namespace
