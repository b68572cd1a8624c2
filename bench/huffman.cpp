// The Huffman codec beside zlib's Huffman-only raw deflate and inflate, timed in the same run: speed ratio, MB/s and size on made-up corpora.
#include "huffman/huffman.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds four made-up corpora and times HuffmanCodec against zlib on them, once for encoding and
// once for decoding. Registration happens during static initialisation; each benchmark then
// fetches its data through corpus(), which generates all four kinds on first use from one shared
// random state. In each iteration zlib runs first and the codec second, and only the codec's time
// goes to the benchmark library. The fastest run of each side ends in reportAgainstZlib(). The
// codec object keeps its encoded block, so decoding needs an earlier encode() on the same object.
constexpr std::size_t kCorpusBytes = 2u << 20;  // bytes of each corpus kind, 2 MiB

// The order must match the array built in corpus() and the names in registerBenchmarks().
// kCorpusKinds stands last, so it equals the number of kinds and sizes both arrays.
enum CorpusKind { kEnglish, kSource, kSkewed, kRandom, kCorpusKinds };

// splitmix64: a fixed seed gives every run the same corpus.
std::uint64_t nextRandom(std::uint64_t& state)
{
    // The caller's state only advances by the constant, wrapping modulo 2^64; the mixing below
    // works on the copy and does not feed back.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// n must not be 0. The bias of the remainder is negligible for a 64-bit draw and the small n used
// here.
std::size_t pick(std::uint64_t& state, std::size_t n) { return std::size_t(nextRandom(state) % n); }

// Index into n items with weight 1 / (rank + 1), a Zipf-like spread as in natural text.
std::size_t pickZipf(std::uint64_t& state, std::size_t n)
{
    // Sum of all the weights, the scale for the draw. For n = 2 it is 1.5, so index 0 comes up for
    // draws below 1, two times in three.
    double harmonic = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        harmonic += 1.0 / double(r + 1);
    }
    // The shift leaves 53 bits, which a double holds exactly; scaled by 2^-53 they lie in [0, 1),
    // then in the range of the weight sum.
    double u = double(nextRandom(state) >> 11) * 0x1.0p-53 * harmonic;
    for (std::size_t r = 0; r < n; ++r) {
        u -= 1.0 / double(r + 1);
        if (u < 0.0) {
            return r;
        }
    }
    // Rounding in the subtractions can leave u at or just above zero after the last item, so the
    // last index is the fallback. n must be at least 1.
    return n - 1;
}

// The position is the rank pickZipf() weighs by, so reordering changes the letter statistics. Each
// entry must start with a lowercase ASCII letter, because englishText() capitalises by arithmetic.
const char* const kWords[] = {
    "the",      "of",      "and",      "to",       "a",      "in",      "is",       "that",    "it",       "was",
    "for",      "on",      "with",     "as",       "he",     "she",     "at",       "by",      "this",     "had",
    "not",      "but",     "from",     "they",     "his",    "her",     "or",       "which",   "you",      "one",
    "we",       "all",     "were",     "there",    "been",   "an",      "their",    "has",     "would",    "will",
    "what",     "if",      "can",      "when",     "so",     "no",      "said",     "who",     "more",     "about",
    "up",       "out",     "them",     "some",     "could",  "into",    "than",     "then",    "time",     "other",
    "these",    "two",     "may",      "first",    "only",   "new",     "very",     "over",    "after",    "like",
    "most",     "made",    "also",     "many",     "before", "through", "down",     "light",   "water",    "little",
    "where",    "house",   "night",    "long",     "world",  "river",   "under",    "window",  "along",    "morning",
    "music",    "between", "evening",  "mountain", "garden", "quiet",   "remember", "nothing", "together", "picture",
    "station",  "forward", "question", "winter",   "yellow", "strange", "harbour",  "lantern", "machine",  "silver",
    "distance", "shadow",
};

std::vector<std::uint8_t> englishText(std::uint64_t& state)
{
    std::string text;
    std::size_t column = 0;
    bool sentenceStart = true;
    while (text.size() < kCorpusBytes) {
        std::string word = kWords[pickZipf(state, std::size(kWords))];
        if (sentenceStart) {
            word[0] = char(word[0] - 'a' + 'A');
            sentenceStart = false;
        }
        // Of 40 values, 0 to 2 add a comma, 3 to 5 a full stop and 6 a question mark or semicolon;
        // the other 33 leave the word bare.
        std::size_t mark = pick(state, 40);
        if (mark < 3) {
            word += ',';
        } else if (mark < 6) {
            word += '.';
            sentenceStart = true;
        } else if (mark == 6) {
            word += pick(state, 2) == 0 ? '?' : ';';
            sentenceStart = word.back() == '?';
        }
        // The test leaves out the joining space, so a line can reach 73 characters: column 68 and
        // a four-letter word pass, then the space is added.
        if (column + word.size() > 72) {
            text += pick(state, 12) == 0 ? "\n\n" : "\n";
            column = 0;
        } else if (column != 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    // The last word overshoots the target, so the text is cut, perhaps within a word, to give
    // exactly kCorpusBytes.
    text.resize(kCorpusBytes);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

const char* const kNames[] = {"count", "index",  "width", "height", "buffer", "table",  "shade",  "angle",
                              "frame", "offset", "value", "length", "result", "source", "target", "step"};
const char* const kTypes[] = {"int", "double", "std::uint8_t", "std::uint32_t", "bool", "auto"};

std::vector<std::uint8_t> sourceCode(std::uint64_t& state)
{
    std::string code;
    int depth = 0;
    while (code.size() < kCorpusBytes) {
        std::string line(std::size_t(depth) * 4, ' ');
        const char* a = kNames[pickZipf(state, std::size(kNames))];
        const char* b = kNames[pickZipf(state, std::size(kNames))];
        std::string number = std::to_string(pick(state, 1000));
        // At depth 0 a function header is forced without a draw, since the other lines belong
        // inside a body. Otherwise nine values are equally likely; 7 and 8 both reach the default,
        // so closing a block is as likely as opening one through cases 1 and 2.
        switch (depth == 0 ? 0 : pick(state, 9)) {
        case 0:
            line += std::string(kTypes[pick(state, std::size(kTypes))]) + " " + a + "Of" + b + "(int " + a + ")";
            code += line + "\n{\n";
            depth = 1;
            // The header has already been appended with its brace on a line of its own, so the
            // shared append after the switch is skipped.
            continue;
        case 1:
            line += std::string("if (") + a + " > " + number + ") {";
            ++depth;
            break;
        case 2:
            line += std::string("for (int i = 0; i < ") + a + "; ++i) {";
            ++depth;
            break;
        case 3:
            line += std::string(kTypes[pick(state, std::size(kTypes))]) + " " + a + " = " + b + "[i] * " + number + ";";
            break;
        case 4:
            line += std::string(a) + " += " + b + " >> " + std::to_string(pick(state, 16)) + ";";
            break;
        case 5:
            line += std::string("// ") + a + " follows the " + b + " of the previous frame";
            break;
        case 6:
            line += std::string("return ") + a + " + " + b + ";";
            break;
        default:
            if (depth > 0) {
                --depth;
                // The line holds only the indentation of the old depth; shortening it aligns the
                // brace with the block's opener, for example from 12 spaces to 8 when depth falls
                // from 3 to 2.
                line.resize(std::size_t(depth) * 4);
                line += "}";
            }
            break;
        }
        code += line + "\n";
    }
    code.resize(kCorpusBytes);
    return std::vector<std::uint8_t>(code.begin(), code.end());
}

// Small signed deltas around zero with runs of zero bytes, as in a delta-coded sample or picture.
std::vector<std::uint8_t> skewedBinary(std::uint64_t& state)
{
    std::vector<std::uint8_t> bytes(kCorpusBytes);
    for (auto& byte : bytes) {
        std::uint64_t r = nextRandom(state);
        // One draw serves the whole byte through separate bit ranges: bits 0 and 1 choose a zero
        // one time in four, bits 8 to 19 make the delta and bit 20 doubles it.
        if ((r & 3) == 0) {
            byte = 0;
            continue;
        }
        // Three values of 0..15 add up to 0..45 with the middle sums most frequent; subtracting 22
        // gives -22..23.
        int delta = int((r >> 8) & 15) + int((r >> 12) & 15) + int((r >> 16) & 15) - 22;
        // Doubling widens the range to -44..46, and the cast wraps negatives modulo 256, so -3 is
        // stored as 253.
        byte = std::uint8_t(delta * int(1 + ((r >> 20) & 1)));
    }
    return bytes;
}

std::vector<std::uint8_t> randomBytes(std::uint64_t& state)
{
    std::vector<std::uint8_t> bytes(kCorpusBytes);
    for (auto& byte : bytes) {
        byte = std::uint8_t(nextRandom(state) >> 56);
    }
    return bytes;
}

const std::vector<std::uint8_t>& corpus(int kind)
{
    // Built once, on the first call, and kept until the process ends, so the returned references
    // stay valid. The generators share one state: changing their order, or the number of draws in
    // one, changes the corpora after it.
    static const std::array<std::vector<std::uint8_t>, kCorpusKinds> kinds = [] {
        std::uint64_t state = 0x51A7E0F7ull;
        std::vector<std::uint8_t> english = englishText(state);
        std::vector<std::uint8_t> source = sourceCode(state);
        std::vector<std::uint8_t> skewed = skewedBinary(state);
        std::vector<std::uint8_t> random = randomBytes(state);
        return std::array<std::vector<std::uint8_t>, kCorpusKinds>{english, source, skewed, random};
    }();
    return kinds[kind];
}

// Raw deflate (no zlib header, no checksum) with Huffman coding only: the fairest baseline.
std::vector<std::uint8_t> zlibEncode(const std::vector<std::uint8_t>& data)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY);
    // The bound needs the initialised stream, and it is large enough for the single Z_FINISH call
    // below to complete.
    std::vector<std::uint8_t> out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // An empty result is the failure signal; both benchmarks test for it.
    if (status != Z_STREAM_END) {
        out.clear();
    }
    return out;
}

// The caller must size out to the expected length beforehand. Success needs both the end of the
// stream and exactly that many bytes.
bool zlibDecode(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& out)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return status == Z_STREAM_END && z.total_out == out.size();
}

// The machine is shared, so a mean soaks up whatever else runs. Each iteration runs zlib and then
// our codec on the same corpus, each timed on its own; the ratio compares the fastest run of each,
// so that the two minima come from the same stretches of the run.
double secondsOf(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both times are in seconds per corpus. With zlib at 0.010 and ours at 0.005, x_zlib is 2, and
// 2,097,152 bytes give about 419 MB/s, a megabyte being 1e6 bytes.
void reportAgainstZlib(benchmark::State& state, int kind, double ours, double zlib, std::size_t oursBytes,
                       std::size_t zlibBytes)
{
    const double megabytes = double(corpus(kind).size()) / 1e6;
    state.counters["x_zlib"] = zlib / ours;  // our speed in units of zlib's
    state.counters["MB/s"] = megabytes / ours;
    state.counters["zlib_MB/s"] = megabytes / zlib;
    state.counters["bytes"] = double(oursBytes);  // with the 1,284-byte block header
    state.counters["zlib_bytes"] = double(zlibBytes);
    state.counters["size_vs_zlib"] = double(oursBytes) / double(zlibBytes);
}

void encodeAgainstZlib(benchmark::State& state, int kind)
{
    const std::vector<std::uint8_t>& data = corpus(kind);
    HuffmanCodec codec;
    std::size_t zlibBytes = 0;
    double ours = 1e9;
    double zlib = 1e9;
    // Each encode writes its information line; it would bury the report.
    std::cout.setstate(std::ios_base::badbit);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // This span includes zlib's stream set-up and tear-down and the output allocation; the
        // vector is freed only at the end of the iteration, outside both spans.
        std::vector<std::uint8_t> packed = zlibEncode(data);
        benchmark::DoNotOptimize(packed.data());
        zlib = std::min(zlib, secondsOf(start));
        zlibBytes = packed.size();

        start = std::chrono::steady_clock::now();
        codec.encode(data.data(), std::int64_t(data.size()));
        benchmark::DoNotOptimize(codec.encodedData());
        const double spent = secondsOf(start);
        ours = std::min(ours, spent);
        state.SetIterationTime(spent);
    }
    // Restores the stream once the timed loop is over; left in the failed state, it would swallow
    // all later output to std::cout.
    std::cout.clear();
    if (zlibBytes == 0) {
        state.SkipWithError("zlib did not finish its stream");
    }
    reportAgainstZlib(state, kind, ours, zlib, std::size_t(kBlockHeaderSize + codec.encodedLength()), zlibBytes);
}

void decodeAgainstZlib(benchmark::State& state, int kind)
{
    const std::vector<std::uint8_t>& data = corpus(kind);
    HuffmanCodec codec;
    std::cout.setstate(std::ios_base::badbit);
    // Leaves the block inside codec, where every decode() below finds it.
    codec.encode(data.data(), std::int64_t(data.size()));
    std::cout.clear();
    const std::vector<std::uint8_t> packed = zlibEncode(data);
    std::vector<std::uint8_t> restored(data.size());
    std::unique_ptr<std::uint8_t[]> decoded;
    bool whole = !packed.empty();
    double ours = 1e9;
    double zlib = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The call stands left of && so that zlib still runs, and is timed, after an earlier
        // failure.
        whole = zlibDecode(packed, restored) && whole;
        benchmark::DoNotOptimize(restored.data());
        zlib = std::min(zlib, secondsOf(start));

        start = std::chrono::steady_clock::now();
        // The assignment frees the previous iteration's buffer, so that release falls within the
        // timed span; zlib writes into one reused vector instead.
        decoded = codec.decode();
        benchmark::DoNotOptimize(decoded.get());
        const double spent = secondsOf(start);
        ours = std::min(ours, spent);
        state.SetIterationTime(spent);
    }
    // Checked once, after the timed loop: the comparisons are no part of decoding.
    if (!whole || restored != data) {
        state.SkipWithError("zlib did not restore the input");
    } else if (std::memcmp(decoded.get(), data.data(), data.size()) != 0) {
        state.SkipWithError("decoded data differs from the input");
    }
    reportAgainstZlib(state, kind, ours, zlib, std::size_t(kBlockHeaderSize + codec.encodedLength()), packed.size());
}

// BM_Huffman/<encode|decode>/<corpus>, 20 iterations each; with --benchmark_repetitions the "_min"
// and "_median" rows of x_zlib are the lowest and the median of the repetitions' ratios.
void registerBenchmarks()
{
    const char* const names[kCorpusKinds] = {"english", "source", "skewed", "random"};
    for (int kind = 0; kind < kCorpusKinds; ++kind) {
        for (bool encode : {true, false}) {
            const std::string name = std::string("BM_Huffman/") + (encode ? "encode/" : "decode/") + names[kind];
            // Manual timing makes the library count only what SetIterationTime() receives, which
            // keeps the zlib run out of the reported time.
            benchmark::RegisterBenchmark(name.c_str(), encode ? encodeAgainstZlib : decodeAgainstZlib, kind)
                ->UseManualTime()
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond)
                ->ComputeStatistics("min",
                                    [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
        }
    }
}

// The comma expression exists for its side effect: the benchmarks are registered before main()
// begins.
const bool kRegistered = (registerBenchmarks(), true);

}  // namespace
