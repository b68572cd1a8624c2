// qhuff: encodes a file into an EncodedBlock, decodes one back, or describes one.
#include "huffman/huffman.h"
#include "tools/common/output_file.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxInputBytes = std::size_t(256)
                                       << 20;  // largest input read and largest result written, bytes (256 MiB)

const char* const kUsage =
    "usage: qhuff encode IN OUT | qhuff decode IN OUT | qhuff info IN | qhuff --help | qhuff --version\n"
    "  encode  writes IN as an encoded block to OUT\n"
    "  decode  writes the bytes of the encoded block IN to OUT\n"
    "  info    describes the encoded block IN\n"
    "  IN may be '-' for standard input; OUT is always a file, as standard output carries the codec's\n"
    "  information line. OUT takes its place only when the whole run succeeded. IN and the result are\n"
    "  at most 256 MiB.\n"
    "  --help     prints this and exits\n"
    "  --version  prints the program's version and exits\n";

// Being noreturn, it lets callers carry on after a check without a return of their own.
[[noreturn]] void failWith(const std::string& message)
{
    std::fprintf(stderr, "qhuff: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void usageFailure(const std::string& message)
{
    std::fprintf(stderr, "qhuff: %s\n", message.c_str());
    std::exit(2);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string tooLarge(const std::string& path, const char* what)
{
    return (path == "-" ? std::string("standard input") : quoted(path)) + " " + what + " more than " +
           std::to_string(kMaxInputBytes) + " bytes (256 MiB), the most qhuff handles";
}

// The whole of IN, read up to one byte past the limit, so that an endless input ends too.
std::vector<std::uint8_t> readInput(const std::string& path)
{
    bool fromStdin = path == "-";
    std::FILE* file = fromStdin ? stdin : openFile(path, "rb");
    if (file == nullptr) {
        failWith("cannot open " + quoted(path) + ": " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    bool failed = false;
    int error = 0;
    try {
        while (bytes.size() <= kMaxInputBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) != 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        failed = std::ferror(file) != 0;
        error = errno;
    } catch (const std::bad_alloc&) {
        failWith("not enough memory to read " + quoted(path));
    }
    if (!fromStdin) {
        std::fclose(file);
    }
    if (failed) {
        failWith("cannot read " + quoted(path) + ": " + std::strerror(error));
    }
    if (bytes.size() > kMaxInputBytes) {
        failWith(tooLarge(path, "holds"));
    }
    return bytes;
}

void writeOutput(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    // The information line belongs to the run: a standard output that cannot take it fails the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        failWith(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    OutputFile out;
    out.path = path;
    std::string error;
    if (!outputOpen(out, error)) {
        failWith(error);
    }
    outputWrite(out, bytes, size);
    if (!outputCommit(out, error)) {
        failWith(error);
    }
}

// Keeps the codec's last line on standard output while passing everything through, so that its
// "BIT overflow!" can be explained when the codec ends the process.
class LastLine : public std::streambuf {
public:
    std::string line;  // the line being written, or the last one once it is complete
    bool complete = false;

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof()) {
            return 0;
        }
        char ch = char(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i) {
            if (complete) {
                line.clear();
                complete = false;
            }
            if (s[i] == '\n') {
                complete = true;
            } else {
                line += s[i];
            }
        }
        return std::streamsize(std::fwrite(s, 1, std::size_t(n), stdout));
    }
    int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
};

LastLine codecOutput;                  // std::cout's buffer while qhuff runs
std::streambuf* coutBuffer = nullptr;  // std::cout's own buffer, back in place before the exit's flush of std::cout
std::string encodingPath;              // IN while the codec encodes it; "" otherwise

// At exit, before codecOutput is destroyed: std::cout gets its own buffer back, and a codec that
// ended the process on a code too long for a block is explained.
void explainCodecEnd()
{
    std::cout.flush();
    std::cout.rdbuf(coutBuffer);
    if (!encodingPath.empty() && codecOutput.line.rfind("BIT overflow!", 0) == 0) {
        std::fprintf(stderr,
                     "qhuff: %s cannot be encoded: its byte counts are so uneven that a code would need more than %d "
                     "bits, the longest an encoded block holds\n",
                     quoted(encodingPath).c_str(), kMaxCodeLength);
    }
}

// Low byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(std::uint8_t(value >> shift));
    }
}

// The EncodedBlock of the codec's last encode: count, codes, lengths, stream.
std::vector<std::uint8_t> formBlock(const HuffmanCodec& codec)
{
    std::vector<std::uint8_t> block;
    block.reserve(std::size_t(kBlockHeaderSize) + std::size_t(codec.encodedLength()));
    appendLe32(block, std::uint32_t(codec.symbolCount()));
    // Codes are written for every symbol value, used or not, so the tables have a fixed size and
    // the stream starts at a fixed offset.
    for (int s = 0; s < kSymbolValues; ++s) {
        appendLe32(block, codec.codes()[s]);
    }
    // Each length takes one byte, unlike the four bytes of a code.
    block.insert(block.end(), codec.lengths(), codec.lengths() + kSymbolValues);
    block.insert(block.end(), codec.encodedData(), codec.encodedData() + codec.encodedLength());
    return block;
}

// A block the codec can take, or the end of the process with the codec's message.
void loadBlock(HuffmanCodec& codec, const std::vector<std::uint8_t>& block, const std::string& path)
{
    codec.loadEncoded(block.data(), int(block.size()));
    if (std::size_t(codec.symbolCount()) > kMaxInputBytes) {
        failWith(tooLarge(path, "would decode to"));
    }
}

void encodeFile(const std::string& in, const std::string& out)
{
    std::vector<std::uint8_t> data = readInput(in);
    HuffmanCodec codec;
    encodingPath = in;
    codec.encode(data.data(), std::int64_t(data.size()));
    encodingPath.clear();
    std::vector<std::uint8_t> block = formBlock(codec);
    writeOutput(out, block.data(), block.size());
}

void decodeFile(const std::string& in, const std::string& out)
{
    std::vector<std::uint8_t> block = readInput(in);
    HuffmanCodec codec;
    loadBlock(codec, block, in);
    std::unique_ptr<std::uint8_t[]> data = codec.decode();
    writeOutput(out, data.get(), std::size_t(codec.symbolCount()));
}

void describeFile(const std::string& in)
{
    std::vector<std::uint8_t> block = readInput(in);
    HuffmanCodec codec;
    loadBlock(codec, block, in);
    std::unique_ptr<std::uint8_t[]> data = codec.decode();
    std::uint64_t counts[kSymbolValues] = {};
    std::int32_t n = codec.symbolCount();
    for (std::int32_t i = 0; i < n; ++i) {
        ++counts[data[i]];
    }
    int distinct = 0;
    double codeBits = 0.0;  // sum of length x count
    double entropy = 0.0;   // -sum p log2 p of the byte frequencies, bits per byte
    for (int s = 0; s < kSymbolValues; ++s) {
        if (counts[s] == 0) {
            continue;
        }
        ++distinct;
        double p = double(counts[s]) / double(n);
        codeBits += double(codec.lengths()[s]) * double(counts[s]);
        entropy -= p * std::log2(p);
    }
    std::printf("symbol count     : %d bytes\n", n);
    std::printf("distinct bytes   : %d\n", distinct);
    std::printf("encoded size     : %zu bytes (stream %d bytes)\n", block.size(), codec.encodedLength());
    if (n > 0) {
        std::printf("ratio            : %.2f %% of the input\n", 100.0 * double(block.size()) / double(n));
        std::printf("mean code length : %.4f bits per byte\n", codeBits / double(n));
        std::printf("entropy          : %.4f bits per byte\n", entropy);
    } else {
        std::printf("ratio            : - (no input bytes)\n");
        std::printf("mean code length : -\n");
        std::printf("entropy          : -\n");
    }
}

[[noreturn]] void usage()
{
    std::fputs(kUsage, stderr);
    std::exit(2);
}

// OUT checked before anything is read: a path that cannot take a file, or one that is IN itself,
// is bad usage.
void checkOutput(const std::string& in, const std::string& out)
{
    if (out.empty()) {
        usageFailure("OUT is an empty file name");
    }
    std::string error;
    const std::vector<RunPath> inputs{RunPath{in, "IN"}}, outputs{RunPath{out, "OUT"}};
    if (!outputCheck(out, error) || !outputsDistinct(inputs, outputs, error)) {
        usageFailure(error);
    }
}

void checkInput(const std::string& in)
{
    if (in.empty() || isDeviceName(in)) {
        usageFailure("IN " + quoted(in) + (in.empty() ? " is an empty file name" : " is a device name of Windows"));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    filesStart("qhuff");
    filesCleanOnSignals();
    coutBuffer = std::cout.rdbuf(&codecOutput);
    std::atexit(explainCodecEnd);
    const std::vector<std::string> args = toolArguments(argc, argv);
    if (args.size() < 2) {
        usage();
    }
    const std::string& command = args[1];
    if (args.size() == 2 && command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 2 && command == "--version") {
        std::printf("qhuff %s\n", QUELL_VERSION);
        return 0;
    }
    // Standard output is the codec's; a result always goes to a named file.
    if (args.size() == 4 && args[3] == "-") {
        std::fputs("qhuff: OUT must be a file, not '-'\n", stderr);
        usage();
    }
    if ((command == "encode" || command == "decode") && args.size() == 4) {
        checkInput(args[2]);
        checkOutput(args[2], args[3]);
        if (command == "encode") {
            encodeFile(args[2], args[3]);
        } else {
            decodeFile(args[2], args[3]);
        }
    } else if (command == "info" && args.size() == 3) {
        checkInput(args[2]);
        describeFile(args[2]);
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            failWith(std::string("cannot write the description to standard output: ") + std::strerror(errno));
        }
    } else {
        usage();
    }
    return 0;
}
