// The rendered soundtrack's measures: both players, the structure in time, levels, a hit at
// every timeline key that stands above the rows around it, the checker's limits, the spectrogram
// with the keys marked. The song is rendered once for all of them and the figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "songcheck.h"

namespace {

// Each test reads one shared result: the suite's setup loads the module's bytes, renders them with
// libopenmpt, has libxmp inspect the same bytes, and derives the onset and level-rise curves from
// the rendering. The tests then compare the two players, turn orders and rows into seconds, and
// hold levels, keys and limits to their bounds. Only the checker's test reads the module again,
// and only the spectrogram's writes a file. If the setup stops early, every test fails with the
// reason it left.
const std::string kModulePath = QUELL_RUN_DIR "/question.xm";
const std::string kSpectrogramPath = QUELL_RUN_DIR "/question.png";

class SoundtrackRender : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<uint8_t> file;
        if (!readFileBytes(kModulePath, file)) {
            failure = "cannot read " + kModulePath;
            return;
        }
        // The second player is only asked once the first has succeeded, so the message in failure
        // belongs to the step that broke. An early return leaves ready false.
        if (!renderWithOpenmpt(file, render, failure) || !inspectWithXmp(file, xmp, failure))
            return;
        // Both curves are computed from the finished rendering, so they must come after it; ready
        // is set last, once everything the tests read is filled in.
        curve = onsetCurve(render.left, render.right);
        rise = levelRiseCurve(render.left, render.right);
        ready = true;
    }
    // A fatal failure here makes googletest skip the test's body, so no test measures an empty
    // rendering.
    void SetUp() override { ASSERT_TRUE(ready) << failure; }
    static double at(int order, int row) { return rowTime(render, order, row); }

    // Static because SetUpTestSuite runs once without a fixture object, while each test gets a new
    // one. A change made by one test would be seen by those after it.
    static inline OpenmptRender render;
    static inline XmpReport xmp;
    static inline std::vector<double> curve;
    static inline std::vector<double> rise;
    static inline bool ready = false;
    static inline std::string failure;
};

TEST_F(SoundtrackRender, BothPlayersLoadItCleanlyAndAgree)
{
    std::printf("libopenmpt: %zu log messages, %d subsong(s), %zu orders, %.3f s\n", render.log.size(), render.subsongs,
                render.orderPatterns.size(), render.durationSeconds);
    std::printf("libxmp: %s, %d sequence(s), %zu orders, %.3f s, %zu bytes on stderr\n", xmp.type.c_str(),
                xmp.sequences, xmp.orderPatterns.size(), xmp.durationSeconds, xmp.stderrText.size());
    // Each message is a failure of its own, so one run lists them all.
    for (const std::string& m : render.log)
        ADD_FAILURE() << "libopenmpt: " << m;
    EXPECT_EQ(xmp.stderrText, "") << "libxmp complained";
    EXPECT_NE(xmp.type.find("XM"), std::string::npos) << xmp.type;
    EXPECT_EQ(render.subsongs, 1);
    EXPECT_EQ(xmp.sequences, 1);
    EXPECT_EQ(xmp.orderPatterns, render.orderPatterns);
    EXPECT_EQ(xmp.restartPosition, 0);
    EXPECT_EQ(xmp.channels, render.channels);
    // Relative to libopenmpt's duration: for a song of 200 s, the 1 % limit allows the players 2 s
    // of difference.
    const double difference = std::fabs(xmp.durationSeconds - render.durationSeconds) / render.durationSeconds;
    std::printf("durations differ by %.3f %%\n", 100.0 * difference);
    EXPECT_LT(difference, 0.01);
}

TEST_F(SoundtrackRender, StructureInTimeFollowsTheTimeline)
{
    const int orders = int(render.orderPatterns.size());
    // Orders are played once each, in sequence, to the last; then the song is back at order 0,
    // where the player stops and the show ends.
    std::vector<int> visited;
    // Rows in the same order collapse to one entry: orders 0, 0, 1, 1, 0 give 0, 1, 0. The
    // rendering's rows must therefore reach the first row after the wrap.
    for (const RowStart& r : render.rows)
        if (visited.empty() || visited.back() != r.order)
            visited.push_back(r.order);
    std::vector<int> expected;
    for (int o = 0; o < orders; ++o)
        expected.push_back(o);
    expected.push_back(0);
    EXPECT_EQ(visited, expected);
    EXPECT_NEAR(at(0, 0), 0.0, 1e-9);
    std::printf("order  start s  length s\n");
    for (int o = 0; o < orders; ++o) {
        // The last order has no successor to end it, so the song's duration does.
        const double start = at(o, 0), end = o + 1 < orders ? at(o + 1, 0) : render.durationSeconds;
        std::printf("%5d  %7.3f  %7.3f  (%d rows)\n", o, start, end - start,
                    render.patternRows[size_t(render.orderPatterns[size_t(o)])]);
        // Only full patterns are held to this: 7 to 8 s over 64 rows is about 109 to 125 ms a row.
        if (render.patternRows[size_t(render.orderPatterns[size_t(o)])] == 64) {
            EXPECT_GE(end - start, 7.0) << "order " << o;
            EXPECT_LE(end - start, 8.0) << "order " << o;
        }
    }
    const double breakSeconds = at(33, 0) - at(24, 48);
    std::printf("break 24:48 -> 33:0: %.3f s; song %.3f s\n", breakSeconds, render.durationSeconds);
    EXPECT_GE(breakSeconds, 1.5);
    EXPECT_LE(breakSeconds, 6.0);
    EXPECT_LE(orders, 36) << "the finale is order 33 and at most two more";
    EXPECT_GE(render.durationSeconds, 180.0);
    EXPECT_LE(render.durationSeconds, 240.0);
}

TEST_F(SoundtrackRender, LevelsStayWithinTheirBounds)
{
    const double peak = peakDbfs(render.left, render.right);
    const double lufs = integratedLufs(render.left, render.right, 0, render.left.size());
    // The last order's start. Silence is looked for only before it, so a fade to nothing at the
    // end doesn't count.
    const double finalChord = at(int(render.orderPatterns.size()) - 1, 0);
    const double silence = longestSilence(render.left, render.right, 0, size_t(finalChord * kCheckRate));
    std::printf("peak %.2f dBFS, integrated loudness %.2f LUFS, longest digital silence before the final chord (%.3f "
                "s) %.3f s\n",
                peak, lufs, finalChord, silence);
    EXPECT_LE(peak, -1.0);
    EXPECT_GE(lufs, kLeastLufs);
    EXPECT_LE(lufs, kMostLufs);
    EXPECT_LT(silence, 1.0);
}

TEST_F(SoundtrackRender, EveryKeyAfterTheFirstStandsAboveTheRowsAroundIt)
{
    const std::vector<uint16_t> keys(kTimelineKeys, kTimelineKeys + kTimelineLength);
    const std::vector<KeyOnset> table = keyOnsets(render, curve, rise, keys);
    printKeyOnsets(stdout, table);
    ASSERT_EQ(table.size(), keys.size());
    // 0:0 is the song's first sound: nothing plays before it to stand above.
    for (size_t i = 1; i < table.size(); ++i) {
        const KeyOnset& k = table[i];
        // keyOnsets gives a time of -1 to a key whose row is never played.
        EXPECT_GE(k.time, 0.0) << keyName(k.key) << " is never played";
        // A key well inside the song has 128 neighbours, 64 either side; a percentile among far
        // fewer would say little.
        EXPECT_GE(k.neighbours, 100) << keyName(k.key);
        EXPECT_GE(k.fluxPercentile, kPercentileNeeded) << "flux at " << keyName(k.key) << " in the " << k.section;
        EXPECT_GE(k.risePercentile, kPercentileNeeded) << "rise at " << keyName(k.key) << " in the " << k.section;
        // For a hit close after another, the reference is the earlier key, since that hit's tail
        // would hide the rise.
        EXPECT_GE(k.levelAfter - k.levelBefore, kLevelRiseNeededDb)
            << "level at " << keyName(k.key) << " against before " << keyName(k.referenceKey);
    }
}

TEST_F(SoundtrackRender, EveryLimitOfTheCheckerHolds)
{
    std::vector<uint8_t> file;
    ASSERT_TRUE(readFileBytes(kModulePath, file));
    const SongFigures f = measureSong(file, render, xmp);
    std::printf("%zu bytes, %.2f LUFS, peak %.2f dBFS, side/mid %.4f above 150 Hz and %.4f below, %.2f onsets a "
                "second, %d keys out of a stop\n",
                f.bytes, f.lufs, f.peakDbfs, f.sideMid, f.bassSideMid, f.onsetRate, f.drops);
    for (const SectionFigures& s : f.sections)
        std::printf("  %-10s beat clarity %.3f, %.2f onsets a second\n", s.name, s.beatClarity, s.onsetRate);
    // This failure is the loop's own string and hides the fixture's static one.
    for (const std::string& failure : limitFailures(f, render, xmp))
        ADD_FAILURE() << failure;
}

TEST_F(SoundtrackRender, SpectrogramWithTheKeysMarkedIsWrittenBesideTheModule)
{
    // Without this, a picture left by an earlier run could pass the checks below.
    std::remove(kSpectrogramPath.c_str());
    std::vector<SpectrogramMark> marks;
    // A key holds the order in its high byte and the row in its low one: 0x1830 is order 24, row
    // 48.
    for (int i = 0; i < kTimelineLength; ++i)
        marks.push_back({at(kTimelineKeys[i] >> 8, kTimelineKeys[i] & 0xFF), keyName(kTimelineKeys[i])});
    std::string error;
    ASSERT_TRUE(writeSpectrogram(render, marks, kSpectrogramPath, error)) << error;
    std::vector<uint8_t> png;
    ASSERT_TRUE(readFileBytes(kSpectrogramPath, png));
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Fatal, because the reads below need at least the first 24 bytes.
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    // Width and height in the header: the spectrum with its margins.
    auto be32 = [&](size_t at) {
        // PNG stores integers with the high byte first: 00 00 07 80 is 7 * 256 + 128 = 1920. The
        // width is at byte 16, the height at 20.
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_GT(be32(16), uint32_t(kSpectrogramWidth));
    EXPECT_GT(be32(20), uint32_t(kSpectrogramHeight));
    std::printf("spectrogram with %zu keys marked: %s (%zu bytes)\n", marks.size(), kSpectrogramPath.c_str(),
                png.size());
    // A label with letters must be refused with a reason. The separate path keeps the good picture
    // out of this attempt.
    EXPECT_FALSE(writeSpectrogram(render, {{1.0, "key one"}}, kSpectrogramPath + ".bad.png", error));
    EXPECT_NE(error.find("digits and colons"), std::string::npos) << error;
}

}  // namespace
