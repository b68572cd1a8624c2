// Test fixture: builds small but complete XM modules in memory and writes them to files.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testmodule {

// One cell of a pattern: XM note 1..96 (0 none, 97 key off), instrument 1..n (0 none),
// volume column byte, effect number and its parameter.
struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct Pattern {
    int rows = 64;            // 1..256
    std::vector<Cell> cells;  // rows x channels, row after row; missing cells are empty
};

struct Song {
    std::string name = "fixture";   // module name, at most 20 characters are stored
    int channels = 2;               // 2..32, even
    int speed = 6;                  // ticks per row
    int bpm = 125;                  // tempo; one tick lasts 2.5 / bpm seconds
    int restart = 0;                // order position the song loops to
    std::vector<uint8_t> orders;    // pattern number at each order position
    std::vector<Pattern> patterns;  // the patterns
    bool instrument = true;         // one instrument with a short looped 16-bit sample
};

// Effect numbers of the XM format used by the fixtures.
constexpr uint8_t kEffectJump = 0x0B;   // position jump to order `param`
constexpr uint8_t kEffectBreak = 0x0D;  // pattern break (param: row in BCD)
constexpr uint8_t kEffectSpeed = 0x0F;  // param < 32: speed, >= 32: bpm

inline void put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

inline void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline void putText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

// The module's bytes in the XM 1.04 layout.
inline std::vector<uint8_t> buildXm(const Song& song)
{
    std::vector<uint8_t> out;
    putText(out, "Extended Module: ", 17);
    putText(out, song.name, 20);
    out.push_back(0x1A);
    putText(out, "quell fixture", 20);
    put16(out, 0x0104);
    put32(out, 276);  // header size from this field on: 20 bytes of fields and the 256-entry order table
    put16(out, static_cast<unsigned>(song.orders.size()));
    put16(out, static_cast<unsigned>(song.restart));
    put16(out, static_cast<unsigned>(song.channels));
    put16(out, static_cast<unsigned>(song.patterns.size()));
    put16(out, song.instrument ? 1 : 0);
    put16(out, 1);  // linear frequency table
    put16(out, static_cast<unsigned>(song.speed));
    put16(out, static_cast<unsigned>(song.bpm));
    for (size_t i = 0; i < 256; ++i) {
        out.push_back(i < song.orders.size() ? song.orders[i] : 0);
    }

    for (const Pattern& pattern : song.patterns) {
        std::vector<uint8_t> packed;
        for (int row = 0; row < pattern.rows; ++row) {
            for (int channel = 0; channel < song.channels; ++channel) {
                const size_t index = static_cast<size_t>(row) * song.channels + channel;
                const Cell cell = index < pattern.cells.size() ? pattern.cells[index] : Cell{};
                uint8_t flags = 0x80;
                flags |= cell.note != 0 ? 0x01 : 0;
                flags |= cell.instrument != 0 ? 0x02 : 0;
                flags |= cell.volume != 0 ? 0x04 : 0;
                flags |= cell.effect != 0 ? 0x08 : 0;
                flags |= cell.param != 0 ? 0x10 : 0;
                packed.push_back(flags);
                if (cell.note != 0)
                    packed.push_back(cell.note);
                if (cell.instrument != 0)
                    packed.push_back(cell.instrument);
                if (cell.volume != 0)
                    packed.push_back(cell.volume);
                if (cell.effect != 0)
                    packed.push_back(cell.effect);
                if (cell.param != 0)
                    packed.push_back(cell.param);
            }
        }
        put32(out, 9);     // pattern header length
        out.push_back(0);  // packing type
        put16(out, static_cast<unsigned>(pattern.rows));
        put16(out, static_cast<unsigned>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }

    if (song.instrument) {
        const size_t start = out.size();
        put32(out, 263);  // instrument header size
        putText(out, "tone", 22);
        out.push_back(0);  // type
        put16(out, 1);     // one sample
        put32(out, 40);    // sample header size
        for (int i = 0; i < 96; ++i)
            out.push_back(0);  // every note plays sample 0
        // Volume envelope: off; panning envelope: off; all points 0.
        while (out.size() < start + 263)
            out.push_back(0);

        // A 16-bit sine of 32 frames per period, 4 periods, looped: a steady tone.
        constexpr uint32_t kFrames = 128;
        put32(out, kFrames * 2);  // length in bytes
        put32(out, 0);            // loop start, bytes
        put32(out, kFrames * 2);  // loop length, bytes
        out.push_back(48);        // volume 0..64
        out.push_back(0);         // finetune
        out.push_back(0x11);      // forward loop, 16-bit
        out.push_back(128);       // panning
        out.push_back(0);         // relative note
        out.push_back(0);         // reserved
        putText(out, "sine", 22);
        int previous = 0;
        for (uint32_t i = 0; i < kFrames; ++i) {
            const int value = static_cast<int>(std::lround(12000.0 * std::sin(i * 6.283185307179586 / 32.0)));
            put16(out, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(value - previous))));
            previous = value;
        }
    }
    return out;
}

// A song of `orderCount` order positions, each playing its own pattern of `rows` rows. Every row
// r of pattern p holds a note on channel 0 whose pitch depends on p and r, so that rows are
// distinct in sound too.
inline Song distinctRowsSong(int orderCount, int rows = 16, int speed = 6, int bpm = 125)
{
    Song song;
    song.speed = speed;
    song.bpm = bpm;
    for (int p = 0; p < orderCount; ++p) {
        song.orders.push_back(static_cast<uint8_t>(p));
        Pattern pattern;
        pattern.rows = rows;
        pattern.cells.resize(static_cast<size_t>(rows) * song.channels);
        for (int r = 0; r < rows; ++r) {
            Cell& cell = pattern.cells[static_cast<size_t>(r) * song.channels];
            cell.note = static_cast<uint8_t>(25 + (p * 7 + r) % 48);
            cell.instrument = 1;
        }
        song.patterns.push_back(pattern);
    }
    return song;
}

// Writes bytes to a file; false when it cannot be written.
inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool closed = std::fclose(file) == 0;
    return written == bytes.size() && closed;
}

// Frames of audio that `ticks` ticks last at `bpm`: a tick is 2.5 / bpm seconds, truncated to
// whole frames (48000 Hz: 960 frames at 125 bpm), the way the XM player counts it.
inline uint64_t framesForTicks(uint64_t ticks, int bpm, int sampleRate = 48000)
{
    return ticks * (static_cast<uint64_t>(sampleRate) * 5 / (2 * static_cast<uint64_t>(bpm)));
}

}  // namespace testmodule
