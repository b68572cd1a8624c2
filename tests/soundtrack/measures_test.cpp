// The soundtrack's measures on signals whose answers are known: loudness, peak, silence, levels, onsets,
// the beat's clarity, the onset rate and the width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "songcheck.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends `seconds` of a sine of peak `dbfs` at `hz` (silence for dbfs below -200).
void addTone(std::vector<float>& x, double seconds, double hz, double dbfs)
{
    const double amp = dbfs < -200 ? 0.0 : std::pow(10.0, dbfs / 20.0);
    const size_t start = x.size(), n = size_t(seconds * kCheckRate);
    for (size_t i = 0; i < n; ++i)
        x.push_back(float(amp * std::sin(2.0 * kPi * hz * double(start + i) / kCheckRate)));
}

double lufsOf(const std::vector<float>& l, const std::vector<float>& r) { return integratedLufs(l, r, 0, l.size()); }

TEST(Loudness, ReferenceTonesMeasureAsBs1770Says)
{
    // A 1 kHz sine at -23 dBFS in both channels is -23 LUFS (the EBU reference case);
    // in one channel only it is 3 dB less.
    const struct {
        double leftDb, rightDb, lufs;
    } cases[] = {
        {-23.0, -23.0, -23.0},
        {-33.0, -33.0, -33.0},
        {-20.0, -20.0, -20.0},
        {-23.0, -300.0, -26.01},
    };
    for (const auto& c : cases) {
        std::vector<float> l, r;
        addTone(l, 20.0, 1000.0, c.leftDb);
        addTone(r, 20.0, 1000.0, c.rightDb);
        EXPECT_NEAR(lufsOf(l, r), c.lufs, 0.1) << c.leftDb << " / " << c.rightDb;
    }
}

TEST(Loudness, GatesLeaveOutQuietAndSilentStretches)
{
    // 10 s at -20 dBFS and 10 s at -50: the relative gate (-10 LU) drops the quiet half,
    // which an ungated mean would count (about -23 LUFS).
    std::vector<float> l;
    addTone(l, 10.0, 1000.0, -20.0);
    addTone(l, 10.0, 1000.0, -50.0);
    EXPECT_NEAR(lufsOf(l, l), -20.0, 0.1);
    // Below the absolute gate (-70 LUFS) nothing counts; silence and too short a signal are -inf.
    std::vector<float> faint, silent(size_t(5 * kCheckRate), 0.0f), brief;
    addTone(faint, 5.0, 1000.0, -75.0);
    addTone(brief, 0.3, 1000.0, -10.0);
    for (const std::vector<float>* x : {&faint, &silent, &brief})
        EXPECT_TRUE(std::isinf(lufsOf(*x, *x)));
}

TEST(Levels, PeakAndSilenceRuns)
{
    std::vector<float> l(size_t(3 * kCheckRate), 0.0f), r = l;
    l[100] = 0.5f;
    r[200] = -0.891f;
    EXPECT_NEAR(peakDbfs(l, r), 20.0 * std::log10(0.891), 1e-4);
    // Silence runs: from frame 201 to 3 s in the mix above; a value under one 16-bit step is
    // silent, one at a step splits the run.
    EXPECT_NEAR(longestSilence(l, r, 0, l.size()), (l.size() - 201) / double(kCheckRate), 1e-9);
    l[size_t(1.5 * kCheckRate)] = 0.9f / 32768.0f;
    EXPECT_NEAR(longestSilence(l, r, 0, l.size()), (l.size() - 201) / double(kCheckRate), 1e-9);
    l[size_t(1.5 * kCheckRate)] = 1.0f / 32768.0f;
    EXPECT_NEAR(longestSilence(l, r, 0, l.size()), (l.size() - size_t(1.5 * kCheckRate) - 1) / double(kCheckRate),
                1e-9);
    EXPECT_NEAR(longestSilence(l, r, 0, size_t(1.5 * kCheckRate)),
                (size_t(1.5 * kCheckRate) - 201) / double(kCheckRate), 1e-9);
    EXPECT_EQ(longestSilence(l, r, 0, 0), 0.0);
}

TEST(Onsets, RiseWhereSoundsBeginAndNotWhereTheyHold)
{
    // A tone from the very start, a held stretch, a burst of noise at 1 s over it.
    std::vector<float> x;
    addTone(x, 2.0, 440.0, -12.0);
    uint32_t state = 12345;
    for (size_t i = size_t(1.0 * kCheckRate); i < size_t(1.05 * kCheckRate); ++i) {
        state = state * 1664525u + 1013904223u;
        x[i] += float(0.3 * (double(state) / 4294967296.0 - 0.5));
    }
    const std::vector<double> curve = onsetCurve(x, x);
    const double atStart = onsetAt(curve, 0.0), held = onsetAt(curve, 0.5), burst = onsetAt(curve, 1.0);
    EXPECT_GT(atStart, 10.0 * held) << "the first sound of a song counts as an onset";
    EXPECT_GT(burst, 10.0 * held);
    EXPECT_EQ(onsetAt(curve, 3.0), 0.0) << "past the end there is nothing";
    // The span is kOnsetSpanSeconds: a burst 150 ms after a row's start is not that row's onset.
    EXPECT_LT(onsetAt(curve, 0.85), 2.0 * held);
}

TEST(Levels, LevelAndItsRiseInDecibels)
{
    // 0 dB is a full-scale square; a sine of peak -6 dBFS has a mean square 3 dB under its peak.
    std::vector<float> square(size_t(kCheckRate), 1.0f), x;
    for (size_t i = 1; i < square.size(); i += 2)
        square[i] = -1.0f;
    EXPECT_NEAR(levelDb(square, square, 0.0, 1.0), 0.0, 1e-9);
    addTone(x, 1.0, 1000.0, -30.0);
    addTone(x, 1.0, 1000.0, -10.0);
    EXPECT_NEAR(levelDb(x, x, 1.2, 1.5), -13.01, 0.01);
    // Outside the rendering is silence, which stands at the floor.
    EXPECT_EQ(levelDb(x, x, -1.0, 0.0), kLevelFloorDb);
    EXPECT_NEAR(levelDb(x, x, 1.9, 2.1), -13.01 - 3.01, 0.05) << "half of the span is past the end";
    const std::vector<double> rise = levelRiseCurve(x, x);
    EXPECT_NEAR(levelRiseAt(rise, 1.0), 20.0, 0.05) << "the step at 1 s";
    EXPECT_NEAR(levelRiseAt(rise, 0.5), 0.0, 0.05) << "a held tone";
    EXPECT_GT(levelRiseAt(rise, 0.0), 50.0) << "the first sound rises from the floor";
    // The span is kOnsetSpanSeconds after the row's start: the step is not the rise of a row 150 ms before it.
    EXPECT_LT(levelRiseAt(rise, 0.85), 0.1);
}

TEST(Onsets, PercentileRankCountsTiesHalf)
{
    const struct {
        double value;
        std::vector<double> others;
        double rank;
    } cases[] = {
        {5.0, {1, 2, 3, 4}, 100.0}, {0.0, {1, 2, 3, 4}, 0.0}, {3.0, {1, 2, 3, 4, 5}, 50.0},
        {5.0, {5, 5}, 50.0},        {1.0, {}, 100.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(percentileRank(c.value, c.others), c.rank) << c.value;
}

// A song of 40 s: rows of 125 ms, a click and a tone on every fourth row, and real hits after
// a row of silence at two keys; one key sits on an ordinary beat.
OpenmptRender beatRender()
{
    OpenmptRender r;
    r.durationSeconds = 40.0;
    r.left.assign(size_t(40 * kCheckRate), 0.0f);
    for (int i = 0; i < 320; ++i)
        r.rows.push_back({i / 64, i % 64, i * 0.125});
    uint32_t state = 99;
    auto hit = [&](double at, double amp, double decay) {
        for (size_t i = size_t(at * kCheckRate); i < size_t((at + 0.4) * kCheckRate); ++i) {
            state = state * 1664525u + 1013904223u;
            const double t = double(i) / kCheckRate - at;
            r.left[i] += float(amp * (double(state) / 4294967296.0 - 0.5) * std::exp(-t / decay));
        }
    };
    for (size_t i = 0; i < r.left.size(); ++i)
        r.left[i] = float(0.05 * std::sin(2.0 * kPi * 220.0 * double(i) / kCheckRate));
    for (int row = 0; row < 320; row += 4)
        if (row != 128 && row != 130)
            hit(row * 0.125, 0.3, 0.05);
    // 2:0 (row 128) follows a row of silence; 2:2 comes two rows later, over 2:0's tail.
    std::fill(r.left.begin() + long(127 * 0.125 * kCheckRate), r.left.begin() + long(128 * 0.125 * kCheckRate), 0.0f);
    hit(128 * 0.125, 0.9, 0.08);
    hit(130 * 0.125, 0.9, 0.03);
    r.right = r.left;
    return r;
}

TEST(Onsets, KeysAreRankedAmongTheRowsAroundThem)
{
    const OpenmptRender r = beatRender();
    const std::vector<double> flux = onsetCurve(r.left, r.right), rise = levelRiseCurve(r.left, r.right);
    const std::vector<KeyOnset> keys = keyOnsets(r, flux, rise, {0x0200, 0x0202, 0x0300, 0x0406, 0x0500});
    ASSERT_EQ(keys.size(), 5u);
    const KeyOnset &hit = keys[0], &chained = keys[1], &beat = keys[2], &offBeat = keys[3], &missing = keys[4];
    EXPECT_EQ(hit.neighbours, 128) << "64 rows either side";
    EXPECT_GE(hit.fluxPercentile, 99.0);
    EXPECT_GE(hit.risePercentile, 99.0);
    EXPECT_GT(hit.levelAfter - hit.levelBefore, 40.0) << "after a row of silence";
    EXPECT_TRUE(hit.passes());
    // Two rows after the hit, the level before it is the reference.
    EXPECT_EQ(chained.referenceKey, 0x0200);
    EXPECT_EQ(chained.levelBefore, hit.levelBefore);
    // A beat like every other is in the middle of the ranks; a row between beats ranks low.
    EXPECT_LT(beat.fluxPercentile, 90.0);
    EXPECT_LT(beat.risePercentile, 90.0);
    EXPECT_EQ(beat.referenceKey, 0x0300);
    EXPECT_FALSE(beat.passes());
    // Only the hit after the row of silence comes out of a stop.
    EXPECT_TRUE(hit.drop()) << hit.dropDb;
    EXPECT_FALSE(chained.drop()) << chained.dropDb;
    EXPECT_FALSE(beat.drop()) << beat.dropDb;
    EXPECT_LT(offBeat.risePercentile, 76.0) << "under every beat, a quarter of the rows";
    EXPECT_LT(offBeat.levelAfter - offBeat.levelBefore, 3.0);
    EXPECT_FALSE(offBeat.passes());
    EXPECT_EQ(missing.time, -1.0) << "order 5 is never played";
    EXPECT_FALSE(missing.passes());
}

// Clicks of decaying noise at the given times, over `seconds` of silence, in both channels.
std::vector<float> clicks(double seconds, const std::vector<double>& times)
{
    std::vector<float> x(size_t(seconds * kCheckRate), 0.0f);
    uint32_t state = 7;
    for (double at : times)
        for (size_t i = size_t(at * kCheckRate); i < std::min(x.size(), size_t((at + 0.05) * kCheckRate)); ++i) {
            state = state * 1664525u + 1013904223u;
            x[i] += float(0.5 * (double(state) / 4294967296.0 - 0.5) * std::exp(-(double(i) / kCheckRate - at) / 0.01));
        }
    return x;
}

TEST(Groove, BeatClarityIsHighForARepeatingBeatAndLowOtherwise)
{
    // A beat of 0.46875 s (128 bpm), which falls between the curve's spectra.
    constexpr double kBeat = 0.46875;
    std::vector<double> steady, swung, scattered;
    for (double t = 0; t < 20.0; t += kBeat) {
        steady.push_back(t);
        // A pattern of a beat's length: the beat and a softer hit after it, the same every beat.
        swung.insert(swung.end(), {t, t + 0.2});
    }
    uint32_t state = 3;
    for (double t = 0; t < 20.0; t += kBeat) {
        state = state * 1664525u + 1013904223u;
        scattered.push_back(t + kBeat * double(state) / 4294967296.0);
    }
    const struct {
        const std::vector<double>* times;
        double least, most;
        const char* what;
    } cases[] = {
        {&steady, 0.9, 1.0, "a click every beat"},
        {&swung, 0.9, 1.0, "a pattern repeated every beat"},
        {&scattered, -0.3, 0.3, "one click a beat, anywhere in it"},
    };
    for (const auto& c : cases) {
        const std::vector<float> x = clicks(20.0, *c.times);
        const double clarity = beatClarity(onsetCurve(x, x), 1.0, 19.0, kBeat);
        EXPECT_GE(clarity, c.least) << c.what;
        EXPECT_LE(clarity, c.most) << c.what;
    }
    // A stretch shorter than two beats has no clarity to measure.
    const std::vector<float> x = clicks(20.0, steady);
    EXPECT_EQ(beatClarity(onsetCurve(x, x), 1.0, 1.5, kBeat), 0.0);
}

TEST(Groove, OnsetRateCountsEachHitOnce)
{
    // Eight clicks a second for 10 s, then 5 s of silence.
    std::vector<double> times;
    for (int i = 0; i < 80; ++i)
        times.push_back(0.5 + i * 0.125);
    const std::vector<float> x = clicks(15.0, times);
    const std::vector<double> curve = onsetCurve(x, x);
    EXPECT_NEAR(onsetRate(curve, 1.0, 10.0), 8.0, 0.25);
    EXPECT_EQ(onsetRate(curve, 11.0, 15.0), 0.0);
}

TEST(Width, SideOverMidAboveAndBelowTheSplit)
{
    // A 1 kHz tone panned 3:1 towards the left, over a centred 30 Hz tone: (3 - 1)^2 / (3 + 1)^2
    // above the split, nothing below it; mono and silence are 0.
    std::vector<float> high, low;
    addTone(high, 5.0, 1000.0, -12.0);
    addTone(low, 5.0, 30.0, -12.0);
    std::vector<float> l(high.size()), r(high.size());
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = 0.75f * high[i] + low[i];
        r[i] = 0.25f * high[i] + low[i];
    }
    EXPECT_NEAR(sideMidRatio(l, r, true), 0.25, 0.01);
    EXPECT_LT(sideMidRatio(l, r, false), 0.002);
    EXPECT_EQ(sideMidRatio(l, l, true), 0.0);
    const std::vector<float> silent(1000, 0.0f);
    EXPECT_EQ(sideMidRatio(silent, silent, true), 0.0);
}

}  // namespace
