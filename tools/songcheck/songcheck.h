// The soundtrack's measures: rendering with libopenmpt, a second load with libxmp, loudness,
// peak, silence, onset strength at the timeline's keys, the groove, the width, the limits they
// are held to, and the spectrogram picture.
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
    double dropDb;          // dB of the row a bar before the key's previous row over that row (see kDropDb)
    bool drop() const;      // the key comes out of a full-band stop: dropDb at least kDropDb
    bool passes() const;    // both ranks at kPercentileNeeded and the level kLevelRiseNeededDb up
};

constexpr int kRowsPerBeat = 4;   // rows of a beat: the song's bars are 16 rows of sixteenths
constexpr int kRowsPerBar = 16;   // rows of a bar
constexpr double kDropDb = 10.0;  // a stop: the row before a key this far below the same row a bar before

// Both onset measures, the level rule and the drop at each key. A key whose row is never played gets
// time -1, zero onsets and ranks, and fails.
std::vector<KeyOnset> keyOnsets(const OpenmptRender& render, const std::vector<double>& fluxCurve,
                                const std::vector<double>& riseCurve, const std::vector<uint16_t>& keys);
// A key as the README writes it, position:row in decimal ("24:48").
std::string keyName(uint16_t key);
// Prints the per-key table and, over the keys after the first, the lowest figure of each measure.
void printKeyOnsets(std::FILE* out, const std::vector<KeyOnset>& keys);

// ---- Groove and width ----
constexpr double kClaritySmoothSeconds = 0.01;  // sigma of the Gaussian the onset curve is smoothed with
constexpr double kBeatClarityNeeded = 0.8;      // the least beat clarity of every section

// Beat clarity over [from, to) seconds: the onset curve, smoothed by a Gaussian of
// kClaritySmoothSeconds and less its mean over the stretch, correlated with itself one beat
// later (Pearson's r over the overlap, spectra between hops interpolated linearly). 1 when the
// onsets repeat exactly every beat, about 0 when they are unrelated from one beat to the next.
double beatClarity(const std::vector<double>& curve, double from, double to, double beatSeconds);

constexpr double kOnsetPeakSeconds = 0.05;    // an onset is the strongest spectrum this close either side ...
constexpr double kOnsetContextSeconds = 1.0;  // ... at least kOnsetPeakRatio times the curve's mean this close ...
constexpr double kOnsetPeakRatio = 1.5;       // ... either side ...
constexpr double kOnsetFloor = 2.0;           // ... and above this flux
// Onsets a second among the spectra centred in [from, to).
double onsetRate(const std::vector<double>& curve, double from, double to);

constexpr double kWidthSplitHz = 150.0;    // the width is measured above this, the bass's centring below it
constexpr double kSideMidLeast = 0.024;    // the range of side over mid energy above kWidthSplitHz
constexpr double kSideMidMost = 0.194;     //   that modules written by people span when not mono
constexpr double kBassSideMidMost = 0.01;  // below kWidthSplitHz: the bass and kick stay in the centre

// Side over mid energy, S = (L - R) / 2 and M = (L + R) / 2, of both channels through a
// second-order Butterworth high-pass (`above`) or low-pass at kWidthSplitHz. 0 when mono or silent.
double sideMidRatio(const std::vector<float>& left, const std::vector<float>& right, bool above);

// ---- The figures of a song and their limits ----
constexpr size_t kMostBytes = 600000;             // the module's size
constexpr double kLeastLufs = -16.0;              // integrated loudness of the whole song ...
constexpr double kMostLufs = -12.0;               // ... within these
constexpr double kMostPeakDbfs = -1.0;            // peak
constexpr double kMostDurationDifference = 0.01;  // the players' durations, relative
constexpr double kMostDropShare = 0.5;            // share of the keys after 0:0 that come out of a stop

struct SectionFigures {
    const char* name;
    double from, to;     // seconds
    double beatSeconds;  // kRowsPerBeat rows at the section's mean row length
    double beatClarity;  // beatClarity over the section
    double onsetRate;    // onsets a second
};

struct SongFigures {
    size_t bytes = 0;               // the module's size
    double durationDifference = 0;  // libxmp's duration against libopenmpt's, relative
    double peakDbfs = 0;
    double lufs = 0;         // integrated over the whole song
    double sideMid = 0;      // sideMidRatio above kWidthSplitHz
    double bassSideMid = 0;  // sideMidRatio below it
    double onsetRate = 0;    // onsets a second over the whole song
    std::vector<SectionFigures> sections;
    std::vector<KeyOnset> keys;  // at every timeline key
    int drops = 0;               // keys after 0:0 that come out of a stop
};

// Every figure of a module and its renderings.
SongFigures measureSong(const std::vector<uint8_t>& file, const OpenmptRender& render, const XmpReport& xmp);
// Each limit the figures or the players' reports break, as a sentence; empty when all hold.
std::vector<std::string> limitFailures(const SongFigures& figures, const OpenmptRender& render, const XmpReport& xmp);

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
