// The XM writer, read back by the two players: samples, instruments, pattern cells, header, limits.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "songgen.h"

namespace {

// A small valid module: one instrument of one short sample, one pattern of 4 rows.
XmModule tinyModule()
{
    XmModule m;
    m.name = "tiny";
    m.trackerName = "test";
    m.channels = 4;
    XmInstrument ins;
    ins.name = "one";
    XmSample s;
    s.name = "s";
    s.data = {0, 1000, -1000, 5};
    ins.samples = {s};
    m.instruments = {ins};
    // The second argument has to equal m.channels, since the writer rejects a pattern whose cell
    // count is not rows x channels. A test that changes channels must rebuild the pattern too.
    m.patterns = {makePattern(4, 4)};
    m.orders = {0};
    return m;
}

// A failed write is reported without stopping the test, and whatever bytes exist are still
// returned, so callers assert on the size or on a player's load result before going deeper.
std::vector<uint8_t> written(const XmModule& m)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeXm(m, bytes, error)) << error;
    return bytes;
}

// Low byte first: the bytes 04 01 give 0x0104.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8); }

TEST(XmWriter, SamplesAndInstrumentsReachLibxmpIntact)
{
    XmModule m = tinyModule();
    // A reference into m, so the edits below change the module that gets written, and the
    // comparisons further down read the same data back as the expected values.
    XmInstrument& ins = m.instruments[0];
    // Extremes and a jump across the whole range test the 16-bit delta coding both ways.
    ins.samples[0].data = {0, 1000, -1000, 32767, -32768, 32767, -5};
    ins.samples[0].loop = XmLoop::forward;
    // Start 2 plus length 5 is 7, the number of frames: the loop ends exactly at the end of the
    // sample, the furthest the writer accepts.
    ins.samples[0].loopStart = 2;
    ins.samples[0].loopLength = 5;
    ins.samples[0].relativeNote = -5;
    ins.samples[0].fineTune = 17;
    ins.samples[0].panning = 200;
    ins.samples[0].volume = 40;
    // The second stored as 8 bits, with the same extremes and jump.
    XmSample second = ins.samples[0];
    // Each value is a multiple of 256, because 8-bit storage keeps just the high byte: 32512 is
    // stored as 127, -512 as -2. Anything in the low byte would make the writer refuse the sample.
    second.data = {256, -32768, 32512, -32768, -512};
    second.eightBit = true;
    second.loop = XmLoop::pingPong;
    second.loopStart = 1;
    second.loopLength = 4;
    second.fineTune = -100;
    ins.samples.push_back(second);
    // The key map counts from 0 while pattern notes count from 1, so index 48 is note 49.
    for (int k = 48; k < 96; ++k)
        ins.keymap[size_t(k)] = 1;  // C-4 and up play the second sample
    ins.volumeEnvelope.points = {{0, 0}, {10, 64}, {40, 30}};
    // An index into the points, counted from 0: the envelope holds at tick 10, value 64.
    ins.volumeEnvelope.sustainPoint = 1;

    const std::vector<uint8_t> bytes = written(m);
    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())), 0);
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    // This points into data owned by the context, so x and all references taken from it below are
    // valid only until xmp_release_module.
    const xmp_module* x = mi.mod;
    ASSERT_EQ(x->smp, 2);
    for (int i = 0; i < 2; ++i) {
        const XmSample& ours = ins.samples[size_t(i)];
        const xmp_sample& theirs = x->xxs[i];
        SCOPED_TRACE("sample " + std::to_string(i));
        // The length is counted in frames, not bytes, for both sample widths. It is fatal on a
        // mismatch because the loop below reads theirs.len frames and the vectors are compared
        // whole.
        ASSERT_EQ(theirs.len, int(ours.data.size()));
        std::vector<int16_t> frames(size_t(theirs.len));
        // libxmp keeps 8-bit samples as signed bytes, so they are scaled back by 256 to compare
        // with the 16-bit source: 127 becomes 32512.
        for (int f = 0; f < theirs.len; ++f)
            frames[size_t(f)] = ours.eightBit ? int16_t(reinterpret_cast<const int8_t*>(theirs.data)[f] * 256)
                                              : reinterpret_cast<const int16_t*>(theirs.data)[f];
        EXPECT_EQ(frames, ours.data);
        EXPECT_EQ(bool(theirs.flg & XMP_SAMPLE_16BIT), !ours.eightBit);
        EXPECT_TRUE(theirs.flg & XMP_SAMPLE_LOOP);
        EXPECT_EQ(bool(theirs.flg & XMP_SAMPLE_LOOP_BIDIR), ours.loop == XmLoop::pingPong);
        EXPECT_EQ(theirs.lps, int(ours.loopStart));
        // The loop end is exclusive: 2 + 5 = 7 for the first sample, 1 + 4 = 5 for the second.
        EXPECT_EQ(theirs.lpe, int(ours.loopStart + ours.loopLength));
        // With a single instrument, its sub-instruments come in sample order, so the same index i
        // serves both, and sid must lead back to sample i.
        const xmp_subinstrument& sub = x->xxi[0].sub[i];
        EXPECT_EQ(sub.sid, i);
        EXPECT_EQ(sub.vol, ours.volume);
        EXPECT_EQ(sub.pan, ours.panning);
        EXPECT_EQ(sub.xpo, ours.relativeNote);
        EXPECT_EQ(sub.fin, ours.fineTune);
    }
    const xmp_instrument& xi = x->xxi[0];
    // libxmp counts keys from C-0 an octave lower than the format does.
    EXPECT_EQ(xi.map[48 + 12 - 1].ins, 0);
    // Together with the check above this tests both sides of the split: key 47 (index 59) still
    // plays sample 0, key 48 (index 60) is the first to play sample 1.
    EXPECT_EQ(xi.map[48 + 12].ins, 1);
    ASSERT_EQ(xi.aei.npt, 3);
    // Masking ignores other envelope flags. The test sets no switch for the envelope: giving it
    // points is enough to turn it on.
    EXPECT_EQ(xi.aei.flg & (XMP_ENVELOPE_ON | XMP_ENVELOPE_SUS), XMP_ENVELOPE_ON | XMP_ENVELOPE_SUS);
    EXPECT_EQ(xi.aei.sus, 1);
    for (int p = 0; p < 3; ++p) {
        // libxmp stores the points flat as tick, value pairs: point 1 is data[2] = 10 and data[3]
        // = 64.
        EXPECT_EQ(xi.aei.data[2 * p], ins.volumeEnvelope.points[size_t(p)].tick);
        EXPECT_EQ(xi.aei.data[2 * p + 1], ins.volumeEnvelope.points[size_t(p)].value);
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

TEST(XmWriter, PatternCellsReadBackAsWritten)
{
    // Cells with every field (stored whole) and with some fields (packed), as libopenmpt shows them.
    struct Case {
        // Filled in the order note, instrument, volume, effect, parameter. Volume bytes from 0x10
        // set a volume, so 0x50 is 0x50 - 0x10 = 0x40, shown in hex as v40. libopenmpt names notes
        // an octave higher, hence C-5 for note 49.
        XmCell cell;
        const char* shown;
    };
    const Case cases[] = {
        {{49, 1, 0x50, 0x0A, 0x0F}, "C-5 01v40 A0F"},  // all five fields: C-4 in the format's count
        {{kXmNoteOff, 0, 0, 0, 0}, "=== .. .. ..."},   // key off alone
        {{0, 2, 0, 0, 0}, "... 02 .. ..."},            // instrument alone
        {{0, 0, 0x30, 0, 0}, "... ..v20 ..."},         // set volume 32
        {{0, 0, 0, 0x0E, 0x93}, "... .. .. E93"},      // effect with parameter
        {{61, 0, 0, 0x08, 0x58}, "C-6 .. .. 858"},     // note and effect
        {{96, 2, 0x10, 0, 0}, "B-8 02v00 ..."},        // highest note, volume 0
        {{0, 0, 0, 0, 0}, "... .. .. ..."},            // empty
    };
    XmModule m = tinyModule();
    // Some cases use instrument 2, and the writer refuses a cell that names an instrument the
    // module lacks.
    m.instruments.push_back(m.instruments[0]);
    m.patterns = {makePattern(int(std::size(cases)), 4)};
    // One row per case, in channel 2 only. Channel 3 stays empty, so a cell packed with a wrong
    // number of bytes shows up there or in later rows.
    for (size_t r = 0; r < std::size(cases); ++r)
        patternCell(m.patterns[0], 4, int(r), 2) = cases[r].cell;
    const std::vector<uint8_t> bytes = written(m);
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mod, nullptr);
    for (size_t r = 0; r < std::size(cases); ++r) {
        // Width 0 sets no limit and the last argument asks for padding, so empty fields appear as
        // dots. The string belongs to the library and goes back through openmpt_free_string.
        const char* text = openmpt_module_format_pattern_row_channel(mod, 0, int(r), 2, 0, 1);
        EXPECT_STREQ(text, cases[r].shown) << "row " << r;
        openmpt_free_string(text);
        const char* neighbour = openmpt_module_format_pattern_row_channel(mod, 0, int(r), 3, 0, 1);
        EXPECT_STREQ(neighbour, "... .. .. ...") << "row " << r << " leaked into the next channel";
        openmpt_free_string(neighbour);
    }
    openmpt_module_destroy(mod);
}

TEST(XmWriter, HeaderHoldsVersionSizesAndSettings)
{
    XmModule m = tinyModule();
    m.channels = 12;
    m.patterns = {makePattern(4, 12)};
    m.speed = 5;
    m.bpm = 140;
    m.orders = {0, 0, 0};
    // The last valid position of the three orders, which count from 0.
    m.restartPosition = 2;
    const std::vector<uint8_t> b = written(m);
    // The header size of 276 counts from its own field at offset 60, so the header ends at 60 +
    // 276 = 336 and the first pattern follows. The assertion keeps the fixed offsets below within
    // the buffer.
    ASSERT_GT(b.size(), 336u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 21), "tiny");
    EXPECT_EQ(b[37], 0x1A);
    const struct {
        size_t offset;
        uint32_t value;
        const char* field;
    } fields[] = {
        {58, 0x0104, "format version"},
        {60, 276, "header size"},
        {64, 3, "song length"},
        {66, 2, "restart position"},
        {68, 12, "channels"},
        {70, 1, "patterns"},
        {72, 1, "instruments"},
        {74, 1, "linear frequencies"},
        {76, 5, "speed"},
        {78, 140, "tempo"},
    };
    // The header size is a 32-bit field, but le16 reads its low half, which is enough for 276.
    for (const auto& f : fields)
        EXPECT_EQ(le16(b, f.offset), f.value) << f.field;
    // The pattern header follows the 256-entry order table.
    EXPECT_EQ(le16(b, 336 + 5), 4u) << "pattern rows";
}

TEST(XmWriter, DeltaEncodingWrapsAroundSixteenBits)
{
    const struct {
        // Each delta is the sample minus the one before, the first counted from 0, modulo 65536:
        // -1000 - 1000 gives -2000.
        std::vector<int16_t> samples, deltas;
    } cases[] = {
        {{}, {}},
        {{5}, {5}},
        {{0, 1000, -1000}, {0, 1000, -2000}},
        {{32767, -32768}, {32767, 1}},    // 65535 up wraps to +1
        {{-32768, 32767}, {-32768, -1}},  // and down to -1
    };
    for (const auto& c : cases)
        EXPECT_EQ(deltaEncode(c.samples), c.deltas);
}

TEST(XmWriter, RejectsRecordsBeyondTheFormat)
{
    const struct {
        const char* what;
        // Applied to a fresh tinyModule, which is valid, so the one change made here is what the
        // writer must refuse.
        std::function<void(XmModule&)> breakIt;
        const char* reason;
    } cases[] = {
        {"long name", [](XmModule& m) { m.name = std::string(21, 'x'); }, "module name"},
        {"no channels", [](XmModule& m) { m.channels = 0; }, "channels"},
        {"33 channels",
         [](XmModule& m) {
             m.channels = 33;
             // The pattern is widened along with the channel count, so the cell count still fits
             // and only the limit on channels is broken.
             m.patterns = {makePattern(4, 33)};
         },
         "channels"},
        {"empty order list", [](XmModule& m) { m.orders.clear(); }, "order list"},
        {"order of a missing pattern",
         [](XmModule& m) {
             m.orders = {0, 1};
         },
         "missing pattern"},
        {"restart beyond the orders", [](XmModule& m) { m.restartPosition = 1; }, "restart"},
        {"cells not rows x channels", [](XmModule& m) { m.patterns[0].cells.pop_back(); }, "cell count"},
        {"257 rows", [](XmModule& m) { m.patterns = {makePattern(257, 4)}; }, "rows"},
        {"note above key off", [](XmModule& m) { m.patterns[0].cells[0].note = 98; }, "note"},
        {"missing instrument", [](XmModule& m) { m.patterns[0].cells[0].instrument = 2; }, "missing instrument"},
        {"undefined volume column", [](XmModule& m) { m.patterns[0].cells[0].volume = 0x05; }, "volume column"},
        {"no sample frames", [](XmModule& m) { m.instruments[0].samples[0].data.clear(); }, "no sample frames"},
        {"loop past the end",
         [](XmModule& m) {
             XmSample& s = m.instruments[0].samples[0];
             s.loop = XmLoop::forward;
             s.loopStart = 2;
             // The sample has 4 frames and 2 + 3 = 5, one frame too far.
             s.loopLength = 3;
         },
         "loop beyond"},
        {"8-bit sample with a low byte",
         [](XmModule& m) {
             // 256 alone would be accepted; 257 has a low byte of 1, which 8-bit storage would
             // lose.
             m.instruments[0].samples[0].data = {256, 257};
             m.instruments[0].samples[0].eightBit = true;
         },
         "multiples of 256"},
        {"key map to a missing sample", [](XmModule& m) { m.instruments[0].keymap[40] = 1; }, "key map"},
        {"13 envelope points",
         [](XmModule& m) {
             // Ticks rise and values stay in range, leaving the number of points as the only
             // error.
             for (int i = 0; i < 13; ++i)
                 m.instruments[0].volumeEnvelope.points.push_back({uint16_t(i), 10});
         },
         "2..12 points"},
        {"envelope ticks going back",
         [](XmModule& m) {
             // Two points at tick 5: equal ticks are refused as well, so they must strictly
             // increase.
             m.instruments[0].volumeEnvelope.points = {{0, 10}, {5, 20}, {5, 30}};
         },
         "increase"},
        {"envelope value 65",
         [](XmModule& m) {
             m.instruments[0].volumeEnvelope.points = {{0, 65}, {5, 20}};
         },
         "above 64"},
        {"sustain beyond the points",
         [](XmModule& m) {
             m.instruments[0].volumeEnvelope.points = {{0, 10}, {5, 20}};
             // Two points have indices 0 and 1, so 2 is the first one out of range.
             m.instruments[0].volumeEnvelope.sustainPoint = 2;
         },
         "sustain point"},
    };
    for (const auto& c : cases) {
        XmModule m = tinyModule();
        c.breakIt(m);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(writeXm(m, bytes, error)) << c.what;
        // Looking for the reason in the message proves that the intended check refused the module
        // and not some other one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // The counterpart: unchanged, the same module is accepted, so the refusals above come from the
    // changes.
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeXm(tinyModule(), bytes, error)) << error;
}

TEST(Tuning, RatesAndNotesFollowTheLinearTable)
{
    // The expected tuning solves rate = 8363 * 2^((relativeNote + fineTune / 128) / 12). For 44100
    // the exponent needs 28.784 semitones, and 29 - 28 / 128 = 28.781 is the nearest step.
    const struct {
        double rate;
        int relativeNote, fineTune;
    } cases[] = {
        {8363.0, 0, 0},      // the base rate
        {16726.0, 12, 0},    // an octave up
        {4181.5, -12, 0},    // an octave down
        {44100.0, 29, -28},  // between notes: the nearest 1/128 semitone
    };
    for (const auto& c : cases) {
        const SampleTuning t = tuningForRate(c.rate);
        EXPECT_EQ(t.relativeNote, c.relativeNote) << c.rate;
        EXPECT_EQ(t.fineTune, c.fineTune) << c.rate;
        // t.rate is the rate the rounded tuning really gives. A fine tune step is 100 / 128 = 0.78
        // cents, so rounding to the nearest is off by at most 0.39.
        EXPECT_LT(std::fabs(1200.0 * std::log2(t.rate / c.rate)), 0.4) << "cents off at " << c.rate;
    }
    // Note 58 lies nine semitones above C-4, note 49, which makes it A-4.
    EXPECT_NEAR(noteHz(58), 440.0, 1e-9);
    EXPECT_NEAR(noteHz(kXmNoteC4), kXmC4Hz, 1e-9);
    EXPECT_NEAR(noteHz(70) / noteHz(58), 2.0, 1e-12);
}

}  // namespace
