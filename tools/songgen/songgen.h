// The soundtrack generator: XM module records and writer, instrument synthesis, and the composer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- XM module records ----
// The format stores what these records hold; the writer only checks and encodes them.

constexpr int kXmNoteOff = 97;                 // note value that releases a note (key off)
constexpr int kXmNoteC4 = 49;                  // note value of C-4, the pitch at which a sample plays at its base rate
constexpr double kXmBaseRate = 8363.0;         // Hz: a sample's playback rate at C-4 with relative note 0, finetune 0
constexpr double kXmC4Hz = 261.6255653005986;  // Hz: the pitch we tune C-4 to, 440 x 2^(-9/12) (A-4 = 440 Hz)
constexpr int kXmMaxEnvelopePoints = 12;       // points per envelope the format can hold
constexpr int kXmMaxChannels = 32;             // channels the format can hold
constexpr int kXmMaxOrders = 256;              // entries of the order table

enum class XmLoop : uint8_t { none = 0, forward = 1, pingPong = 2 };  // sample loop kinds as stored

struct XmSample {
    std::string name;            // at most 22 characters
    std::vector<int16_t> data;   // sample frames, mono, in 16-bit steps
    bool eightBit = false;       // stored as 8 bits: every frame of `data` a multiple of 256
    uint32_t loopStart = 0;      // first frame of the loop
    uint32_t loopLength = 0;     // frames in the loop; 0 with XmLoop::none
    XmLoop loop = XmLoop::none;  // loop kind
    uint8_t volume = 64;         // default volume 0..64
    int8_t fineTune = 0;         // 1/128 semitone
    uint8_t panning = 128;       // 0 left .. 255 right, 128 centre
    int8_t relativeNote = 0;     // semitones added to every note played
};

struct XmEnvelopePoint {
    uint16_t tick;   // ticks from the note start; increasing along the envelope
    uint16_t value;  // 0..64
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> points;  // empty: envelope off; otherwise 2..12 points
    int sustainPoint = -1;                // point held until key off; -1 none
    int loopStart = -1;                   // first point of the loop; -1 none
    int loopEnd = -1;                     // last point of the loop
};

struct XmInstrument {
    std::string name;                  // at most 22 characters
    std::vector<XmSample> samples;     // 1..16 samples
    std::array<uint8_t, 96> keymap{};  // sample index for each note C-0..B-7
    XmEnvelope volumeEnvelope;         // volume over time; key off passes the sustain point
    XmEnvelope panningEnvelope;        // panning over time, 32 = centre
    uint16_t fadeout = 0;              // volume drop per tick after key off, of 32768
    uint8_t vibratoType = 0;           // automatic vibrato: 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t vibratoSweep = 0;          // ticks until the automatic vibrato reaches its depth
    uint8_t vibratoDepth = 0;          // automatic vibrato depth, 0..15
    uint8_t vibratoRate = 0;           // automatic vibrato speed, 0..63
};

struct XmCell {
    uint8_t note = 0;        // 0 none, 1..96 C-0..B-7, 97 key off
    uint8_t instrument = 0;  // 0 none, 1..128
    uint8_t volume = 0;      // volume column: 0 none, 0x10..0x50 set volume 0..64, other commands
    uint8_t effect = 0;      // effect command 0..35
    uint8_t param = 0;       // effect parameter
};

struct XmPattern {
    int rows = 64;              // 1..256
    std::vector<XmCell> cells;  // rows x channels, row-major
};

struct XmModule {
    std::string name;                       // at most 20 characters
    std::string trackerName;                // at most 20 characters
    int channels = 8;                       // 1..32
    int speed = 6;                          // ticks per row
    int bpm = 125;                          // tempo: a tick lasts 2.5 / bpm seconds
    int restartPosition = 0;                // order the song continues at after its last order
    bool linearFrequencies = true;          // linear frequency table (else Amiga periods)
    std::vector<uint8_t> orders;            // pattern number of each order position
    std::vector<XmPattern> patterns;        // every pattern
    std::vector<XmInstrument> instruments;  // 1..128 instruments
};

// An empty pattern of `rows` rows for a module of `channels` channels.
XmPattern makePattern(int rows, int channels);
// The cell at (row, channel) of a pattern of `channels` channels.
XmCell& patternCell(XmPattern& pattern, int channels, int row, int channel);

// ---- XM writer ----
// Encodes a module as an XM file of format version 0x0104: packed pattern data, 8- or 16-bit
// delta-encoded samples. Returns false with a reason in `error` when a record breaks a limit.
bool writeXm(const XmModule& module, std::vector<uint8_t>& out, std::string& error);
// The delta encoding of 16-bit samples: each value minus the previous one, mod 65536.
std::vector<int16_t> deltaEncode(const std::vector<int16_t>& samples);

// ---- Tuning ----
// A playback setting of a sample: its relative note and finetune, and the rate in Hz at which
// the sample's frames are heard when the note C-4 is played.
struct SampleTuning {
    int8_t relativeNote;  // semitones
    int8_t fineTune;      // 1/128 semitone
    double rate;          // frames per second at C-4
};
// The tuning nearest to playing `rate` frames per second for C-4.
SampleTuning tuningForRate(double rate);
// Frequency in Hz of an XM note value (1 = C-0) under our tuning.
double noteHz(int note);

// ---- Instruments ----
// The instruments of the song, numbered as stored (1-based in patterns).
enum Instrument : uint8_t {
    instKick = 1,         // sine body with a falling pitch and a click
    instSnare,            // tuned body and bright noise with a short room
    instClap,             // four noise bursts and a band-passed tail
    instClosedHat,        // metallic square cluster and noise, short
    instOpenHat,          // the same source, long
    instCrash,            // bright noise and partials, long decay
    instReverseCrash,     // the crash reversed, swelling over kReverseCrashRows rows
    instRiser,            // band-passed noise sweeping up over kRiserRows rows
    instTom,              // pitched sine drum
    instBass,             // saw and sub sine with a closing filter, looped
    instPad,              // five detuned saws, soft low-pass, looped
    instStrings,          // seven detuned darker saws, slow attack, looped
    instLead,             // two detuned saws over a square an octave down, looped, vibrato
    instPluck,            // bright decaying saw-square for arpeggios
    instBell,             // frequency-modulated bell
    instStab,             // bright detuned saw chord voice with a short decay
    instCount = instStab  // number of instruments
};

constexpr int kReverseCrashRows =
    15;                         // rows the reverse crash lasts: started 16 rows before a hit, it leaves one row clear
constexpr int kRiserRows = 32;  // rows the riser lasts at C-4 (half that at C-5)

// Synthesises every instrument for a song whose rows last `rowSeconds`; index i holds
// instrument i + 1. The same arguments give the same samples, bit for bit.
std::vector<XmInstrument> synthesiseInstruments(double rowSeconds);

// ---- Composer ----
constexpr int kSongChannels = 16;     // channels of the song
constexpr int kSongSpeed = 6;         // ticks per row
constexpr int kSongBpm = 128;         // a tick is 2.5 / 128 s, a row 117.1875 ms, 64 rows 7.5 s
constexpr int kRowsPerPattern = 64;   // rows of a full pattern: four bars of 16 rows
constexpr int kBreakPatternRows = 2;  // rows of each short pattern of the break, orders 25..32
constexpr int kFirstBreakOrder = 25;  // first order of the break
constexpr int kFinaleOrder = 33;      // first order of the finale
constexpr int kSongOrders = 35;       // orders 0..34

// Seconds a row lasts at the song's speed and tempo.
double songRowSeconds();
// Composes "question.xm" whole: instruments, patterns and orders.
XmModule composeSong();
