// The soundtrack checker's entry: renders a module, prints its measures and the onsets at the
// timeline keys, writes its spectrogram with the keys marked, and fails when a limit is broken.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "songcheck.h"

namespace {

// Loudness and the share of energy in four bands, for one stretch of the rendering.
void printStretch(const OpenmptRender& r, const char* name, double from, double to)
{
    // rowTime gives -1 for a row that was not played. The clamp turns that into frame 0, since
    // converting a negative double to size_t is undefined. A stretch whose end is missing then has
    // b = 0 and measures nothing.
    const size_t a = size_t(std::max(0.0, from) * kCheckRate), b = size_t(std::max(0.0, to) * kCheckRate);
    const double lufs = integratedLufs(r.left, r.right, a, b);
    // Band shares from one-pole splits: below 150 Hz, 150 Hz..2 kHz, 2..8 kHz, above 8 kHz.
    const double edges[3] = {150.0, 2000.0, 8000.0};
    double lp[3] = {0, 0, 0}, energy[4] = {0, 0, 0, 0};
    // The filter states in lp carry over from sample to sample, so frames must be taken in order.
    // The second bound stops at the end of the rendering when b lies beyond it.
    for (size_t i = a; i < b && i < r.left.size(); ++i) {
        const double x = 0.5 * (r.left[i] + r.right[i]);
        double below[3];
        for (int k = 0; k < 3; ++k) {
            // Coefficient of a one-pole low-pass for this edge. At 150 Hz and 48000 frames a
            // second it is 1 - exp(-0.0196), about 0.0194, so lp[0] moves about 2 % of the way to
            // x per frame.
            const double c = 1.0 - std::exp(-2.0 * 3.14159265358979 * edges[k] / kCheckRate);
            lp[k] += c * (x - lp[k]);
            below[k] = lp[k];
        }
        // Differences of neighbouring low-passes, which add up to x again. The slopes are gentle
        // and overlap, so the shares below are taken of the sum of the four energies and not of
        // the energy of x.
        const double bands[4] = {below[0], below[1] - below[0], below[2] - below[1], x - below[2]};
        for (int k = 0; k < 4; ++k)
            energy[k] += bands[k] * bands[k];
    }
    const double total = energy[0] + energy[1] + energy[2] + energy[3];
    // The peak is taken from the two channels separately. In the mono mix, sounds of opposite sign
    // would cancel and read too low.
    double peak = 0;
    for (size_t i = a; i < b && i < r.left.size(); ++i)
        peak = std::max({peak, double(std::fabs(r.left[i])), double(std::fabs(r.right[i]))});
    // The 1e-9 floor prints silence as -180 dBFS instead of taking the logarithm of 0. A total of
    // 0 prints as four zero shares.
    std::printf(
        "  %-10s %6.1f..%6.1f s  %6.1f LUFS  peak %5.1f dBFS  bands %%: low %4.1f  mid %4.1f  high %4.1f  air %4.1f\n",
        name, from, to, lufs, 20 * std::log10(std::max(peak, 1e-9)), total > 0 ? 100 * energy[0] / total : 0,
        total > 0 ? 100 * energy[1] / total : 0, total > 0 ? 100 * energy[2] / total : 0,
        total > 0 ? 100 * energy[3] / total : 0);
}

}  // namespace

// Returns 1 for an unreadable file, a module either player refuses, a spectrogram that cannot be
// written or a broken limit. It returns 0 only when limitFailures comes back empty.
int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "question.xm";
    std::vector<uint8_t> file;
    if (!readFileBytes(path, file)) {
        std::fprintf(stderr, "quell-songcheck: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string error;
    OpenmptRender r;
    XmpReport x;
    // libxmp is tried only after libopenmpt has succeeded, so error holds the message of the
    // player that failed.
    if (!renderWithOpenmpt(file, r, error) || !inspectWithXmp(file, x, error)) {
        std::fprintf(stderr, "quell-songcheck: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), file.size());
    std::printf("libopenmpt: %zu log messages, %d subsong(s), %d channels, %zu orders, %.3f s\n", r.log.size(),
                r.subsongs, r.channels, r.orderPatterns.size(), r.durationSeconds);
    for (const std::string& m : r.log)
        std::printf("  log: %s\n", m.c_str());
    std::printf("libxmp: \"%s\", %d sequence(s), %zu orders, restart %d, %.3f s (%+.3f %%), %zu bytes on stderr\n",
                x.type.c_str(), x.sequences, x.orderPatterns.size(), x.restartPosition, x.durationSeconds,
                100.0 * (x.durationSeconds - r.durationSeconds) / r.durationSeconds, x.stderrText.size());
    std::printf("  order list %s between the players\n", x.orderPatterns == r.orderPatterns ? "agrees" : "DIFFERS");
    std::printf("  %d instruments, %d samples (%d 16-bit, %d looped), %d volume envelopes (%d sustained)\n",
                x.instruments, x.samples, x.samples16Bit, x.loopedSamples, x.volumeEnvelopes, x.sustainedEnvelopes);

    std::printf("orders (start s, length s):");
    // An order lasts until row 0 of the next one, and the last order until the end of the song.
    // The times come from the first pass through each row.
    for (size_t o = 0; o < r.orderPatterns.size(); ++o) {
        const double t = rowTime(r, int(o), 0);
        const double next = o + 1 < r.orderPatterns.size() ? rowTime(r, int(o) + 1, 0) : r.durationSeconds;
        std::printf("%s %zu:%.2f/%.2f", o % 6 == 0 ? "\n " : "", o, t, next - t);
    }
    std::printf("\nbreak 24:48 -> 33:0: %.3f s\n", rowTime(r, 33, 0) - rowTime(r, 24, 48));

    const SongFigures f = measureSong(file, r, x);
    // The last order's row 0 counts as the final chord. The silence search stops there, so the
    // fade after the chord is not taken for a gap.
    const double finalChord = rowTime(r, int(r.orderPatterns.size()) - 1, 0);
    std::printf("peak %.2f dBFS, integrated %.2f LUFS, longest silence before the final chord %.3f s\n", f.peakDbfs,
                f.lufs, longestSilence(r.left, r.right, 0, size_t(finalChord * kCheckRate)));
    std::printf("side/mid energy above %.0f Hz %.4f (%.3f..%.3f), below it %.4f (at most %.3f)\n", kWidthSplitHz,
                f.sideMid, kSideMidLeast, kSideMidMost, f.bassSideMid, kBassSideMidMost);
    std::printf("onsets %.2f a second over the whole song\n", f.onsetRate);
    std::printf("sections (beat clarity: the onset curve against itself one beat later, at least %.2f):\n",
                kBeatClarityNeeded);
    for (const SectionFigures& s : f.sections) {
        printStretch(r, s.name, s.from, s.to);
        std::printf("  %-10s beat %.3f s, clarity %.3f, %.2f onsets a second\n", "", s.beatSeconds, s.beatClarity,
                    s.onsetRate);
    }

    std::printf("onsets at the timeline keys:\n");
    printKeyOnsets(stdout, f.keys);
    std::printf("%d of the %zu keys after 0:0 come out of a stop (at most %.0f %%)\n", f.drops, f.keys.size() - 1,
                100 * kMostDropShare);

    // The picture goes beside the module under the same stem: question.xm gives question.png, and
    // a name without a dot gets .png appended.
    std::string png = path;
    const size_t dot = png.rfind('.');
    png = (dot == std::string::npos ? png : png.substr(0, dot)) + ".png";
    // Keys that were not played have time -1 and get no mark, so the count printed below can be
    // smaller than the number of keys.
    std::vector<SpectrogramMark> marks;
    for (const KeyOnset& k : f.keys)
        if (k.time >= 0)
            marks.push_back({k.time, keyName(k.key)});
    if (!writeSpectrogram(r, marks, png, error)) {
        std::fprintf(stderr, "quell-songcheck: %s\n", error.c_str());
        return 1;
    }
    std::printf("spectrogram with the %zu keys marked: %s\n", marks.size(), png.c_str());
    // Limits are judged after the picture is written, so a failing song still leaves its
    // spectrogram to look at.
    const std::vector<std::string> failures = limitFailures(f, r, x);
    for (const std::string& failure : failures)
        std::printf("FAILS: %s\n", failure.c_str());
    std::printf("%s\n", failures.empty() ? "every limit holds" : "limits broken");
    return failures.empty() ? 0 : 1;
}
