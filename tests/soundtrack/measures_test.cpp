// The soundtrack's measures on signals whose answers are known: loudness, peak, silence, onsets.
#include <gtest/gtest.h>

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

}  // namespace
