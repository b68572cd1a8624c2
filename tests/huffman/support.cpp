// The codec test helpers, and the nothrow allocation functions that can be told to fail.
#include "support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <sstream>

// Counts every call of the two nothrow operators below, failed ones included. It is never reset,
// so callers compare values from before and after.
long nothrowAllocations = 0;
// Negative means that no allocation fails. A value n >= 0 lets n more calls succeed and makes the
// one after them fail.
long nothrowFailCountdown = -1;

namespace {

bool failThisAllocation()
{
    ++nothrowAllocations;
    // Starting from 1, the first call compares 1 and leaves 0, and the second compares 0, fails
    // and leaves -1. That switches the countdown off again, so exactly one allocation fails. The
    // test for >= 0 comes first and keeps -1 from being decremented.
    return nothrowFailCountdown >= 0 && nothrowFailCountdown-- == 0;
}

// The state must not be 0, because shifts and xors of 0 give 0 for ever. A nonzero state never
// becomes 0.
std::uint32_t nextRandom(std::uint32_t& state)
{
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Shifting puts the low byte first whatever the byte order of the machine: 0x01020304 is
    // written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(std::uint8_t(value >> shift));
    }
}

}  // namespace

// Memory comes from the ordinary operator new, so the ordinary delete (and a sanitizer) match it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failThisAllocation()) {
        return nullptr;
    }
    // The ordinary operator reports failure by throwing, and an exception leaving a noexcept
    // function would end the program, so it becomes a null pointer here.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // Both forms share one counter and one countdown, so a position counts single objects and
    // arrays together.
    if (failThisAllocation()) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> randomBytes(std::size_t n, std::uint32_t seed, int distinctValues)
{
    // Setting the lowest bit keeps the state nonzero even for seed 0; it also makes seeds 2 and 3
    // give the same bytes. distinctValues must be at least 1, and the results lie in 0 to
    // distinctValues - 1.
    std::uint32_t state = seed | 1;
    std::vector<std::uint8_t> bytes(n);
    for (auto& byte : bytes) {
        byte = std::uint8_t(nextRandom(state) % std::uint32_t(distinctValues));
    }
    return bytes;
}

// counts[s] is how often byte value s occurs, so the list may have at most 256 entries. Seed 0
// selects a fixed order, and any other seed a repeatable shuffle.
std::vector<std::uint8_t> withCounts(const std::vector<std::uint32_t>& counts, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes;
    if (seed == 0) {
        // Round robin over the values with copies left: mixed, and quick to make for millions of bytes.
        std::vector<std::uint32_t> left = counts;
        // Each pass takes one copy of every value that has some left, and a pass that adds nothing
        // ends the loop. Counts 1 and 3 give 0 1 1 1.
        for (bool any = true; any;) {
            any = false;
            for (std::size_t s = 0; s < left.size(); ++s) {
                if (left[s] != 0) {
                    bytes.push_back(std::uint8_t(s));
                    --left[s];
                    any = true;
                }
            }
        }
        return bytes;
    }
    for (std::size_t s = 0; s < counts.size(); ++s) {
        bytes.insert(bytes.end(), counts[s], std::uint8_t(s));
    }
    std::uint32_t state = seed;
    // A Fisher-Yates shuffle from the back: position i - 1 is swapped with one of the positions 0
    // to i - 1 and is then final.
    for (std::size_t i = bytes.size(); i > 1; --i) {
        std::swap(bytes[i - 1], bytes[nextRandom(state) % i]);
    }
    return bytes;
}

std::vector<std::uint32_t> fibonacciCounts(int values)
{
    std::vector<std::uint32_t> counts{1, 1};
    while (int(counts.size()) < values) {
        counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    }
    // The list starts with two entries, so a request for one value has to be cut back. Up to 47
    // values fit in 32 bits; the 48th number would overflow.
    counts.resize(std::size_t(values));
    return counts;
}

std::vector<std::uint8_t> BlockFields::bytes() const
{
    // The layout is the count in 4 bytes, 256 codes of 4 bytes, 256 lengths of 1 byte, then the
    // stream: 4 + 1024 + 256 = 1284 bytes of header. Nothing is checked, and a count of -1 goes
    // out as four bytes FF.
    std::vector<std::uint8_t> out;
    appendLe32(out, std::uint32_t(symbolCount));
    for (std::uint32_t code : codes) {
        appendLe32(out, code);
    }
    out.insert(out.end(), lengths, lengths + kSymbolValues);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<std::uint8_t> streamOf(const HuffmanCodec& codec)
{
    return std::vector<std::uint8_t>(codec.encodedData(), codec.encodedData() + codec.encodedLength());
}

BlockFields fieldsOf(const HuffmanCodec& codec)
{
    BlockFields fields;
    fields.symbolCount = codec.symbolCount();
    for (int s = 0; s < kSymbolValues; ++s) {
        fields.codes[s] = codec.codes()[s];
        fields.lengths[s] = codec.lengths()[s];
    }
    fields.stream = streamOf(codec);
    return fields;
}

std::vector<std::uint8_t> oracleEncode(const HuffmanCodec& codec, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> stream;
    int bits = 0;  // bits written into the last byte of stream, 0..7
    for (std::uint8_t byte : data) {
        // One bit at a time, the first bit of the code first, into the lowest free bit of the last
        // byte. A new byte is opened only when a bit needs it, so the unused bits stay zero and no
        // empty byte follows.
        for (int j = codec.lengths()[byte] - 1; j >= 0; --j) {
            if (bits == 0) {
                stream.push_back(0);
            }
            stream.back() |= std::uint8_t(((codec.codes()[byte] >> j) & 1) << bits);
            bits = (bits + 1) & 7;
        }
    }
    return stream;
}

std::vector<std::uint8_t> oracleDecode(const HuffmanCodec& codec)
{
    std::map<std::pair<int, std::uint32_t>, std::uint8_t> symbolOf;  // (length, code) -> byte value
    for (int s = 0; s < kSymbolValues; ++s) {
        if (codec.lengths()[s] != 0) {
            // The length is part of the key because 0 and 00 are the same number but different
            // codes.
            symbolOf[{codec.lengths()[s], codec.codes()[s]}] = std::uint8_t(s);
        }
    }
    std::vector<std::uint8_t> out;
    int length = 0;
    std::uint32_t code = 0;
    for (std::int64_t bit = 0; bit < std::int64_t(codec.encodedLength()) * 8; ++bit) {
        // Checked before the next bit is read, so padding is not decoded as further symbols.
        if (std::int64_t(out.size()) == codec.symbolCount()) {
            break;
        }
        code = code << 1 | ((codec.encodedData()[bit >> 3] >> (bit & 7)) & 1);
        ++length;
        auto found = symbolOf.find({length, code});
        if (found != symbolOf.end()) {
            out.push_back(found->second);
            length = 0;
            code = 0;
        } else if (length == kMaxCodeLength) {
            break;
        }
    }
    return out;
}

void expectFatal(const std::function<void()>& statement, const testing::Matcher<const std::string&>& out,
                 const testing::Matcher<const std::string&>& err)
{
    // Numbers the calls, since one test may call this many times and each call needs its own file
    // name.
    static int capture = 0;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(capture++);
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    // The process id too: test programs of other build folders may run beside this one.
    const std::string outPath = testing::TempDir() + "huffman-stdout-" + std::to_string(getpid()) + "-" + name;
    std::remove(outPath.c_str());
    // EXPECT_EXIT looks only at the exit code and at standard error, so the child sends its
    // standard output to a file that the parent reads afterwards. If the file cannot be opened,
    // abort ends the child by a signal, which does not match exit code 1.
    EXPECT_EXIT(
        {
            if (std::freopen(outPath.c_str(), "w", stdout) == nullptr) {
                std::abort();
            }
            statement();
        },
        testing::ExitedWithCode(1), err);
    std::ifstream file(outPath, std::ios::binary);
    // The extra parentheses keep this line from being parsed as a function declaration.
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(written, out) << "on standard output";
    std::remove(outPath.c_str());
}
