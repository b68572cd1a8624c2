// The synthesised instruments as a player sounds them: in tune on every key range, loops without seams.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <string>
#include <vector>

#include "songgen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;

const std::vector<XmInstrument>& instruments()
{
    static const std::vector<XmInstrument> all = synthesiseInstruments(songRowSeconds());
    return all;
}

// Two seconds of `instrument` playing `note` from row 0, rendered by libopenmpt (left channel).
std::vector<float> renderNote(int instrument, int note)
{
    XmModule m;
    m.name = "note";
    m.trackerName = "test";
    m.channels = 2;
    m.instruments = instruments();
    m.patterns = {makePattern(32, 2)};
    XmCell& c = patternCell(m.patterns[0], 2, 0, 0);
    c.note = uint8_t(note);
    c.instrument = uint8_t(instrument);
    m.orders = {0};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeXm(m, bytes, error)) << error;
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    std::vector<float> left(2 * kRate), right(2 * kRate);
    if (mod) {
        openmpt_module_read_float_stereo(mod, kRate, left.size(), left.data(), right.data());
        openmpt_module_destroy(mod);
    }
    return left;
}

// Where the energy within 40 cents of `expectedHz` is centred, in cents off `expectedHz`: a
// Hann-windowed DFT probed in steps of one cent over frames [from, from + count). A detuned
// ensemble centres on its middle voice.
double centsOff(const std::vector<float>& x, size_t from, size_t count, double expectedHz)
{
    double total = 0, weighted = 0;
    for (int cents = -40; cents <= 40; ++cents) {
        const double hz = expectedHz * std::pow(2.0, cents / 1200.0);
        double re = 0, im = 0;
        for (size_t i = 0; i < count; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(count));
            const double phase = 2.0 * kPi * hz * double(i) / kRate;
            re += w * x[from + i] * std::cos(phase);
            im += w * x[from + i] * std::sin(phase);
        }
        total += re * re + im * im;
        weighted += cents * (re * re + im * im);
    }
    return total > 0 ? weighted / total : 1e9;
}

TEST(Synth, PitchedInstrumentsSoundAtTheNotePlayed)
{
    const struct {
        int instrument, note;
        double hz;
        bool sustained;  // measured over 1.5 s, which the beating of a detuned ensemble needs
        const char* what;
    } cases[] = {
        {instBass, 34, 110.0, true, "bass A-2"},
        {instBass, 22, 55.0, true, "bass A-1"},
        {instPad, 58, 440.0, true, "pad A-4"},
        {instStrings, 58, 440.0, true, "strings A-4"},
        {instLead, 46, 220.0, true, "lead A-3, low sample"},
        {instLead, 70, 880.0, true, "lead A-5, middle sample"},
        {instLead, 82, 1760.0, true, "lead A-6, high sample"},
        {instPluck, 70, 880.0, false, "pluck A-5"},
        {instBell, 70, 880.0, false, "bell A-5"},
        {instStab, 58, 440.0, false, "stab A-4"},
    };
    for (const auto& c : cases) {
        const std::vector<float> x = renderNote(c.instrument, c.note);
        // From past the attack on; the decaying ones over their first quarter second.
        const double off =
            c.sustained ? centsOff(x, kRate * 3 / 10, kRate * 3 / 2, c.hz) : centsOff(x, kRate / 20, kRate / 4, c.hz);
        EXPECT_LE(std::fabs(off), 8.0) << c.what << " is " << off << " cents off";
    }
}

TEST(Synth, LoopsJoinWithoutASeamAndDrumsDoNotLoop)
{
    for (size_t i = 0; i < instruments().size(); ++i) {
        const XmInstrument& ins = instruments()[i];
        const bool drum = i + 1 < instBass;
        for (const XmSample& s : ins.samples) {
            SCOPED_TRACE(s.name);
            if (drum) {
                EXPECT_EQ(s.loop, XmLoop::none);
                continue;
            }
            if (s.loop == XmLoop::none)
                continue;
            // Across the seam the wave bends no more sharply than anywhere inside the loop.
            const std::vector<int16_t>& d = s.data;
            const size_t a = s.loopStart, e = s.loopStart + s.loopLength;
            ASSERT_GE(s.loopLength, 3u);
            double inside = 0;
            for (size_t k = a + 1; k + 1 < e; ++k)
                inside = std::max(inside, std::fabs(double(d[k + 1]) - 2.0 * d[k] + d[k - 1]));
            const double seams[2] = {std::fabs(double(d[a]) - 2.0 * d[e - 1] + d[e - 2]),
                                     std::fabs(double(d[a + 1]) - 2.0 * d[a] + d[e - 1])};
            for (double seam : seams)
                EXPECT_LE(seam, inside);
        }
    }
}

}  // namespace
