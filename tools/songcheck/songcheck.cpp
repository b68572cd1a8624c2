// The soundtrack's measures: libopenmpt rendering, libxmp inspection, BS.1770 loudness, onsets, spectrogram.
#include "songcheck.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

namespace {

constexpr int kRenderChunk = 48;  // frames per read: row starts are found within 1 ms

void collectLog(const char* message, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(message ? message : "");
}

uint16_t keyOf(int order, int row) { return uint16_t((order << 8) | row); }

// An in-place radix-2 FFT of a power-of-two length.
void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * 3.14159265358979323846 / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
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
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting filter at 48 kHz: a high shelf and a high-pass.
Biquad kShelf() { return {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585}; }
Biquad kHighPass() { return {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}; }

}  // namespace

const uint16_t kTimelineKeys[] = {
    0x0000, 0x0102, 0x011F, 0x0120, 0x013E, 0x0200, 0x023F, 0x0400, 0x0500, 0x0600, 0x061A,
    0x0620, 0x063A, 0x0700, 0x071A, 0x0720, 0x0800, 0x0900, 0x0A00, 0x0B00, 0x0C00, 0x0D00,
    0x0E00, 0x0F00, 0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1600, 0x1830, 0x2100,
};
const int kTimelineKeyCount = int(sizeof(kTimelineKeys) / sizeof(kTimelineKeys[0]));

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
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool renderWithOpenmpt(const std::vector<uint8_t>& file, OpenmptRender& out, std::string& error)
{
    out = OpenmptRender{};
    int code = 0;
    const char* message = nullptr;
    openmpt_module* mod = openmpt_module_create_from_memory2(file.data(), file.size(), collectLog, &out.log, nullptr,
                                                             nullptr, &code, &message, nullptr);
    if (!mod) {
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

    const size_t expected = size_t(out.durationSeconds * kCheckRate) + kCheckRate;
    out.left.reserve(expected);
    out.right.reserve(expected);
    float buffer[2 * kRenderChunk];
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
        const int o = openmpt_module_get_current_order(mod), r = openmpt_module_get_current_row(mod);
        if (o != order || r != row) {
            order = o;
            row = r;
            out.rows.push_back({o, r, (double(before) + 0.5 * double(got)) / kCheckRate});
        }
    }
    openmpt_module_destroy(mod);
    return true;
}

double rowTime(const OpenmptRender& render, int order, int row)
{
    for (const RowStart& r : render.rows)
        if (r.order == order && r.row == row)
            return r.time;
    return -1.0;
}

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
    std::FILE* capture = std::tmpfile();
    const int saved = dup(2);
    if (capture && saved >= 0)
        dup2(fileno(capture), 2);
    const int result = xmp_load_module_from_memory(ctx, file.data(), long(file.size()));
    std::fflush(stderr);
    if (capture && saved >= 0) {
        dup2(saved, 2);
        close(saved);
        std::rewind(capture);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0)
            out.stderrText.append(buffer, n);
    }
    if (capture)
        std::fclose(capture);
    if (result != 0) {
        error = "libxmp refused the module (error " + std::to_string(result) + ")";
        xmp_free_context(ctx);
        return false;
    }
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    const xmp_module* m = mi.mod;
    out.type = m->type;
    out.sequences = mi.num_sequences;
    for (int i = 0; i < m->len; ++i)
        out.orderPatterns.push_back(m->xxo[i]);
    out.restartPosition = m->rst;
    out.channels = m->chn;
    out.durationSeconds = mi.num_sequences > 0 ? mi.seq_data[0].duration / 1000.0 : 0.0;
    out.instruments = m->ins;
    out.samples = m->smp;
    for (int s = 0; s < m->smp; ++s) {
        if (m->xxs[s].flg & XMP_SAMPLE_16BIT)
            ++out.samples16Bit;
        if (m->xxs[s].flg & XMP_SAMPLE_LOOP)
            ++out.loopedSamples;
    }
    for (int i = 0; i < m->ins; ++i) {
        const xmp_instrument& ins = m->xxi[i];
        if (ins.aei.flg & XMP_ENVELOPE_ON) {
            ++out.volumeEnvelopes;
            if (ins.aei.flg & XMP_ENVELOPE_SUS)
                ++out.sustainedEnvelopes;
        }
        for (int s = 0; s < ins.nsm; ++s)
            out.samplePanning.push_back(ins.sub[s].pan);
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return true;
}

double peakDbfs(const std::vector<float>& left, const std::vector<float>& right)
{
    double peak = 0;
    for (float v : left)
        peak = std::max(peak, double(std::fabs(v)));
    for (float v : right)
        peak = std::max(peak, double(std::fabs(v)));
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

double integratedLufs(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end)
{
    constexpr size_t kBlock = kCheckRate * 4 / 10;  // 400 ms
    constexpr size_t kStep = kBlock / 4;            // 75 % overlap
    end = std::min(end, std::min(left.size(), right.size()));
    if (end <= begin || end - begin < kBlock)
        return -std::numeric_limits<double>::infinity();
    // Squared K-weighted samples of both channels, summed per step of 100 ms.
    const size_t steps = (end - begin) / kStep;
    std::vector<double> power(steps, 0.0);
    const std::vector<float>* channels[2] = {&left, &right};
    for (const std::vector<float>* ch : channels) {
        Biquad shelf = kShelf(), high = kHighPass();
        for (size_t i = 0; i < steps * kStep; ++i) {
            const double y = high.step(shelf.step((*ch)[begin + i]));
            power[i / kStep] += y * y;
        }
    }
    std::vector<double> blocks;  // mean square of each 400 ms block, channels summed
    for (size_t s = 0; s + 4 <= steps; ++s)
        blocks.push_back((power[s] + power[s + 1] + power[s + 2] + power[s + 3]) / kBlock);
    auto loudness = [](double z) { return -0.691 + 10.0 * std::log10(z); };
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
    const double relative = gatedMean(loudness(absolute) - 10.0);
    return relative > 0 ? loudness(relative) : -std::numeric_limits<double>::infinity();
}

double longestSilence(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end)
{
    constexpr float kStep16 = 1.0f / 32768.0f;  // one step of a 16-bit output
    end = std::min(end, std::min(left.size(), right.size()));
    size_t run = 0, longest = 0;
    for (size_t i = begin; i < end; ++i) {
        if (std::fabs(left[i]) < kStep16 && std::fabs(right[i]) < kStep16)
            longest = std::max(longest, ++run);
        else
            run = 0;
    }
    return double(longest) / kCheckRate;
}

std::vector<double> onsetCurve(const std::vector<float>& left, const std::vector<float>& right)
{
    // The song is heard after silence: frames before the first count as zero, so that the
    // first sound has an onset like any other.
    const size_t frames = std::min(left.size(), right.size());
    if (frames < size_t(kOnsetWindow))
        return {};
    const size_t spectra = frames / kOnsetHop + 1;
    auto mono = [&](long i) { return i < 0 ? 0.0 : 0.5 * (double(left[size_t(i)]) + double(right[size_t(i)])); };
    std::vector<double> window(kOnsetWindow);
    double windowSum = 0;
    for (int i = 0; i < kOnsetWindow; ++i) {
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / kOnsetWindow);
        windowSum += window[size_t(i)];
    }
    // Triangular mel bands: each bin's share of each band, so that every octave counts alike
    // rather than the top octaves holding most of the bins.
    auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    auto hzOf = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    std::vector<double> edges(kOnsetBands + 2);
    for (int b = 0; b < kOnsetBands + 2; ++b)
        edges[size_t(b)] = hzOf(mel(kOnsetLowHz) + (mel(kOnsetHighHz) - mel(kOnsetLowHz)) * b / (kOnsetBands + 1));
    const int bins = kOnsetWindow / 2;
    struct BandBin {
        int band, bin;
        double weight;
    };
    std::vector<BandBin> shares;
    for (int b = 0; b < kOnsetBands; ++b)
        for (int k = 1; k < bins; ++k) {
            const double hz = double(k) * kCheckRate / kOnsetWindow;
            const double lo = edges[size_t(b)], mid = edges[size_t(b) + 1], hi = edges[size_t(b) + 2];
            if (hz > lo && hz < hi)
                shares.push_back({b, k, hz <= mid ? (hz - lo) / (mid - lo) : (hi - hz) / (hi - mid)});
        }
    std::vector<std::vector<double>> history(kOnsetLag + 1, std::vector<double>(kOnsetBands, 0.0));
    std::vector<double> curve(spectra, 0.0);
    std::vector<double> amplitude(static_cast<size_t>(bins)), energy(static_cast<size_t>(kOnsetBands));
    std::vector<std::complex<double>> a(kOnsetWindow);
    for (size_t j = 0; j < spectra; ++j) {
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
        for (const BandBin& s : shares)
            energy[size_t(s.band)] += s.weight * amplitude[size_t(s.bin)] * amplitude[size_t(s.bin)];
        double flux = 0;
        for (int b = 0; b < kOnsetBands; ++b) {
            // Compressed so that soft parts count too.
            now[size_t(b)] = std::log1p(1000.0 * std::sqrt(energy[size_t(b)]));
            if (j >= size_t(kOnsetLag))
                flux += std::max(0.0, now[size_t(b)] - then[size_t(b)]);
        }
        curve[j] = flux;
    }
    return curve;
}

double onsetAt(const std::vector<double>& curve, double time)
{
    double best = 0;
    const double first = time * kCheckRate + kOnsetWindow / 2.0;
    const long j0 = std::max(0L, long(std::ceil(first / kOnsetHop)));
    for (long j = j0; j < long(curve.size()); ++j) {
        const double centre = (double(j) * kOnsetHop - kOnsetWindow / 2.0) / kCheckRate;
        if (centre >= time + kOnsetSpanSeconds)
            break;
        if (centre >= time)
            best = std::max(best, curve[size_t(j)]);
    }
    return best;
}

std::vector<KeyOnset> keyOnsets(const OpenmptRender& render, const std::vector<double>& curve,
                                const std::vector<uint16_t>& keys)
{
    // Median row onset of every section, over the rows as they were played.
    std::vector<std::vector<double>> perSection(static_cast<size_t>(kSectionCount));
    auto sectionOf = [](uint16_t key) {
        int s = 0;
        while (s + 1 < kSectionCount && key >= kSections[s + 1].startKey)
            ++s;
        return s;
    };
    for (const RowStart& r : render.rows)
        if (r.time < render.durationSeconds - 0.001)  // not the return to order 0 after the end
            perSection[size_t(sectionOf(keyOf(r.order, r.row)))].push_back(onsetAt(curve, r.time));
    std::vector<double> medians;
    for (std::vector<double>& v : perSection) {
        if (v.empty()) {
            medians.push_back(0);
            continue;
        }
        std::sort(v.begin(), v.end());
        medians.push_back(v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
    }
    std::vector<KeyOnset> out;
    for (uint16_t key : keys) {
        const int s = sectionOf(key);
        const double t = rowTime(render, key >> 8, key & 0xFF);
        KeyOnset k{key, kSections[s].name, 0, medians[size_t(s)], 0};
        if (t >= 0) {
            k.onset = onsetAt(curve, t);
            k.ratio = k.sectionMedian > 0 ? k.onset / k.sectionMedian : std::numeric_limits<double>::infinity();
        }
        out.push_back(k);
    }
    return out;
}

bool writeSpectrogram(const OpenmptRender& render, const std::string& pngPath, const std::string& title,
                      std::string& error)
{
    for (const std::string& s : {pngPath, title})
        if (s.find_first_of("'\\") != std::string::npos) {
            error = "quotes and backslashes are not allowed in the spectrogram's path or title";
            return false;
        }
    // Read from a pipe, sox cannot know the length: it is given so that the picture holds the whole song.
    const size_t frames = std::min(render.left.size(), render.right.size());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", double(frames) / kCheckRate);
    const std::string command = "sox -q -t raw -r " + std::to_string(kCheckRate) +
                                " -e floating-point -b 32 -c 1 -L - -n spectrogram -d " + seconds +
                                " -x 2400 -Y 720 -z 96 -t '" + title + "' -c 'quell-songcheck' -o '" + pngPath + "'";
    std::FILE* pipe = popen(command.c_str(), "w");
    if (!pipe) {
        error = "cannot start sox";
        return false;
    }
    std::vector<float> mono(4096);
    bool written = true;
    for (size_t i = 0; i < frames && written; i += mono.size()) {
        const size_t n = std::min(mono.size(), frames - i);
        for (size_t k = 0; k < n; ++k)
            mono[k] = 0.5f * (render.left[i + k] + render.right[i + k]);
        written = std::fwrite(mono.data(), sizeof(float), n, pipe) == n;
    }
    const int status = pclose(pipe);
    if (!written || status != 0) {
        error = "sox failed to draw the spectrogram (is Debian's sox installed?)";
        return false;
    }
    return true;
}
