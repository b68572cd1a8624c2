// The soundtrack's measures: rendering with libopenmpt, a second load with libxmp, loudness,
// peak, silence, onset strength at the timeline's keys, and the spectrogram picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
constexpr double kOnsetRatioNeeded = 2.0;  // a key's onset over its section's median row onset

// Spectral flux of the mono mix: for each spectrum, the sum over kOnsetBands mel bands of the
// rise in log-compressed band amplitude since kOnsetLag spectra before. Spectrum j is centred on frame
// j * kOnsetHop - kOnsetWindow / 2: the first spectra look at the silence before the song.
std::vector<double> onsetCurve(const std::vector<float>& left, const std::vector<float>& right);
// The strongest onset among the spectra centred in [time, time + kOnsetSpanSeconds).
double onsetAt(const std::vector<double>& curve, double time);

// The startKeys of the show's timeline, in its order; the soundtrack test holds them against
// the timeline table itself.
extern const uint16_t kTimelineKeys[];
extern const int kTimelineKeyCount;  // entries of kTimelineKeys

// A stretch of the song with one character; its rows' onsets give the median a key is held against.
struct Section {
    uint16_t startKey;  // order << 8 | row of its first row
    const char* name;
};
extern const Section kSections[];  // in song order
extern const int kSectionCount;    // entries of kSections

struct KeyOnset {
    uint16_t key;          // order << 8 | row
    const char* section;   // name of the section holding it
    double onset;          // strongest onset within kOnsetSpanSeconds of the row's start
    double sectionMedian;  // median of the same measure over every row of the section
    double ratio;          // onset / sectionMedian
};

// The onset at each key, against the median row onset of its section. A key whose row is
// never played gets onset 0 and ratio 0.
std::vector<KeyOnset> keyOnsets(const OpenmptRender& render, const std::vector<double>& curve,
                                const std::vector<uint16_t>& keys);

// ---- Spectrogram ----
// Writes a spectrogram of the whole rendering as a PNG with sox. False with a reason on failure.
bool writeSpectrogram(const OpenmptRender& render, const std::string& pngPath, const std::string& title,
                      std::string& error);

// ---- Reading ----
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);
