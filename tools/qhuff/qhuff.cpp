// qhuff: encodes a file into an EncodedBlock, decodes one back, or describes one.
#include "huffman/huffman.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs one of three commands on a file held wholly in memory, with a HuffmanCodec doing the
// coding. Encoding lays out the codec's tables and stream as one block; decoding and describing
// both load such a block, decode it and only then use the symbol count and bytes. The output is
// opened after the input has been read and closed, so both may name the same file. Helpers do not
// return errors: a failed file operation ends the process with status 1, a wrong command line with
// status 2.
const char* const kUsage =
    "usage: qhuff encode IN OUT | qhuff decode IN OUT | qhuff info IN\n"
    "  encode  writes IN as an encoded block to OUT\n"
    "  decode  writes the bytes of the encoded block IN to OUT\n"
    "  info    describes the encoded block IN\n"
    "  IN may be '-' for standard input; OUT is always a file, as standard output carries the codec's\n"
    "  information line.\n";

// Being noreturn, it lets callers carry on after a check without a return of their own.
[[noreturn]] void failWith(const std::string& message)
{
    std::fprintf(stderr, "qhuff: %s\n", message.c_str());
    std::exit(1);
}

std::string quoted(const char* path) { return std::string("'") + path + "'"; }

std::vector<std::uint8_t> readInput(const char* path)
{
    bool fromStdin = std::strcmp(path, "-") == 0;
    std::FILE* file = fromStdin ? stdin : std::fopen(path, "rb");
    if (file == nullptr) {
        failWith("cannot open " + quoted(path) + ": " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) != 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno and so hide the reason for the read error.
    int error = errno;
    if (!fromStdin) {
        std::fclose(file);
    }
    if (failed) {
        failWith("cannot read " + quoted(path) + ": " + std::strerror(error));
    }
    return bytes;
}

// An existing file is emptied on opening. A size of 0 succeeds and leaves an empty file, as 0
// bytes written equals the size asked for.
void writeOutput(const char* path, const std::uint8_t* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        failWith("cannot create " + quoted(path) + ": " + std::strerror(errno));
    }
    bool written = std::fwrite(bytes, 1, size, file) == size;
    int error = errno;
    // The close runs whether or not the write worked, and can itself fail when buffered bytes are
    // flushed. Its errno is taken only if the write had succeeded, so the first error is the one
    // reported.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        failWith("cannot write " + quoted(path) + ": " + std::strerror(error));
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
void loadBlock(HuffmanCodec& codec, const std::vector<std::uint8_t>& block, const char* path)
{
    // Checked before the cast below, since a size above INT_MAX does not fit the int that
    // loadEncoded is given.
    if (block.size() > std::size_t(INT_MAX)) {
        failWith(quoted(path) + " is too large for an encoded block");
    }
    codec.loadEncoded(block.data(), int(block.size()));
}

void encodeFile(const char* in, const char* out)
{
    std::vector<std::uint8_t> data = readInput(in);
    HuffmanCodec codec;
    codec.encode(data.data(), std::int64_t(data.size()));
    std::vector<std::uint8_t> block = formBlock(codec);
    writeOutput(out, block.data(), block.size());
}

void decodeFile(const char* in, const char* out)
{
    std::vector<std::uint8_t> block = readInput(in);
    HuffmanCodec codec;
    loadBlock(codec, block, in);
    std::unique_ptr<std::uint8_t[]> data = codec.decode();
    // The decoded array carries no size of its own; its length is the codec's symbol count.
    writeOutput(out, data.get(), std::size_t(codec.symbolCount()));
}

void describeFile(const char* in)
{
    std::vector<std::uint8_t> block = readInput(in);
    HuffmanCodec codec;
    loadBlock(codec, block, in);
    // The block stores code lengths but no frequencies, so the bytes are decoded in full and
    // counted again.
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
        // A zero count would put log2(0) into the sum and make it NaN. With an empty input every
        // count is zero, so the division by n is never reached either.
        if (counts[s] == 0) {
            continue;
        }
        ++distinct;
        // For the bytes "aaab" p is 0.75 and 0.25, giving an entropy of about 0.8113; with one-bit
        // codes for both, codeBits is 4 and the mean length 1.0.
        double p = double(counts[s]) / double(n);
        codeBits += double(codec.lengths()[s]) * double(counts[s]);
        entropy -= p * std::log2(p);
    }
    std::printf("symbol count     : %d bytes\n", n);
    std::printf("distinct bytes   : %d\n", distinct);
    std::printf("encoded size     : %zu bytes (stream %d bytes)\n", block.size(), codec.encodedLength());
    // The ratio counts the whole block including its tables, so a short input can come out above
    // 100 %, while the mean code length covers the code bits alone.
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage();
    }
    std::string command = argv[1];
    // Standard output is the codec's; a result always goes to a named file.
    if (argc == 4 && std::strcmp(argv[3], "-") == 0) {
        // Tested before the command is looked at, so a last argument of '-' gets this message even
        // if the command is unknown.
        std::fputs("qhuff: OUT must be a file, not '-'\n", stderr);
        usage();
    }
    if (command == "encode" && argc == 4) {
        encodeFile(argv[2], argv[3]);
    } else if (command == "decode" && argc == 4) {
        decodeFile(argv[2], argv[3]);
    } else if (command == "info" && argc == 3) {
        describeFile(argv[2]);
    } else {
        // Reached for an unknown command and also for a known one with the wrong number of
        // arguments, such as info with an OUT.
        usage();
    }
    return 0;
}
