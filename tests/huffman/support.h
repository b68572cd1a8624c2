// Helpers of the codec tests: encoded blocks by hand, a bit-by-bit oracle decoder, fatal-path checks.
#pragma once

#include "huffman/huffman.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- Failing allocations ----
// Counts nothrow allocations; when the countdown reaches 0 that allocation returns nullptr.
extern long nothrowAllocations;    // nothrow allocations since start
extern long nothrowFailCountdown;  // allocations until the one that fails, -1 = none fails

// ---- Data ----
std::vector<std::uint8_t> bytesOf(const std::string& text);
// Fills with a fixed generator: the same seed gives the same bytes.
std::vector<std::uint8_t> randomBytes(std::size_t n, std::uint32_t seed, int distinctValues = 256);
// counts[s] copies of every value s, shuffled by seed; seed 0 takes the values in turn instead.
std::vector<std::uint8_t> withCounts(const std::vector<std::uint32_t>& counts, std::uint32_t seed);
std::vector<std::uint32_t> fibonacciCounts(int values);  // 1, 1, 2, 3, 5, ...

// ---- Blocks ----
// The fields of an EncodedBlock, to be laid out by bytes().
struct BlockFields {
    std::int32_t symbolCount = 0;
    std::uint32_t codes[kSymbolValues] = {};
    std::uint8_t lengths[kSymbolValues] = {};
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> bytes() const;
};
BlockFields fieldsOf(const HuffmanCodec& codec);  // the block of the codec's last encode
std::vector<std::uint8_t> streamOf(const HuffmanCodec& codec);

// The stream of data under the codec's codes, written bit by bit: each code from its first bit,
// packed from bit 0 of each byte upwards, the tail zero-padded.
std::vector<std::uint8_t> oracleEncode(const HuffmanCodec& codec, const std::vector<std::uint8_t>& data);

// Decodes by matching the bits read so far against every code, one bit at a time; independent of
// the codec's table and tree. Stops at the first bit pattern that is no code.
std::vector<std::uint8_t> oracleDecode(const HuffmanCodec& codec);

// ---- Fatal paths ----
// Runs statement in a death-test child whose standard output goes to a file; expects exit code 1,
// standard output to match out and standard error to match err (a plain string must match exactly).
void expectFatal(const std::function<void()>& statement, const testing::Matcher<const std::string&>& out,
                 const testing::Matcher<const std::string&>& err);
