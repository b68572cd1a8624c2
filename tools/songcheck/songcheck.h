// The soundtrack's measures: rendering with libopenmpt, a second load with libxmp, loudness,
// peak, silence, onset strength at the timeline's keys, and the spectrogram picture.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "timeline/keys.h"

// ---- Rendering with libopenmpt ----
constexpr int kCheckRate = 48000;  // Hz: every measure works on a 48 kHz stereo rendering

struct RowStart {
    int order;    // order position
    int row;      // row in its pattern
    double time;  // seconds from the song start at which the row begins, within 0.5 ms
};

struct OpenmptRender {
    std::vector<std::string> log;    // every message libopenmpt logged while loading and playing
    int subsongs = 0;                // sequences libopenmpt found
    int channels = 0;                // channels of the module
    std::vector<int> orderPatterns;  // pattern of each order position
    std::vector<int> patternRows;    // rows of each pattern
    double durationSeconds = 0;      // song length libopenmpt reports
    std::vector<float> left, right;  // the rendering, until the song's end
    std::vector<RowStart> rows;      // every row in the order played, and the return to 0:0 at the end
};

// Loads `file` from memory and renders the whole song once. False with a reason on failure.
bool renderWithOpenmpt(const std::vector<uint8_t>& file, OpenmptRender& out, std::string& error);
// The time a row begins, or -1 when the song never plays it.
double rowTime(const OpenmptRender& render, int order, int row);

// ---- Loading with libxmp ----
struct XmpReport {
    std::string stderrText;          // whatever libxmp wrote to standard error while loading
    std::string type;                // format libxmp recognised
    int sequences = 0;               // sequences libxmp found
    std::vector<int> orderPatterns;  // pattern of each order position
    int restartPosition = -1;        // order the song continues at after its end
    int channels = 0;                // channels of the module
    double durationSeconds = 0;      // length of the first sequence
    int instruments = 0;             // instruments of the module
    int samples = 0;                 // samples of the module
    int samples16Bit = 0;            // of those, samples with 16-bit frames
    int loopedSamples = 0;           // of those, samples with a loop
    int volumeEnvelopes = 0;         // instruments whose volume envelope is on
    int sustainedEnvelopes = 0;      // of those, envelopes with a sustain point
    std::vector<int> samplePanning;  // default panning of every sample
};

bool inspectWithXmp(const std::vector<uint8_t>& file, XmpReport& out, std::string& error);

// ---- Level measures ----
// Largest sample magnitude in dB relative to full scale.
double peakDbfs(const std::vector<float>& left, const std::vector<float>& right);
// Integrated loudness after ITU-R BS.1770-4 (K-weighting, 400 ms blocks with 75 % overlap,
// absolute gate -70 LUFS, relative gate -10 LU), for a 48 kHz stereo signal. -inf when silent.
double integratedLufs(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end);
// Longest run of digital silence (both channels below one 16-bit step) in frames [begin, end), in seconds.
double longestSilence(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end);

// ---- Onsets ----
constexpr int kOnsetWindow = 1024;         // frames of each spectrum (21 ms)
constexpr int kOnsetHop = 240;             // frames between spectra (5 ms)
constexpr int kOnsetLag = 2;               // spectra between the two compared (10 ms)
constexpr int kOnsetBands = 40;            // mel bands the spectra are summed into
constexpr double kOnsetLowHz = 40.0;       // lowest edge of the mel bands
constexpr double kOnsetHighHz = 16000.0;   // highest edge of the mel bands
constexpr double kOnsetSpanSeconds = 0.1;  // the span after a row's start whose strongest onset counts

// Spectral flux of the mono mix: for each spectrum, the sum over kOnsetBands mel bands of the
// rise in log-compressed band amplitude since kOnsetLag spectra before. Spectrum j is centred on frame
// j * kOnsetHop - kOnsetWindow / 2: the first spectra look at the silence before the song.
std::vector<double> onsetCurve(const std::vector<float>& left, const std::vector<float>& right);
// The strongest onset among the spectra centred in [time, time + kOnsetSpanSeconds).
double onsetAt(const std::vector<double>& curve, double time);

constexpr int kRiseWindow = 960;            // frames of each level window of the broadband measure (20 ms)
constexpr int kRiseHop = 48;                // frames between window boundaries (1 ms)
constexpr double kRiseLeadSeconds = 0.005;  // boundaries this long before a row's start count for it
constexpr double kLevelFloorDb = -100.0;    // level of digital silence: a sound after it rises from here

// Level in dB of the mono mix's mean square (0 dB: a full-scale square wave) over the frames in
// [from, to) seconds; frames outside the rendering are silence. Never below kLevelFloorDb.
double levelDb(const std::vector<float>& left, const std::vector<float>& right, double from, double to);
// Broadband onset: for each boundary j at frame j * kRiseHop, the level in dB of the kRiseWindow
// frames after it minus the level of the kRiseWindow frames before it.
std::vector<double> levelRiseCurve(const std::vector<float>& left, const std::vector<float>& right);
// The strongest rise among the boundaries in [time - kRiseLeadSeconds, time + kOnsetSpanSeconds):
// a boundary just after a hit's start already has its first milliseconds in the window before.
double levelRiseAt(const std::vector<double>& curve, double time);

// ---- Onsets at the timeline's keys ----
constexpr double kNeighbourSeconds = 8.0;    // a key is ranked among the rows this close to it, either side
constexpr double kPercentileNeeded = 90.0;   // the rank a key needs on both onset measures
constexpr double kLevelAfterSeconds = 0.05;  // the level rule: the level this long after the key ...
constexpr double kLevelBeforeSeconds = 0.1;  // ... against the level this long before it ...
constexpr double kLevelRiseNeededDb = 3.0;   // ... must be this much higher
constexpr int kChainedKeyRows = 4;  // a key fewer rows than this after the previous key shares its level before

// Percentile rank of `value` among `others`: the share of them below it, ties counted half, in
// percent; 100 when there are none.
double percentileRank(double value, const std::vector<double>& others);

// A stretch of the song with one character, named in the per-key table.
struct Section {
    uint16_t startKey;  // order << 8 | row of its first row
    const char* name;
};
extern const Section kSections[];  // in song order
extern const int kSectionCount;    // entries of kSections

struct KeyOnset {
    uint16_t key;           // order << 8 | row
    const char* section;    // name of the section holding it
    double time;            // seconds at which the key's row begins; -1 when it is never played
    int neighbours;         // rows within kNeighbourSeconds either side, the key's own row left out
    double flux;            // onsetAt the key: mel spectral flux
    double fluxPercentile;  // its rank among the neighbours' flux
    double rise;            // levelRiseAt the key: dB
    double risePercentile;  // its rank among the neighbours' rise
    uint16_t referenceKey;  // key whose kLevelBeforeSeconds are the reference: itself, or the key it follows closely
    double levelBefore;     // dB over the kLevelBeforeSeconds before the reference key
    double levelAfter;      // dB over the kLevelAfterSeconds after the key
    bool passes() const;    // both ranks at kPercentileNeeded and the level kLevelRiseNeededDb up
};

// Both onset measures and the level rule at each key. A key whose row is never played gets
// time -1, zero onsets and ranks, and fails.
std::vector<KeyOnset> keyOnsets(const OpenmptRender& render, const std::vector<double>& fluxCurve,
                                const std::vector<double>& riseCurve, const std::vector<uint16_t>& keys);
// A key as the README writes it, position:row in decimal ("24:48").
std::string keyName(uint16_t key);
// Prints the per-key table and, over the keys after the first, the lowest figure of each measure.
void printKeyOnsets(std::FILE* out, const std::vector<KeyOnset>& keys);

// ---- Spectrogram ----
struct SpectrogramMark {
    double time;        // seconds from the song's start
    std::string label;  // digits and colons, drawn above the picture
};

constexpr int kSpectrogramWidth = 2400;  // pixels of the time axis
constexpr int kSpectrogramHeight = 513;  // pixels of the frequency axis, 0 to 24 kHz (2^n + 1: a fast transform)
constexpr int kSpectrogramLanes = 4;     // rows of labels above it, so that close marks do not overlap

// Writes a spectrogram of the whole rendering as a PNG: sox draws the spectrum, and around it go
// a line with its label at every mark, a time axis in seconds and a frequency axis in kHz.
// False with a reason on failure.
bool writeSpectrogram(const OpenmptRender& render, const std::vector<SpectrogramMark>& marks,
                      const std::string& pngPath, std::string& error);

// ---- Reading ----
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);
