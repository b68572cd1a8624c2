// The soundtrack's measures: libopenmpt rendering, libxmp inspection, BS.1770 loudness, onsets, spectrogram.
#include "songcheck.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>

#include <libopenmpt/libopenmpt.h>
#include <png.h>
#include <xmp.h>

namespace {

constexpr int kRenderChunk = 48;  // frames per read: row starts are found within 1 ms

// Log callback for libopenmpt. user is the log vector of the OpenmptRender being filled, so that
// object must stay in place while the module exists. limitFailures turns each message kept here
// into a failure.
void collectLog(const char* message, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(message ? message : "");
}

// Packs a position as order in the high byte and row in the low byte: order 24, row 48 gives
// 0x1830. Both must be below 256, or the row would spill into the order.
uint16_t keyOf(int order, int row) { return uint16_t((order << 8) | row); }

// An in-place radix-2 FFT of a power-of-two length.
void fft(std::vector<std::complex<double>>& a)
{
    // The length must be a power of two, as both loops below halve or double their way through it.
    // The result replaces the input and is not scaled; onsetCurve divides by the window's sum
    // instead.
    const size_t n = a.size();
    // Bit-reversal reordering. j counts along with i but carries from the top bit downwards; with
    // n = 8, i = 1 gives j = 4 and i = 3 gives j = 6. Swapping only when i < j keeps a pair from
    // being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins transforms of length len / 2 into transforms of length len, until one covers the whole
    // array. w restarts at 1 for each block, so rounding errors from the repeated multiplication
    // do not build up across blocks.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * 3.14159265358979323846 / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                // Both inputs are read before either slot is written, because the outputs go to
                // the same two places.
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// A biquad in direct form I.
struct Biquad {
    // Coefficients scaled so that the one for the current output is 1; a1 and a2 are subtracted in
    // step. The history starts at zero and belongs to one signal, so each channel needs its own
    // Biquad.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values must be moved first; taking x1 = x before x2 = x1 would lose the
        // previous sample.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting filter at 48 kHz: a high shelf and a high-pass.
Biquad kShelf() { return {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585}; }
// The numerator 1, -2, 1 blocks a constant offset, so DC in the rendering adds no loudness once
// the filter has settled. Both sets of coefficients depend on the sampling rate, so a change of
// kCheckRate needs new ones.
Biquad kHighPass() { return {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}; }

}  // namespace

// Start keys are order << 8 | row, so 0x1830 is order 24, row 48. They must ascend: keyOnsets
// stops its search at the first later start, and measureSong takes the next entry's start as a
// section's end.
const Section kSections[] = {
    {0x0000, "opening"},    // pads and bells over the logo
    {0x0200, "beat"},       // the kick enters
    {0x0400, "tunnel"},     // full drums and bass
    {0x0500, "variation"},  // the tunnel's variation
    {0x0600, "credits"},    // stabs over the credit panels
    {0x0800, "planes"},     // the planes theme, one new part per pattern
    {0x1000, "greetings"},  // half time, the warmest part
    {0x1200, "rising"},     // B minor, then C minor
    {0x1600, "climax"},     // everything together
    {0x1830, "break"},      // the impact and the riser
    {0x2100, "finale"},     // the answer and the final chord
};
const int kSectionCount = int(sizeof(kSections) / sizeof(kSections[0]));

// Returns false if the file cannot be opened or a read fails. In the second case out holds the
// bytes read so far; in the first it is left untouched.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // The error flag has to be read before fclose, which ends the stream's life.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Plays the module through once in small reads and asks the player for its position after each
// one. That yields the samples and the list of rows in the order they were played, including rows
// reached by jumps and breaks.
bool renderWithOpenmpt(const std::vector<uint8_t>& file, OpenmptRender& out, std::string& error)
{
    // Cleared before the address of out.log is handed to libopenmpt, so messages from loading
    // survive, also when the module is refused.
    out = OpenmptRender{};
    int code = 0;
    const char* message = nullptr;
    openmpt_module* mod = openmpt_module_create_from_memory2(file.data(), file.size(), collectLog, &out.log, nullptr,
                                                             nullptr, &code, &message, nullptr);
    if (!mod) {
        // The text is copied into error before the library's string is freed.
        error = std::string("libopenmpt refused the module: ") + (message ? message : "no reason given");
        openmpt_free_string(message);
        return false;
    }
    openmpt_free_string(message);
    out.subsongs = openmpt_module_get_num_subsongs(mod);
    out.channels = openmpt_module_get_num_channels(mod);
    for (int i = 0; i < openmpt_module_get_num_orders(mod); ++i)
        out.orderPatterns.push_back(openmpt_module_get_order_pattern(mod, i));
    for (int p = 0; p < openmpt_module_get_num_patterns(mod); ++p)
        out.patternRows.push_back(openmpt_module_get_pattern_num_rows(mod, p));
    out.durationSeconds = openmpt_module_get_duration_seconds(mod);

    // One second more than the stated duration, to spare the vectors from growing. This is a
    // reservation only; the length comes from what the player delivers.
    const size_t expected = size_t(out.durationSeconds * kCheckRate) + kCheckRate;
    out.left.reserve(expected);
    out.right.reserve(expected);
    float buffer[2 * kRenderChunk];
    // The loop below records changes of position, so the row the song starts on has to be entered
    // by hand at time 0.
    int order = openmpt_module_get_current_order(mod), row = openmpt_module_get_current_row(mod);
    out.rows.push_back({order, row, 0.0});
    for (;;) {
        const size_t before = out.left.size();
        const size_t got = openmpt_module_read_interleaved_float_stereo(mod, kCheckRate, kRenderChunk, buffer);
        if (got == 0)
            break;
        for (size_t i = 0; i < got; ++i) {
            out.left.push_back(buffer[2 * i]);
            out.right.push_back(buffer[2 * i + 1]);
        }
        // The position is known only after a read, so a row start lies somewhere inside the frames
        // just read. Either a new order or a new row number counts as a change.
        const int o = openmpt_module_get_current_order(mod), r = openmpt_module_get_current_row(mod);
        if (o != order || r != row) {
            order = o;
            row = r;
            // The middle of the read is taken as the start, at most half a read off. With 48000
            // frames before it and 48 read, that is 48024 / 48000 = 1.0005 s.
            out.rows.push_back({o, r, (double(before) + 0.5 * double(got)) / kCheckRate});
        }
    }
    openmpt_module_destroy(mod);
    return true;
}

// Gives the first time a row was played, so a row heard again after a jump keeps its first time.
// The result is -1 if it was not played, the same mark KeyOnset::time uses.
double rowTime(const OpenmptRender& render, int order, int row)
{
    for (const RowStart& r : render.rows)
        if (r.order == order && r.row == row)
            return r.time;
    return -1.0;
}

// Loads the module with libxmp and copies its structure and duration for comparison with
// libopenmpt's view. Nothing is played. Text the loader prints becomes part of the report, and
// limitFailures treats it as a failure.
bool inspectWithXmp(const std::vector<uint8_t>& file, XmpReport& out, std::string& error)
{
    out = XmpReport{};
    xmp_context ctx = xmp_create_context();
    if (!ctx) {
        error = "libxmp could not make a context";
        return false;
    }
    // Whatever the loader says on standard error is caught in a temporary file.
    std::fflush(stderr);
    // Descriptor 2 itself is redirected, since the library writes there directly and not through
    // this program. saved keeps the real standard error. If the file or the copy cannot be had,
    // loading goes on without capture and stderrText stays empty.
    std::FILE* capture = std::tmpfile();
    const int saved = dup(2);
    if (capture && saved >= 0)
        dup2(fileno(capture), 2);
    const int result = xmp_load_module_from_memory(ctx, file.data(), long(file.size()));
    // Pushes out text still buffered in stderr while descriptor 2 points at the temporary file;
    // after the switch back it would land on the real standard error.
    std::fflush(stderr);
    if (capture && saved >= 0) {
        dup2(saved, 2);
        close(saved);
        // The loader's writes moved the file position that capture shares with descriptor 2, so
        // reading has to start again from the top.
        std::rewind(capture);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0)
            out.stderrText.append(buffer, n);
    }
    if (capture)
        std::fclose(capture);
    // Checked only after standard error is back in place, so the failure path needs no restoring
    // of its own and stderrText is filled either way.
    if (result != 0) {
        error = "libxmp refused the module (error " + std::to_string(result) + ")";
        xmp_free_context(ctx);
        return false;
    }
    // mi.mod points into data owned by the context. Everything wanted from it is copied into out
    // before the module is released at the end.
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    const xmp_module* m = mi.mod;
    out.type = m->type;
    out.sequences = mi.num_sequences;
    for (int i = 0; i < m->len; ++i)
        out.orderPatterns.push_back(m->xxo[i]);
    out.restartPosition = m->rst;
    out.channels = m->chn;
    // Durations come in milliseconds. The first sequence is the one compared with libopenmpt's
    // duration; a module without sequences counts as 0 s.
    out.durationSeconds = mi.num_sequences > 0 ? mi.seq_data[0].duration / 1000.0 : 0.0;
    out.instruments = m->ins;
    out.samples = m->smp;
    for (int s = 0; s < m->smp; ++s) {
        if (m->xxs[s].flg & XMP_SAMPLE_16BIT)
            ++out.samples16Bit;
        if (m->xxs[s].flg & XMP_SAMPLE_LOOP)
            ++out.loopedSamples;
    }
    // aei is the amplitude envelope. A sustain flag counts only when the envelope is switched on,
    // so sustainedEnvelopes cannot exceed volumeEnvelopes.
    for (int i = 0; i < m->ins; ++i) {
        const xmp_instrument& ins = m->xxi[i];
        if (ins.aei.flg & XMP_ENVELOPE_ON) {
            ++out.volumeEnvelopes;
            if (ins.aei.flg & XMP_ENVELOPE_SUS)
                ++out.sustainedEnvelopes;
        }
        // One panning value per sub-instrument, in instrument order; a sample used by two
        // sub-instruments appears twice.
        for (int s = 0; s < ins.nsm; ++s)
            out.samplePanning.push_back(ins.sub[s].pan);
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return true;
}

// Highest absolute sample of either channel in dB relative to 1.0: a peak of 0.5 gives about
// -6.02. Peaks between samples are not estimated. Silence or empty input gives minus infinity.
double peakDbfs(const std::vector<float>& left, const std::vector<float>& right)
{
    double peak = 0;
    for (float v : left)
        peak = std::max(peak, double(std::fabs(v)));
    for (float v : right)
        peak = std::max(peak, double(std::fabs(v)));
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// Gated loudness of frames [begin, end). The K-weighted power is summed in 100 ms steps, the steps
// are combined into overlapping 400 ms blocks, and the blocks are averaged twice, the second time
// with a gate set by the first average. Minus infinity means there was nothing to measure.
double integratedLufs(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end)
{
    constexpr size_t kBlock = kCheckRate * 4 / 10;  // 400 ms
    constexpr size_t kStep = kBlock / 4;            // 75 % overlap
    end = std::min(end, std::min(left.size(), right.size()));
    // A stretch shorter than one block has no loudness. This also guards the subtraction, as the
    // positions are unsigned.
    if (end <= begin || end - begin < kBlock)
        return -std::numeric_limits<double>::infinity();
    // Squared K-weighted samples of both channels, summed per step of 100 ms.
    const size_t steps = (end - begin) / kStep;
    // Holds sums, not means; the division comes when blocks are formed. A remainder shorter than
    // 100 ms at the end of the stretch is left out.
    std::vector<double> power(steps, 0.0);
    const std::vector<float>* channels[2] = {&left, &right};
    for (const std::vector<float>* ch : channels) {
        // Fresh filters for each channel, starting from silence at begin, so a stretch is measured
        // without the ringing of what came before it.
        Biquad shelf = kShelf(), high = kHighPass();
        for (size_t i = 0; i < steps * kStep; ++i) {
            const double y = high.step(shelf.step((*ch)[begin + i]));
            power[i / kStep] += y * y;
        }
    }
    std::vector<double> blocks;  // mean square of each 400 ms block, channels summed
    // Blocks start 100 ms apart and share steps: 5 steps give 2 blocks, from steps 0..3 and 1..4.
    // Dividing by kBlock gives the mean square, as the four steps hold exactly that many frames.
    for (size_t s = 0; s + 4 <= steps; ++s)
        blocks.push_back((power[s] + power[s + 1] + power[s + 2] + power[s + 3]) / kBlock);
    auto loudness = [](double z) { return -0.691 + 10.0 * std::log10(z); };
    // Averages the powers, not the decibels, of the blocks louder than gate. The test for z > 0
    // keeps the logarithm away from zero, and a result of 0 says that no block passed.
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double z : blocks)
            if (z > 0 && loudness(z) > gate) {
                sum += z;
                ++n;
            }
        return n ? sum / double(n) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0)
        return -std::numeric_limits<double>::infinity();
    // The second gate lies 10 dB under the loudness found first, so quiet passages do not pull the
    // figure down. A first result of -14 LUFS sets it at -24 LUFS.
    const double relative = gatedMean(loudness(absolute) - 10.0);
    return relative > 0 ? loudness(relative) : -std::numeric_limits<double>::infinity();
}

// Longest run, in seconds, of frames in [begin, end) where both channels stay under one 16-bit
// step. A sound in one channel alone ends the run; 24000 quiet frames in a row give 0.5 s.
double longestSilence(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end)
{
    constexpr float kStep16 = 1.0f / 32768.0f;  // one step of a 16-bit output
    end = std::min(end, std::min(left.size(), right.size()));
    size_t run = 0, longest = 0;
    for (size_t i = begin; i < end; ++i) {
        // The run is raised before the comparison, so the current frame is counted and a silence
        // reaching to the end needs no extra step after the loop.
        if (std::fabs(left[i]) < kStep16 && std::fabs(right[i]) < kStep16)
            longest = std::max(longest, ++run);
        else
            run = 0;
    }
    return double(longest) / kCheckRate;
}

// Spectral flux of the mono mix. Spectrum j covers the kOnsetWindow frames that end at frame j *
// kOnsetHop, and its value is the summed rise of the mel bands over the spectrum kOnsetLag
// earlier. onsetAt, beatClarity and onsetRate all rely on this indexing.
std::vector<double> onsetCurve(const std::vector<float>& left, const std::vector<float>& right)
{
    // The song is heard after silence: frames before the first count as zero, so that the
    // first sound has an onset like any other.
    const size_t frames = std::min(left.size(), right.size());
    // An empty curve is the answer for a song shorter than one window; onsetAt then gives 0.
    if (frames < size_t(kOnsetWindow))
        return {};
    // The last window ends at (spectra - 1) * kOnsetHop, which is no more than frames. That is why
    // mono checks for indices below 0 but not for any past the end.
    const size_t spectra = frames / kOnsetHop + 1;
    auto mono = [&](long i) { return i < 0 ? 0.0 : 0.5 * (double(left[size_t(i)]) + double(right[size_t(i)])); };
    std::vector<double> window(kOnsetWindow);
    double windowSum = 0;
    // A Hann window, which fades both ends to keep strong tones from leaking into distant bins.
    // Its sum is kept to undo its gain when magnitudes are turned into amplitudes.
    for (int i = 0; i < kOnsetWindow; ++i) {
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / kOnsetWindow);
        windowSum += window[size_t(i)];
    }
    // Triangular mel bands: each bin's share of each band, so that every octave counts alike
    // rather than the top octaves holding most of the bins.
    auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    auto hzOf = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    // Edges equally spaced on the mel scale. Band b rises from edge b to a peak at edge b + 1 and
    // falls to edge b + 2, so neighbouring bands overlap and two more edges than bands are needed.
    std::vector<double> edges(kOnsetBands + 2);
    for (int b = 0; b < kOnsetBands + 2; ++b)
        edges[size_t(b)] = hzOf(mel(kOnsetLowHz) + (mel(kOnsetHighHz) - mel(kOnsetLowHz)) * b / (kOnsetBands + 1));
    const int bins = kOnsetWindow / 2;
    struct BandBin {
        int band, bin;
        double weight;
    };
    // The triangle weights are the same for every spectrum, so the nonzero ones are listed once.
    // Bin 0 is left out because it holds only the constant offset.
    std::vector<BandBin> shares;
    for (int b = 0; b < kOnsetBands; ++b)
        for (int k = 1; k < bins; ++k) {
            const double hz = double(k) * kCheckRate / kOnsetWindow;
            const double lo = edges[size_t(b)], mid = edges[size_t(b) + 1], hi = edges[size_t(b) + 2];
            if (hz > lo && hz < hi)
                shares.push_back({b, k, hz <= mid ? (hz - lo) / (mid - lo) : (hi - hz) / (hi - mid)});
        }
    // A ring of the last kOnsetLag + 1 band spectra. The row after the current one is the oldest:
    // with a lag of 2, say, spectrum 5 is stored in row 2 and compared with row 0, which was
    // written at spectrum 3.
    std::vector<std::vector<double>> history(kOnsetLag + 1, std::vector<double>(kOnsetBands, 0.0));
    std::vector<double> curve(spectra, 0.0);
    std::vector<double> amplitude(static_cast<size_t>(bins)), energy(static_cast<size_t>(kOnsetBands));
    std::vector<std::complex<double>> a(kOnsetWindow);
    for (size_t j = 0; j < spectra; ++j) {
        // Negative for the early spectra, which reach back before the song, so it must be a signed
        // type.
        const long start = long(j * kOnsetHop) - kOnsetWindow;
        for (int i = 0; i < kOnsetWindow; ++i)
            a[size_t(i)] = mono(start + i) * window[size_t(i)];
        fft(a);
        // Magnitude as a sinusoid's amplitude.
        for (int k = 0; k < bins; ++k)
            amplitude[size_t(k)] = std::abs(a[size_t(k)]) * 2.0 / windowSum;
        std::vector<double>& now = history[j % (kOnsetLag + 1)];
        const std::vector<double>& then = history[(j + 1) % (kOnsetLag + 1)];  // kOnsetLag spectra ago
        std::fill(energy.begin(), energy.end(), 0.0);
        // Weights are applied to squared amplitudes; the square root taken below turns a band's
        // energy back into an amplitude before it is compressed.
        for (const BandBin& s : shares)
            energy[size_t(s.band)] += s.weight * amplitude[size_t(s.bin)] * amplitude[size_t(s.bin)];
        double flux = 0;
        for (int b = 0; b < kOnsetBands; ++b) {
            // Compressed so that soft parts count too.
            now[size_t(b)] = std::log1p(1000.0 * std::sqrt(energy[size_t(b)]));
            // The first kOnsetLag spectra have nothing to be compared with and keep a flux of 0.
            // Falling bands are cut to 0, so a sound that ends does not cancel one that begins.
            if (j >= size_t(kOnsetLag))
                flux += std::max(0.0, now[size_t(b)] - then[size_t(b)]);
        }
        curve[j] = flux;
    }
    return curve;
}

// Strongest flux among spectra whose centres lie in [time, time + kOnsetSpanSeconds). The result
// is 0 if there are none.
double onsetAt(const std::vector<double>& curve, double time)
{
    double best = 0;
    // Spectrum j is centred kOnsetWindow / 2 frames before j * kOnsetHop, hence the added half
    // window. With a window of 2048 and a hop of 256, say, 1 s gives 49024 / 256 = 191.5, so the
    // search starts at 192.
    const double first = time * kCheckRate + kOnsetWindow / 2.0;
    const long j0 = std::max(0L, long(std::ceil(first / kOnsetHop)));
    for (long j = j0; j < long(curve.size()); ++j) {
        const double centre = (double(j) * kOnsetHop - kOnsetWindow / 2.0) / kCheckRate;
        if (centre >= time + kOnsetSpanSeconds)
            break;
        // Tested again because rounding in the division above can let in a spectrum centred just
        // before time.
        if (centre >= time)
            best = std::max(best, curve[size_t(j)]);
    }
    return best;
}

namespace {

// Mean square of the mono mix over frames [a, b); frames outside the rendering are silence.
double meanSquare(const std::vector<float>& left, const std::vector<float>& right, long a, long b)
{
    const long frames = long(std::min(left.size(), right.size()));
    double sum = 0;
    for (long i = std::max(a, 0L); i < std::min(b, frames); ++i) {
        const double m = 0.5 * (double(left[size_t(i)]) + double(right[size_t(i)]));
        sum += m * m;
    }
    // Divides by the full length b - a, so frames outside the rendering lower the mean as silence
    // would. An empty range gives 0.
    return b > a ? sum / double(b - a) : 0.0;
}

// Ten times the logarithm, as the input is already a square. The floor stands in for silence, so
// differences between two levels stay finite.
double toDb(double meanSquare)
{
    return std::max(kLevelFloorDb, meanSquare > 0 ? 10.0 * std::log10(meanSquare) : kLevelFloorDb);
}

}  // namespace

// Level of the mono mix over [from, to) seconds, each end rounded to the nearest frame. Times
// before the start or after the end are allowed and count as silence.
double levelDb(const std::vector<float>& left, const std::vector<float>& right, double from, double to)
{
    return toDb(meanSquare(left, right, long(std::lround(from * kCheckRate)), long(std::lround(to * kCheckRate))));
}

// Entry j is the level of the kRiseWindow frames after frame j * kRiseHop minus the level of as
// many frames before it, in dB. Positive values are rises.
std::vector<double> levelRiseCurve(const std::vector<float>& left, const std::vector<float>& right)
{
    const size_t frames = std::min(left.size(), right.size());
    // Running sums of the mono mix's squares, so each window's mean is one difference.
    std::vector<double> sums(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double m = 0.5 * (double(left[i]) + double(right[i]));
        sums[i + 1] = sums[i] + m * m;
    }
    auto window = [&](long a) {
        // Both ends are clamped to the song while the divisor stays kRiseWindow, so the part
        // outside counts as silence. At j = 0 the window before is empty and sits on the floor,
        // which lets the first sound register as a rise.
        const long lo = std::clamp(a, 0L, long(frames)), hi = std::clamp(a + kRiseWindow, 0L, long(frames));
        return toDb((sums[size_t(hi)] - sums[size_t(lo)]) / kRiseWindow);
    };
    std::vector<double> curve(frames / kRiseHop + 1);
    for (size_t j = 0; j < curve.size(); ++j) {
        const long b = long(j) * kRiseHop;
        curve[j] = window(b) - window(b - kRiseWindow);
    }
    return curve;
}

// Largest rise from kRiseLeadSeconds before time up to, but not including, kOnsetSpanSeconds after
// it. If the curve has no entry there, the result is 0.
double levelRiseAt(const std::vector<double>& curve, double time)
{
    double best = -std::numeric_limits<double>::infinity();
    // The 1e-9 keeps a position that should be a whole number, but came out a hair above it, from
    // being rounded up past its own entry.
    const long j0 = std::max(0L, long(std::ceil((time - kRiseLeadSeconds) * kCheckRate / kRiseHop - 1e-9)));
    for (long j = j0; j < long(curve.size()) && double(j) * kRiseHop < (time + kOnsetSpanSeconds) * kCheckRate; ++j)
        best = std::max(best, curve[size_t(j)]);
    return std::isinf(best) ? 0.0 : best;
}

// Percentage of others below value, with ties counting half: 5 against 1, 5, 7 and 9 gives (1 +
// 0.5) / 4, or 37.5. With nothing to compare against, the value ranks at 100.
double percentileRank(double value, const std::vector<double>& others)
{
    if (others.empty())
        return 100.0;
    double below = 0;
    for (double v : others)
        below += v < value ? 1.0 : v == value ? 0.5 : 0.0;
    return 100.0 * below / double(others.size());
}

// dropDb stays 0 for a key that was not played or has less than a bar and a row before it.
bool KeyOnset::drop() const { return dropDb >= kDropDb; }

// A key has to rank high among its neighbours in both flux and level rise, and also be louder than
// the music before its reference key. A key that was not played fails on time.
bool KeyOnset::passes() const
{
    return time >= 0 && fluxPercentile >= kPercentileNeeded && risePercentile >= kPercentileNeeded &&
           levelAfter - levelBefore >= kLevelRiseNeededDb;
}

// Judges each timeline key against the rows played near it. Flux and rise are first read for every
// row, so a key's rank compares like with like. The result has one entry per key, in the order
// given, including keys that were not played.
std::vector<KeyOnset> keyOnsets(const OpenmptRender& render, const std::vector<double>& fluxCurve,
                                const std::vector<double>& riseCurve, const std::vector<uint16_t>& keys)
{
    // Both measures for every row as it was played, up to the return to order 0 after the end.
    std::vector<double> times, flux, rise;
    // Row times ascend, so this filter cuts rows off the end only. Index i therefore means the
    // same row in times and in render.rows, which indexOf depends on.
    for (const RowStart& r : render.rows)
        if (r.time < render.durationSeconds - 0.001) {
            times.push_back(r.time);
            flux.push_back(onsetAt(fluxCurve, r.time));
            rise.push_back(levelRiseAt(riseCurve, r.time));
        }
    // The last section starting at or before the key: 0x0450 lies between 0x0400 and 0x0500 and
    // belongs to "tunnel". A key before the first start would get section 0.
    auto sectionOf = [](uint16_t key) {
        int s = 0;
        while (s + 1 < kSectionCount && key >= kSections[s + 1].startKey)
            ++s;
        return s;
    };
    // Position in the sequence as played, which differs from order and row arithmetic where the
    // song jumps or breaks. A repeated row gives its first playing.
    auto indexOf = [&](uint16_t key) {
        for (size_t i = 0; i < times.size(); ++i)
            if (keyOf(render.rows[i].order, render.rows[i].row) == key)
                return long(i);
        return -1L;
    };
    std::vector<KeyOnset> out;
    long previous = -1;  // row index of the previous key
    uint16_t reference = 0;
    for (uint16_t key : keys) {
        // Positional, so it must follow the order of KeyOnset's members. It starts with time -1
        // and both levels on the floor, which makes a key that was not played fail in passes.
        KeyOnset k{key, kSections[sectionOf(key)].name, -1, 0, 0, 0, 0, 0, key, kLevelFloorDb, kLevelFloorDb, 0};
        const long i = indexOf(key);
        // Leaves previous and reference as they were, so the next key is measured from the last
        // one that was played.
        if (i < 0) {
            out.push_back(k);
            continue;
        }
        k.time = times[size_t(i)];
        k.flux = flux[size_t(i)];
        k.rise = rise[size_t(i)];
        std::vector<double> nearFlux, nearRise;
        // The key's own row is left out, as it would tie with itself and shift its rank.
        for (size_t n = 0; n < times.size(); ++n)
            if (long(n) != i && std::fabs(times[n] - k.time) <= kNeighbourSeconds) {
                nearFlux.push_back(flux[n]);
                nearRise.push_back(rise[n]);
            }
        k.neighbours = int(nearFlux.size());
        k.fluxPercentile = percentileRank(k.flux, nearFlux);
        k.risePercentile = percentileRank(k.rise, nearRise);
        // Keys that follow closely share the first one's reference, so the level before is taken
        // ahead of the whole chain and not inside the preceding hit. The distance is to the
        // previous key: with a limit of 8 rows, say, keys at rows 100, 104 and 108 all refer to
        // 100.
        if (previous < 0 || i - previous >= kChainedKeyRows)
            reference = key;
        k.referenceKey = reference;
        // The lookup cannot miss, because reference is set only to a key that was found among the
        // played rows.
        const double referenceTime = times[size_t(indexOf(reference))];
        k.levelBefore = levelDb(render.left, render.right, referenceTime - kLevelBeforeSeconds, referenceTime);
        k.levelAfter = levelDb(render.left, render.right, k.time, k.time + kLevelAfterSeconds);
        // Compares the row just before the key with the row one bar earlier. With 16 rows a bar,
        // say, a key at index 20 compares rows 3 and 19; a large positive result means the music
        // had stopped. The condition keeps the earlier index from going below 0.
        if (i >= kRowsPerBar + 1) {
            const double rowStart = times[size_t(i) - 1], barStart = times[size_t(i) - 1 - kRowsPerBar];
            k.dropDb = levelDb(render.left, render.right, barStart, times[size_t(i) - kRowsPerBar]) -
                       levelDb(render.left, render.right, rowStart, k.time);
        }
        previous = i;
        out.push_back(k);
    }
    return out;
}

// Decimal order and row, so 0x1830 becomes "24:48". The result holds digits and a colon, the
// characters writeSpectrogram accepts in a label.
std::string keyName(uint16_t key) { return std::to_string(key >> 8) + ":" + std::to_string(key & 0xFF); }

// Prints one line per key and then the weakest figures. The first key is listed but neither judged
// nor ranked, which matches limitFailures and the count of drops.
void printKeyOnsets(std::FILE* out, const std::vector<KeyOnset>& keys)
{
    std::fprintf(out,
                 "flux = strongest mel spectral flux, rise = strongest 20 ms level rise (dB), each within %.0f ms of\n"
                 "the row's start, ranked among the rows within %.0f s either side (need %.0f); level = dB over the\n"
                 "%.0f ms after the key against the %.0f ms before the reference key (need +%.0f); stop = dB of the\n"
                 "row a bar before the key's previous row over that row (a stop from %.0f)\n",
                 kOnsetSpanSeconds * 1000, kNeighbourSeconds, kPercentileNeeded, kLevelAfterSeconds * 1000,
                 kLevelBeforeSeconds * 1000, kLevelRiseNeededDb, kDropDb);
    std::fprintf(out, "  key    time s  section    rows   flux  rank   rise  rank  level  (ref)    stop\n");
    const KeyOnset* lowest[3] = {nullptr, nullptr, nullptr};  // flux rank, rise rank, level rise
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyOnset& k = keys[i];
        char reference[16];  // "(1:31)"
        std::snprintf(reference, sizeof reference, "(%s)", keyName(k.referenceKey).c_str());
        std::fprintf(out, "  %-5s %7.2f  %-10s %4d %6.1f %5.1f %6.1f %5.1f %+6.1f  %-7s %5.1f%s%s\n",
                     keyName(k.key).c_str(), k.time, k.section, k.neighbours, k.flux, k.fluxPercentile, k.rise,
                     k.risePercentile, k.levelAfter - k.levelBefore, reference, k.dropDb, k.drop() ? "  stop" : "",
                     i == 0 || k.passes() ? "" : "  FAILS");
        if (i == 0)
            continue;
        // The strict comparison keeps the earliest key when two are equally low. The three
        // pointers refer to elements of keys, which does not change here.
        if (!lowest[0] || k.fluxPercentile < lowest[0]->fluxPercentile)
            lowest[0] = &k;
        if (!lowest[1] || k.risePercentile < lowest[1]->risePercentile)
            lowest[1] = &k;
        if (!lowest[2] || k.levelAfter - k.levelBefore < lowest[2]->levelAfter - lowest[2]->levelBefore)
            lowest[2] = &k;
    }
    // The three pointers are first set for the same key, so testing one covers the others. They
    // are null if there is no key after the first.
    if (lowest[0])
        std::fprintf(out, "lowest after 0:0: flux rank %.1f at %s, rise rank %.1f at %s, level %+.1f dB at %s\n",
                     lowest[0]->fluxPercentile, keyName(lowest[0]->key).c_str(), lowest[1]->risePercentile,
                     keyName(lowest[1]->key).c_str(), lowest[2]->levelAfter - lowest[2]->levelBefore,
                     keyName(lowest[2]->key).c_str());
}

// Correlation of the smoothed onset curve over [from, to) with itself one beat later. An exact
// repeat gives 1, an unrelated pattern about 0, and onsets falling between the beats can make it
// negative.
double beatClarity(const std::vector<double>& curve, double from, double to, double beatSeconds)
{
    // Spectrum j is centred on (j * kOnsetHop - kOnsetWindow / 2) / kCheckRate seconds.
    auto indexAt = [](double t) { return (t * kCheckRate + kOnsetWindow / 2.0) / kOnsetHop; };
    const long first = std::max(0L, long(std::ceil(indexAt(from))));
    const long end = std::min(long(curve.size()), long(std::ceil(indexAt(to))));
    const double lag = beatSeconds * kCheckRate / kOnsetHop;
    // Asks for about two beats of curve, so that there is more than a beat of pairs to compare. It
    // also turns away a beat length of 0, which measureSong passes for a section without rows.
    if (end - first < long(2 * lag) + 2 || lag <= 0)
        return 0.0;
    // Smoothing, over the whole curve so that the stretch's edges see their neighbours.
    const double sigma = kClaritySmoothSeconds * kCheckRate / kOnsetHop;
    // The Gaussian is cut off at three sigma, and weight k is stored at k + reach. Smoothing lets
    // hits that are a spectrum or so off the beat still overlap.
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> kernel(size_t(2 * reach + 1));
    double kernelSum = 0;
    for (int k = -reach; k <= reach; ++k)
        kernelSum += kernel[size_t(k + reach)] = std::exp(-0.5 * k * k / (sigma * sigma));
    std::vector<double> e(size_t(end - first));
    for (long j = first; j < end; ++j) {
        double sum = 0;
        // Neighbours beyond the ends of the curve are skipped while the divisor stays the full
        // kernel sum, so they count as zero.
        for (int k = -reach; k <= reach; ++k)
            if (j + k >= 0 && j + k < long(curve.size()))
                sum += kernel[size_t(k + reach)] * curve[size_t(j + k)];
        e[size_t(j - first)] = sum / kernelSum;
    }
    // The curve has no negative values, so without taking off the mean it would correlate with
    // itself at almost any lag.
    double mean = 0;
    for (double v : e)
        mean += v;
    mean /= double(e.size());
    for (double& v : e)
        v -= mean;
    // A beat is seldom a whole number of spectra. A lag of 43.7 reads 0.3 of the value 43 later
    // and 0.7 of the value 44 later.
    const long whole = long(lag);
    const double part = lag - double(whole);
    double xy = 0, xx = 0, yy = 0;
    // The bound leaves room for the second value of the interpolation, one past the whole lag.
    for (size_t n = 0; n + size_t(whole) + 1 < e.size(); ++n) {
        const double x = e[n], y = (1 - part) * e[n + size_t(whole)] + part * e[n + size_t(whole) + 1];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    // Dividing by both energies removes the loudness of the stretch from the result. A flat curve
    // has no energy left and gives 0.
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// Counts peaks of the flux curve per second of [from, to). A peak must reach kOnsetFloor, be the
// strongest within kOnsetPeakSeconds and stand kOnsetPeakRatio times above the mean around it.
double onsetRate(const std::vector<double>& curve, double from, double to)
{
    auto centre = [](long j) { return (double(j) * kOnsetHop - kOnsetWindow / 2.0) / kCheckRate; };
    const long peak = long(std::lround(kOnsetPeakSeconds * kCheckRate / kOnsetHop));
    const long context = long(std::lround(kOnsetContextSeconds * kCheckRate / kOnsetHop));
    const long n = long(curve.size());
    // Running sums, so the mean around any spectrum is one subtraction however wide the context
    // is.
    std::vector<double> sums(size_t(n) + 1, 0.0);
    for (long j = 0; j < n; ++j)
        sums[size_t(j) + 1] = sums[size_t(j)] + curve[size_t(j)];
    int onsets = 0;
    for (long j = 0; j < n; ++j) {
        if (centre(j) < from || centre(j) >= to || curve[size_t(j)] < kOnsetFloor)
            continue;
        bool strongest = true;
        // On equal values the earlier spectrum wins, so a flat top counts as one onset. The
        // neighbours searched may lie outside [from, to), which keeps a slope at the edge from
        // passing for a peak.
        for (long k = std::max(0L, j - peak); k <= std::min(n - 1, j + peak) && strongest; ++k)
            strongest = curve[size_t(k)] < curve[size_t(j)] || (curve[size_t(k)] == curve[size_t(j)] && k >= j);
        // Near the ends of the curve the context is shorter, and the mean is divided by the number
        // of spectra it really has.
        const long a = std::max(0L, j - context), b = std::min(n, j + context + 1);
        const double mean = (sums[size_t(b)] - sums[size_t(a)]) / double(b - a);
        if (strongest && curve[size_t(j)] >= kOnsetPeakRatio * mean)
            ++onsets;
    }
    return to > from ? onsets / (to - from) : 0.0;
}

// Energy of the difference between the channels over the energy of their sum, above or below
// kWidthSplitHz. Identical channels give 0, and a sound in one channel alone gives 1.
double sideMidRatio(const std::vector<float>& left, const std::vector<float>& right, bool above)
{
    // Second-order Butterworth at kWidthSplitHz by the bilinear transform.
    const double k = std::tan(3.14159265358979323846 * kWidthSplitHz / kCheckRate), q = std::sqrt(0.5);
    // Scales the coefficients so that the one for the current output is 1, as Biquad::step
    // expects.
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
    // Both filters share a1 and a2 and differ in the numerator: the high-pass blocks a constant
    // signal, the low-pass the highest frequency.
    const Biquad filter = above ? Biquad{norm, -2.0 * norm, norm, a1, a2}
                                : Biquad{k * k * norm, 2.0 * k * k * norm, k * k * norm, a1, a2};
    // Two copies, because the history inside a filter must not mix the channels.
    Biquad l = filter, r = filter;
    double side = 0, mid = 0;
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        const double x = l.step(left[i]), y = r.step(right[i]);
        side += 0.25 * (x - y) * (x - y);
        mid += 0.25 * (x + y) * (x + y);
    }
    return mid > 0 ? side / mid : 0.0;
}

// Gathers the figures that main prints and limitFailures judges; nothing is judged here. It needs
// the rendering and the libxmp report of the same file.
SongFigures measureSong(const std::vector<uint8_t>& file, const OpenmptRender& render, const XmpReport& xmp)
{
    SongFigures f;
    f.bytes = file.size();
    // A fraction of libopenmpt's duration, so 0.01 means 1 %. A rendering without a duration
    // counts as fully different.
    f.durationDifference = render.durationSeconds > 0
                               ? std::fabs(xmp.durationSeconds - render.durationSeconds) / render.durationSeconds
                               : 1.0;
    f.peakDbfs = peakDbfs(render.left, render.right);
    f.lufs = integratedLufs(render.left, render.right, 0, render.left.size());
    f.sideMid = sideMidRatio(render.left, render.right, true);
    f.bassSideMid = sideMidRatio(render.left, render.right, false);
    // Computed once, as the whole song, the sections and the keys all read the same curve.
    const std::vector<double> curve = onsetCurve(render.left, render.right);
    f.onsetRate = onsetRate(curve, 0, render.durationSeconds);
    for (int s = 0; s < kSectionCount; ++s) {
        SectionFigures sf{kSections[s].name, 0, render.durationSeconds, 0, 0, 0};
        const uint16_t k = kSections[s].startKey;
        sf.from = rowTime(render, k >> 8, k & 0xFF);
        // A section ends where the next begins; the last one keeps the song's duration set above.
        if (s + 1 < kSectionCount)
            sf.to = rowTime(render, kSections[s + 1].startKey >> 8, kSections[s + 1].startKey & 0xFF);
        // The beat comes from rows as they were played, so tempo changes are averaged over the
        // section. With 4 rows a beat, say, 64 rows in 8 s give 0.5 s.
        int rows = 0;
        for (const RowStart& r : render.rows)
            rows += r.time >= sf.from && r.time < sf.to;
        sf.beatSeconds = rows > 0 ? kRowsPerBeat * (sf.to - sf.from) / rows : 0;
        sf.beatClarity = beatClarity(curve, sf.from, sf.to, sf.beatSeconds);
        sf.onsetRate = onsetRate(curve, sf.from, sf.to);
        f.sections.push_back(sf);
    }
    f.keys = keyOnsets(render, curve, levelRiseCurve(render.left, render.right),
                       std::vector<uint16_t>(kTimelineKeys, kTimelineKeys + kTimelineLength));
    // Starts at 1 because the first key has no music before it that could stop.
    for (size_t i = 1; i < f.keys.size(); ++i)
        f.drops += f.keys[i].drop();
    return f;
}

// One message per broken limit, in a fixed order; an empty list means the song passes. It reads
// finished figures only, so a new limit needs its measure added in measureSong first.
std::vector<std::string> limitFailures(const SongFigures& f, const OpenmptRender& render, const XmpReport& xmp)
{
    std::vector<std::string> out;
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", v);
        return std::string(text);
    };
    // Any log line or loader output fails the song, even if both players accepted the module.
    for (const std::string& m : render.log)
        out.push_back("libopenmpt logged: " + m);
    if (!xmp.stderrText.empty())
        out.push_back("libxmp wrote on standard error: " + xmp.stderrText);
    if (xmp.orderPatterns != render.orderPatterns)
        out.push_back("the players read different order lists");
    if (f.durationDifference > kMostDurationDifference)
        out.push_back("the players' durations differ by " + number(100 * f.durationDifference) + " %");
    if (f.bytes > kMostBytes)
        out.push_back("the module has " + std::to_string(f.bytes) + " bytes, more than " + std::to_string(kMostBytes));
    if (f.lufs < kLeastLufs || f.lufs > kMostLufs)
        out.push_back("integrated loudness " + number(f.lufs) + " LUFS is outside " + number(kLeastLufs) + ".." +
                      number(kMostLufs));
    if (f.peakDbfs > kMostPeakDbfs)
        out.push_back("peak " + number(f.peakDbfs) + " dBFS is above " + number(kMostPeakDbfs));
    if (f.sideMid < kSideMidLeast || f.sideMid > kSideMidMost)
        out.push_back("side/mid above 150 Hz " + number(f.sideMid) + " is outside " + number(kSideMidLeast) + ".." +
                      number(kSideMidMost));
    if (f.bassSideMid > kBassSideMidMost)
        out.push_back("side/mid below 150 Hz " + number(f.bassSideMid) + " is above " + number(kBassSideMidMost));
    // Each section must meet the clarity limit on its own, so a steady part cannot make up for a
    // vague one.
    for (const SectionFigures& s : f.sections)
        if (s.beatClarity < kBeatClarityNeeded)
            out.push_back(std::string("beat clarity of the ") + s.name + " " + number(s.beatClarity) + " is under " +
                          number(kBeatClarityNeeded));
    for (size_t i = 1; i < f.keys.size(); ++i)
        if (!f.keys[i].passes())
            out.push_back("the key " + keyName(f.keys[i].key) + " does not stand above the rows around it");
    // The size test comes first because keys.size() - 1 is unsigned and would wrap round for an
    // empty list.
    if (f.keys.size() > 1 && f.drops > kMostDropShare * double(f.keys.size() - 1))
        out.push_back(std::to_string(f.drops) + " of the " + std::to_string(f.keys.size() - 1) +
                      " keys come out of a stop, more than " + number(100 * kMostDropShare) + " %");
    return out;
}

namespace {

// Glyphs of 3 x 5 pixels for the picture's labels: the digits, then ':'; bit 14 is the top left.
const uint16_t kGlyphs[11] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF, 0x0410};
constexpr int kGlyphScale = 2;                  // pixels per glyph pixel
constexpr int kGlyphAdvance = 4 * kGlyphScale;  // pixels from one character to the next
constexpr int kLaneHeight = 7 * kGlyphScale;    // pixels of one lane of labels
constexpr int kMarginLeft = 40;                 // frequency labels
constexpr int kMarginRight = 12;
constexpr int kMarginTop = kSpectrogramLanes * kLaneHeight + 8;  // mark labels
constexpr int kMarginBottom = 28;                                // time axis

// A canvas for the labelled spectrogram. Whoever makes it must size rgb to width * height * 3, as
// set checks the coordinates but not the buffer.
struct Picture {
    int width, height;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, row-major
    void set(int x, int y, const uint8_t c[3])
    {
        // Pixels outside the picture are dropped, so a label near the right edge is cut off
        // instead of continuing on the next row.
        if (x >= 0 && x < width && y >= 0 && y < height)
            std::copy(c, c + 3, rgb.begin() + (long(y) * width + x) * 3);
    }
    void text(int x, int y, const std::string& s, const uint8_t c[3])
    {
        for (char ch : s) {
            const int g = ch == ':' ? 10 : ch >= '0' && ch <= '9' ? ch - '0' : -1;
            // A glyph's bits run row by row from bit 14, three to a row: row 2, column 1 is bit 14
            // - 6 - 1 = 7. Other characters draw nothing but still take up their width.
            if (g >= 0)
                for (int py = 0; py < 5 * kGlyphScale; ++py)
                    for (int px = 0; px < 3 * kGlyphScale; ++px)
                        if (kGlyphs[g] >> (14 - (py / kGlyphScale) * 3 - px / kGlyphScale) & 1)
                            set(x + px, y + py, c);
            x += kGlyphAdvance;
        }
    }
};

// The gap after the last character is not counted: two characters take 2 * 8 - 2 = 14 pixels.
int textWidth(const std::string& s) { return int(s.size()) * kGlyphAdvance - kGlyphScale; }

}  // namespace

// Lets sox draw the bare spectrum into a temporary PNG, reads it back, and sets it in a larger
// picture with axes and marks. On failure error holds the reason and the result is false.
bool writeSpectrogram(const OpenmptRender& render, const std::vector<SpectrogramMark>& marks,
                      const std::string& pngPath, std::string& error)
{
    // The path goes between single quotes in a shell command, where a quote would end the string
    // early. This must stay ahead of the command being built.
    if (pngPath.find_first_of("'\\") != std::string::npos) {
        error = "quotes and backslashes are not allowed in the spectrogram's path";
        return false;
    }
    // Picture::text has glyphs for these characters alone; others would leave blanks in the label.
    for (const SpectrogramMark& m : marks)
        if (m.label.find_first_not_of("0123456789:") != std::string::npos) {
            error = "a mark's label holds more than digits and colons: " + m.label;
            return false;
        }
    // Read from a pipe, sox cannot know the length: it is given so that the picture holds the whole song.
    const size_t frames = std::min(render.left.size(), render.right.size());
    const double seconds = double(frames) / kCheckRate;
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", seconds);
    const std::string spectrumPath = pngPath + ".spectrum.png";
    // The format options must match what is written to the pipe: raw 32-bit floats, one channel.
    // The -r after spectrogram leaves out sox's own axes, so the image should have exactly the
    // size asked for.
    const std::string command = "sox -q -t raw -r " + std::to_string(kCheckRate) +
                                " -e floating-point -b 32 -c 1 -L - -n spectrogram -r -d " + length + " -x " +
                                std::to_string(kSpectrogramWidth) + " -y " + std::to_string(kSpectrogramHeight) +
                                " -z 96 -o '" + spectrumPath + "'";
    std::FILE* pipe = popen(command.c_str(), "w");
    if (!pipe) {
        error = "cannot start sox";
        return false;
    }
    std::vector<float> mono(4096);
    bool written = true;
    // Sends the mono mix in pieces, the last one possibly shorter. A short write ends the loop,
    // and the failure is reported after the pipe is closed.
    for (size_t i = 0; i < frames && written; i += mono.size()) {
        const size_t n = std::min(mono.size(), frames - i);
        for (size_t k = 0; k < n; ++k)
            mono[k] = 0.5f * (render.left[i + k] + render.right[i + k]);
        written = std::fwrite(mono.data(), sizeof(float), n, pipe) == n;
    }
    // Closing the pipe tells sox that the input is complete and waits for it to finish. The image
    // may not be read before this.
    const int status = pclose(pipe);
    if (!written || status != 0) {
        std::remove(spectrumPath.c_str());
        error = "sox failed to draw the spectrogram (is Debian's sox installed?)";
        return false;
    }
    png_image spectrum{};
    spectrum.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    bool read = png_image_begin_read_from_file(&spectrum, spectrumPath.c_str()) != 0;
    if (read) {
        // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
        spectrum.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(spectrum));
        read = png_image_finish_read(&spectrum, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    std::remove(spectrumPath.c_str());
    // The row copies below assume exactly this size and would read past pixels if the image were
    // smaller.
    if (!read || int(spectrum.width) != kSpectrogramWidth || int(spectrum.height) != kSpectrogramHeight) {
        png_image_free(&spectrum);
        error = "cannot read the spectrum sox drew";
        return false;
    }

    const uint8_t background[3] = {18, 18, 26}, ink[3] = {200, 200, 210}, mark[3] = {255, 214, 0};
    Picture pic{kMarginLeft + kSpectrogramWidth + kMarginRight, kMarginTop + kSpectrogramHeight + kMarginBottom, {}};
    pic.rgb.resize(size_t(pic.width) * size_t(pic.height) * 3);
    for (size_t i = 0; i < pic.rgb.size(); i += 3)
        std::copy(background, background + 3, pic.rgb.begin() + long(i));
    // Copies the spectrum row by row, since the rows of the larger picture are longer by the two
    // side margins.
    for (int y = 0; y < kSpectrogramHeight; ++y)
        std::copy(pixels.begin() + long(y) * kSpectrogramWidth * 3,
                  pixels.begin() + long(y + 1) * kSpectrogramWidth * 3,
                  pic.rgb.begin() + (long(kMarginTop + y) * pic.width + kMarginLeft) * 3);
    // Maps 0 to the spectrum's left edge and the song's end to the column just past its right
    // edge, which falls in the right margin.
    auto xOf = [&](double t) { return kMarginLeft + int(std::lround(t / seconds * kSpectrogramWidth)); };
    // Time axis: a tick every 10 s, labelled every 20 s.
    for (int t = 0; t <= int(seconds); t += 10) {
        // Ticks start right below the spectrum: 8 pixels long at multiples of 20 s, 4 pixels at
        // the others.
        const int x = xOf(t), y0 = kMarginTop + kSpectrogramHeight;
        for (int y = y0; y < y0 + (t % 20 ? 4 : 8); ++y)
            pic.set(x, y, ink);
        if (t % 20 == 0)
            pic.text(x - textWidth(std::to_string(t)) / 2, y0 + 12, std::to_string(t), ink);
    }
    // Frequency axis: every 4 kHz from 0 (the bottom) to 24 kHz (the top).
    for (int khz = 0; khz <= 24; khz += 4) {
        // The height less one puts 0 on the bottom row and 24 kHz on the top row, both inside the
        // spectrum. Multiplying before dividing keeps the integer result precise.
        const int y = kMarginTop + kSpectrogramHeight - 1 - khz * (kSpectrogramHeight - 1) / 24;
        for (int x = kMarginLeft - 6; x < kMarginLeft; ++x)
            pic.set(x, y, ink);
        pic.text(kMarginLeft - 8 - textWidth(std::to_string(khz)), y - 5, std::to_string(khz), ink);
    }
    // Marks: each label in the first lane where it clears the one before it; a line from the
    // label down through the spectrum, broken so that the spectrum stays readable.
    int laneEnd[kSpectrogramLanes];
    // Far enough left that the first label in each lane fits whatever its position.
    std::fill(laneEnd, laneEnd + kSpectrogramLanes, -1000);
    for (const SpectrogramMark& m : marks) {
        const int x = xOf(m.time);
        int lane = 0;
        // A label needs 4 pixels of space after the one before it. If a label ends at 138, one at
        // 141 moves to the next lane and one at 142 stays. The last lane takes whatever is left,
        // even if it overlaps. This expects marks in time order.
        while (lane + 1 < kSpectrogramLanes && laneEnd[lane] + 4 > x)
            ++lane;
        laneEnd[lane] = x + textWidth(m.label);
        const int labelY = 4 + lane * kLaneHeight;
        pic.text(x + 2, labelY, m.label, mark);
        for (int y = labelY; y < kMarginTop; ++y)
            pic.set(x, y, mark);
        // Draws 5 rows of every 8 and leaves 3 open.
        for (int y = kMarginTop; y < kMarginTop + kSpectrogramHeight; ++y)
            if (y % 8 < 5)
                pic.set(x, y, mark);
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = uint32_t(pic.width);
    out.height = uint32_t(pic.height);
    out.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows follow one another without padding, which is
    // how Picture stores them.
    if (!png_image_write_to_file(&out, pngPath.c_str(), 0, pic.rgb.data(), 0, nullptr)) {
        error = "cannot write " + pngPath;
        return false;
    }
    return true;
}
