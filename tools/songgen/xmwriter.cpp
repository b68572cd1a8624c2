// The XM writer: checks a module's records against the format's limits and encodes them.
#include <algorithm>
#include <cmath>

#include "songgen.h"

namespace {

// Turns a module held in memory into the bytes of an XM file. writeXm runs checkModule first, then
// packs the patterns, and only then fills the caller's buffer: song header, patterns, instruments
// with their samples. The put helpers append to that buffer, so the order of the calls is the file
// layout. The encoders test no ranges themselves and rely on checkModule having passed. Outside
// that path, small helpers build and index a pattern's cells and convert sample rates and notes to
// tunings and frequencies.
constexpr uint16_t kXmVersion = 0x0104;          // format version FastTracker 2 wrote last
// The sum of what writeXm puts from this field on: 4 bytes for the size, eight 16-bit fields and
// the 256-byte order table, 4 + 16 + 256 = 276. Adding a field there means changing this number.
constexpr uint32_t kHeaderSize = 276;            // song header bytes counted from the size field
// Must match what putInstrument writes before the first sample header, because a reader uses it to
// find that header. The two envelopes take 48 bytes each and the key map 96.
constexpr uint32_t kInstrumentHeaderSize = 263;  // instrument header bytes with samples, size field included
constexpr uint32_t kSampleHeaderSize = 40;       // bytes of each sample header
constexpr uint32_t kPatternHeaderSize = 9;       // bytes of each pattern header
constexpr uint8_t kSample16Bit = 0x10;           // sample type bit: 16-bit frames

void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }
// Low byte first, as XM stores numbers: 0x0104 becomes 04 01. Higher bits are dropped silently, so
// ranges have to be checked beforehand.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// A text field of `size` bytes, padded with zero bytes.
void putText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    // Text that fills the field gets no terminating zero, and longer text would be cut;
    // checkModule rejects names that are too long before they get here.
    for (size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

// Returns false every time, so that a check can set the message and leave in one statement.
bool fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

// A negative sustain or loop index means the feature is absent. The empty case returns early,
// which keeps the later look at point 0 valid.
bool checkEnvelope(const XmEnvelope& env, const std::string& where, std::string& error)
{
    const int n = int(env.points.size());
    if (n == 0) {
        if (env.sustainPoint >= 0 || env.loopStart >= 0)
            return fail(error, where + ": sustain or loop on an empty envelope");
        return true;
    }
    if (n < 2 || n > kXmMaxEnvelopePoints)
        return fail(error, where + ": an envelope needs 2..12 points");
    for (int i = 0; i < n; ++i) {
        if (env.points[size_t(i)].value > 64)
            return fail(error, where + ": envelope value above 64");
        // Strictly increasing: ticks 0, 10, 10 are refused.
        if (i > 0 && env.points[size_t(i)].tick <= env.points[size_t(i - 1)].tick)
            return fail(error, where + ": envelope ticks must increase");
    }
    if (env.points[0].tick != 0)
        return fail(error, where + ": an envelope starts at tick 0");
    if (env.sustainPoint >= n)
        return fail(error, where + ": sustain point beyond the envelope");
    if ((env.loopStart >= 0) != (env.loopEnd >= 0))
        return fail(error, where + ": loop needs both ends");
    // Both ends are known to be present or absent together by now, so testing the start is enough.
    // A loop whose start and end are the same point is accepted.
    if (env.loopStart >= 0 && (env.loopStart > env.loopEnd || env.loopEnd >= n))
        return fail(error, where + ": loop points out of order or beyond the envelope");
    return true;
}

bool checkSample(const XmSample& s, const std::string& where, std::string& error)
{
    if (s.name.size() > 22)
        return fail(error, where + ": name longer than 22 characters");
    if (s.data.empty())
        return fail(error, where + ": no sample frames");
    // At two bytes a frame this limit gives 0x7FFFFFFE bytes, so the length and the loop fields,
    // which are bounded by it, still fit 32 bits once converted to bytes.
    if (s.data.size() > 0x3FFFFFFF)
        return fail(error, where + ": sample too long");
    // putInstrument stores only the high byte of such a frame, so a nonzero low byte would be
    // lost: 0x1200 passes, 0x1234 does not.
    if (s.eightBit && std::any_of(s.data.begin(), s.data.end(), [](int16_t v) { return v & 0xFF; }))
        return fail(error, where + ": an 8-bit sample's frames must be multiples of 256");
    if (s.volume > 64)
        return fail(error, where + ": volume above 64");
    if (s.loop == XmLoop::none) {
        if (s.loopStart != 0 || s.loopLength != 0)
            return fail(error, where + ": loop points without a loop");
    } else {
        if (s.loopLength == 0)
            return fail(error, where + ": a loop needs frames");
        // Added in 64 bits, so that a huge start plus a length cannot wrap round to a small number
        // and pass.
        if (uint64_t(s.loopStart) + s.loopLength > s.data.size())
            return fail(error, where + ": loop beyond the sample");
    }
    return true;
}

// 0 is an empty column, 0x10..0x50 set volumes 0..64, and values from 0x60 up are column effects.
// That leaves 0x01..0x0F and 0x51..0x5F refused.
bool checkVolumeColumn(uint8_t v) { return v == 0 || (v >= 0x10 && v <= 0x50) || v >= 0x60; }

// Stops at the first problem and leaves its description in the error string. List sizes are
// checked before the entries that refer to them.
bool checkModule(const XmModule& m, std::string& error)
{
    if (m.name.size() > 20)
        return fail(error, "module name longer than 20 characters");
    if (m.trackerName.size() > 20)
        return fail(error, "tracker name longer than 20 characters");
    if (m.channels < 1 || m.channels > kXmMaxChannels)
        return fail(error, "channels must be 1..32");
    if (m.speed < 1 || m.speed > 31)
        return fail(error, "speed must be 1..31");
    if (m.bpm < 32 || m.bpm > 255)
        return fail(error, "tempo must be 32..255");
    if (m.orders.empty() || m.orders.size() > size_t(kXmMaxOrders))
        return fail(error, "order list must hold 1..256 entries");
    if (m.restartPosition < 0 || size_t(m.restartPosition) >= m.orders.size())
        return fail(error, "restart position beyond the order list");
    if (m.patterns.empty() || m.patterns.size() > 256)
        return fail(error, "pattern count must be 1..256");
    if (m.instruments.empty() || m.instruments.size() > 128)
        return fail(error, "instrument count must be 1..128");
    for (size_t i = 0; i < m.orders.size(); ++i)
        if (m.orders[i] >= m.patterns.size())
            return fail(error, "order " + std::to_string(i) + " names a missing pattern");
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        const XmPattern& pat = m.patterns[p];
        const std::string where = "pattern " + std::to_string(p);
        if (pat.rows < 1 || pat.rows > 256)
            return fail(error, where + ": rows must be 1..256");
        // The grid is stored row by row; 64 rows of 4 channels need exactly 256 cells.
        if (pat.cells.size() != size_t(pat.rows) * size_t(m.channels))
            return fail(error, where + ": cell count is not rows x channels");
        for (const XmCell& c : pat.cells) {
            if (c.note > kXmNoteOff)
                return fail(error, where + ": note value above 97");
            // Cells number instruments from 1 and use 0 for none, so with two instruments 0, 1 and
            // 2 are all valid. Order and key map entries count from 0, hence their stricter
            // comparison.
            if (c.instrument > m.instruments.size())
                return fail(error, where + ": cell names a missing instrument");
            if (!checkVolumeColumn(c.volume))
                return fail(error, where + ": undefined volume column value");
            if (c.effect > 35)
                return fail(error, where + ": effect above 35");
        }
    }
    for (size_t i = 0; i < m.instruments.size(); ++i) {
        const XmInstrument& ins = m.instruments[i];
        const std::string where = "instrument " + std::to_string(i + 1);
        if (ins.name.size() > 22)
            return fail(error, where + ": name longer than 22 characters");
        if (ins.samples.empty() || ins.samples.size() > 16)
            return fail(error, where + ": needs 1..16 samples");
        for (uint8_t k : ins.keymap)
            if (k >= ins.samples.size())
                return fail(error, where + ": key map names a missing sample");
        if (!checkEnvelope(ins.volumeEnvelope, where + " volume", error))
            return false;
        if (!checkEnvelope(ins.panningEnvelope, where + " panning", error))
            return false;
        if (ins.fadeout > 0xFFF)
            return fail(error, where + ": fadeout above 4095");
        if (ins.vibratoType > 3 || ins.vibratoDepth > 15 || ins.vibratoRate > 63)
            return fail(error, where + ": automatic vibrato out of range");
        for (size_t s = 0; s < ins.samples.size(); ++s)
            if (!checkSample(ins.samples[s], where + " sample " + std::to_string(s), error))
                return false;
    }
    return true;
}

// Packs one pattern: a cell with every field present is stored whole, any other cell as a
// flag byte (bit 7 set, bits 0..4 saying which fields follow) and the fields present.
std::vector<uint8_t> packPattern(const XmPattern& pat)
{
    std::vector<uint8_t> data;
    for (const XmCell& c : pat.cells) {
        // The array order fixes the flag bits: note is bit 0, parameter bit 4.
        const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
        uint8_t flags = 0;
        for (int f = 0; f < 5; ++f)
            if (fields[f] != 0)
                flags |= uint8_t(1 << f);
        // A whole cell needs no flag byte: its first byte is the note, at most 97, so bit 7 is
        // clear and a reader can tell it from a flag byte.
        if (flags == 0x1F) {
            data.insert(data.end(), fields, fields + 5);
            continue;
        }
        // With only note 49 and instrument 1 the flags are 3, giving the bytes 83 31 01 in hex. An
        // empty cell still costs one byte, 80, which keeps the cell positions in step.
        data.push_back(uint8_t(0x80 | flags));
        for (int f = 0; f < 5; ++f)
            if (flags & (1 << f))
                data.push_back(fields[f]);
    }
    return data;
}

// Writes every slot, zeros after the last point, because the header has a fixed size; the real
// point count is stored separately.
void putEnvelope(std::vector<uint8_t>& out, const XmEnvelope& env)
{
    for (int i = 0; i < kXmMaxEnvelopePoints; ++i) {
        const bool used = size_t(i) < env.points.size();
        put16(out, used ? env.points[size_t(i)].tick : 0);
        put16(out, used ? env.points[size_t(i)].value : 0);
    }
}

// Bit 0 switches the envelope on, bit 1 the sustain point, bit 2 the loop; a sustain without a
// loop gives 3.
uint8_t envelopeType(const XmEnvelope& env)
{
    if (env.points.empty())
        return 0;
    return uint8_t(1 | (env.sustainPoint >= 0 ? 2 : 0) | (env.loopStart >= 0 ? 4 : 0));
}

void putInstrument(std::vector<uint8_t>& out, const XmInstrument& ins)
{
    const XmEnvelope& vol = ins.volumeEnvelope;
    const XmEnvelope& pan = ins.panningEnvelope;
    put32(out, kInstrumentHeaderSize);
    putText(out, ins.name, 22);
    put8(out, 0);  // instrument type, always 0
    put16(out, uint32_t(ins.samples.size()));
    put32(out, kSampleHeaderSize);
    out.insert(out.end(), ins.keymap.begin(), ins.keymap.end());
    putEnvelope(out, vol);
    putEnvelope(out, pan);
    put8(out, uint32_t(vol.points.size()));
    put8(out, uint32_t(pan.points.size()));
    // Absent points are negative in memory and stored as 0. The type bytes written below tell a
    // reader whether that 0 is a real index.
    put8(out, uint32_t(std::max(vol.sustainPoint, 0)));
    put8(out, uint32_t(std::max(vol.loopStart, 0)));
    put8(out, uint32_t(std::max(vol.loopEnd, 0)));
    put8(out, uint32_t(std::max(pan.sustainPoint, 0)));
    put8(out, uint32_t(std::max(pan.loopStart, 0)));
    put8(out, uint32_t(std::max(pan.loopEnd, 0)));
    put8(out, envelopeType(vol));
    put8(out, envelopeType(pan));
    put8(out, ins.vibratoType);
    put8(out, ins.vibratoSweep);
    put8(out, ins.vibratoDepth);
    put8(out, ins.vibratoRate);
    put16(out, ins.fadeout);
    for (int i = 0; i < 22; ++i)
        put8(out, 0);  // reserved
    // All sample headers come first, then all the frames in the same order, which is why the
    // samples are walked twice.
    for (const XmSample& s : ins.samples) {
        // The file counts lengths and loop points in bytes, memory in frames: 1000 frames of 16
        // bits are written as 2000.
        const uint32_t bytes = s.eightBit ? 1 : 2;  // bytes a frame
        put32(out, uint32_t(s.data.size() * bytes));
        put32(out, s.loopStart * bytes);
        put32(out, s.loopLength * bytes);
        put8(out, s.volume);
        put8(out, uint8_t(s.fineTune));
        // The loop's numeric enum value goes straight into the file, so renumbering XmLoop would
        // change the format.
        put8(out, uint8_t(uint8_t(s.loop) | (s.eightBit ? 0 : kSample16Bit)));
        put8(out, s.panning);
        put8(out, uint8_t(s.relativeNote));
        put8(out, 0);  // reserved
        putText(out, s.name, 22);
    }
    // 8-bit frames are the high bytes, whose deltas mod 256 are the high bytes of the 16-bit deltas.
    for (const XmSample& s : ins.samples)
        for (int16_t d : deltaEncode(s.data)) {
            // Frames 0x1000, 0x0F00 have deltas 0x1000, 0xFF00 and are stored as 10 FF; summing
            // those mod 256 gives back 10, 0F.
            if (s.eightBit)
                put8(out, uint16_t(d) >> 8);
            else
                put16(out, uint16_t(d));
        }
}

}  // namespace

XmPattern makePattern(int rows, int channels)
{
    XmPattern p;
    p.rows = rows;
    p.cells.assign(size_t(rows) * size_t(channels), XmCell{});
    return p;
}

// `channels` must be the count the pattern was made with, since the pattern does not store it: row
// 2, channel 1 of 4 is cell 9. Indices are not checked, and the reference lasts only until the
// cells are reallocated.
XmCell& patternCell(XmPattern& pattern, int channels, int row, int channel)
{
    return pattern.cells[size_t(row) * size_t(channels) + size_t(channel)];
}

std::vector<int16_t> deltaEncode(const std::vector<int16_t>& samples)
{
    std::vector<int16_t> out(samples.size());
    // Starting from 0 makes the first delta the first sample itself, so a running sum restores the
    // whole list.
    uint16_t previous = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint16_t v = uint16_t(samples[i]);
        // Unsigned arithmetic wraps modulo 65536, so any jump fits 16 bits: from 32767 to -32768
        // the delta is 1.
        out[i] = int16_t(uint16_t(v - previous));
        previous = v;
    }
    return out;
}

bool writeXm(const XmModule& m, std::vector<uint8_t>& out, std::string& error)
{
    if (!checkModule(m, error))
        return false;
    // Packed before the output is touched, so that a failure leaves the caller's buffer as it was.
    // The sizes are also needed ahead of the data, in each pattern header.
    std::vector<std::vector<uint8_t>> packed;
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        packed.push_back(packPattern(m.patterns[p]));
        if (packed.back().size() > 0xFFFF)
            return fail(error, "pattern " + std::to_string(p) + " packs into more than 65535 bytes");
    }
    out.clear();
    putText(out, "Extended Module: ", 17);
    putText(out, m.name, 20);
    put8(out, 0x1A);
    putText(out, m.trackerName, 20);
    put16(out, kXmVersion);
    put32(out, kHeaderSize);
    put16(out, uint32_t(m.orders.size()));
    put16(out, uint32_t(m.restartPosition));
    put16(out, uint32_t(m.channels));
    put16(out, uint32_t(m.patterns.size()));
    put16(out, uint32_t(m.instruments.size()));
    put16(out, m.linearFrequencies ? 1 : 0);
    put16(out, uint32_t(m.speed));
    put16(out, uint32_t(m.bpm));
    // The table has its full length however short the song is, as the fixed header size demands;
    // the order count tells a reader where it ends.
    for (int i = 0; i < kXmMaxOrders; ++i)
        put8(out, size_t(i) < m.orders.size() ? m.orders[size_t(i)] : 0);
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        put32(out, kPatternHeaderSize);
        put8(out, 0);  // packing type, always 0
        put16(out, uint32_t(m.patterns[p].rows));
        put16(out, uint32_t(packed[p].size()));
        out.insert(out.end(), packed[p].begin(), packed[p].end());
    }
    for (const XmInstrument& ins : m.instruments)
        putInstrument(out, ins);
    return true;
}

SampleTuning tuningForRate(double rate)
{
    // Distance from the base rate in semitones; twice the base rate gives 12. The rate must be
    // positive for the logarithm.
    const double semis = 12.0 * std::log2(rate / kXmBaseRate);
    int rel = int(std::lround(semis));
    // The rest after rounding, in 1/128 semitone: 12.25 semitones become relative note 12 and fine
    // tune 32.
    int fine = int(std::lround((semis - rel) * 128.0));
    if (fine > 127) {
        fine -= 128;
        rel += 1;
    }
    SampleTuning t;
    t.relativeNote = int8_t(rel);
    t.fineTune = int8_t(fine);
    // Computed back from the rounded tuning, so this is the rate the stored values really stand
    // for, which can differ slightly from the one asked for.
    t.rate = kXmBaseRate * std::pow(2.0, (rel + fine / 128.0) / 12.0);
    return t;
}

// Equal temperament around C4: 12 notes up doubles the frequency, 12 down halves it.
double noteHz(int note) { return kXmC4Hz * std::pow(2.0, (note - kXmNoteC4) / 12.0); }
