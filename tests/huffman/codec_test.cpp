// Tests of encode and decode: the worked examples, lone values, long codes, repeatability, round trips.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Code of a byte value as a string of bits, first bit first.
std::string codeText(const HuffmanCodec& codec, int s)
{
    std::string text;
    // A code sits in the low bits of its integer, so its first bit is bit length - 1: code 6 with
    // length 3 is read at j = 2, 1, 0 and gives "110". A value without a code has length 0, skips
    // the loop and gives an empty string.
    for (int j = codec.lengths()[s] - 1; j >= 0; --j) {
        text += char('0' + ((codec.codes()[s] >> j) & 1));
    }
    return text;
}

std::vector<std::uint8_t> decoded(HuffmanCodec& codec)
{
    // decode returns a bare array that carries no size, so the byte count has to come from
    // symbolCount.
    std::unique_ptr<std::uint8_t[]> bytes = codec.decode();
    return std::vector<std::uint8_t>(bytes.get(), bytes.get() + codec.symbolCount());
}

// Encodes with standard output captured; returns what encode wrote there.
std::string encodeCapturing(HuffmanCodec& codec, const std::vector<std::uint8_t>& data)
{
    // Capturing must be ended before it is started again, so the two calls stay paired around the
    // one encode. Encode prints its count line on every successful run, and the capture also keeps
    // that line out of the test log.
    testing::internal::CaptureStdout();
    codec.encode(data.data(), std::int64_t(data.size()));
    return testing::internal::GetCapturedStdout();
}

TEST(HuffmanCodec, WorkedExamplesGiveTheirCodesAndStreams)
{
    struct Case {
        std::string input;
        std::map<char, std::string> codes;
        std::vector<std::uint8_t> stream;
    };
    // Streams fill each byte from its lowest bit. For abracadabra the codes run 0 10 110 0 1110 0
    // 1111 0 10 110 0, 23 bits. The first eight, 0 1 0 1 1 0 0 1, have bits 1, 3, 4 and 7 set: 2 +
    // 8 + 16 + 128 = 0x9A. The last byte holds seven code bits and one zero of padding.
    const Case cases[] = {
        {"abracadabra", {{'a', "0"}, {'b', "10"}, {'r', "110"}, {'c', "1110"}, {'d', "1111"}}, {0x9A, 0xF3, 0x1A}},
        {"ab", {{'a', "0"}, {'b', "1"}}, {0x02}},
        // the lighter b leaves the heap first and takes the 0 side
        {"aab", {{'b', "0"}, {'a', "1"}}, {0x03}},
        // equal weights: a and d meet first, then c and b
        {"abcd", {{'a', "00"}, {'d', "01"}, {'c', "10"}, {'b', "11"}}, {0x9C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        HuffmanCodec codec;
        EXPECT_EQ(encodeCapturing(codec, bytesOf(c.input)),
                  "Different characters found : " + std::to_string(c.codes.size()) + "\n");
        EXPECT_EQ(codec.symbolCount(), int(c.input.size()));
        // The walk covers all byte values, not just those in the input, because a value that does
        // not occur must have both length 0 and code 0. A leftover code bit beside length 0 would
        // make the block invalid for validateBlock.
        for (int s = 0; s < kSymbolValues; ++s) {
            auto code = c.codes.find(char(s));
            if (code != c.codes.end()) {
                EXPECT_EQ(codeText(codec, s), code->second) << "code of " << char(s);
            } else {
                EXPECT_EQ(codec.lengths()[s], 0) << "byte " << s;
                EXPECT_EQ(codec.codes()[s], 0u) << "byte " << s;
            }
        }
        EXPECT_EQ(streamOf(codec), c.stream);
        EXPECT_EQ(decoded(codec), bytesOf(c.input));
    }
}

TEST(HuffmanCodec, ALoneByteValueGetsTheOneBitCodeZero)
{
    struct Case {
        std::uint8_t value;
        int n;
    };
    // The counts sit around the byte boundary: at one bit per symbol, 1 and 8 symbols take one
    // byte, 9 take two and 1000 take 125. Values 0 and 255 are the ends of the byte range.
    const Case cases[] = {{'x', 1}, {0, 8}, {255, 9}, {'q', 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " x " + std::to_string(c.n));
        std::vector<std::uint8_t> data(std::size_t(c.n), c.value);
        HuffmanCodec codec;
        EXPECT_EQ(encodeCapturing(codec, data), "Different characters found : 1\n");
        EXPECT_EQ(codec.lengths()[c.value], 1);
        EXPECT_EQ(codec.codes()[c.value], 0u);
        EXPECT_EQ(codec.encodedLength(), (c.n + 7) / 8);
        // The code is a single 0 bit, so code bits and padding look alike in the stream. Only the
        // symbol count tells 1 symbol from 8.
        EXPECT_EQ(streamOf(codec), std::vector<std::uint8_t>(std::size_t((c.n + 7) / 8), 0));
        EXPECT_EQ(decoded(codec), data);

        // A codec that has never encoded has nothing but the block to work from, so this decode
        // proves that the count, the lengths and the codes in it are enough.
        HuffmanCodec loaded;
        std::vector<std::uint8_t> block = fieldsOf(codec).bytes();
        loaded.loadEncoded(block.data(), int(block.size()));
        EXPECT_EQ(decoded(loaded), data);
    }
}

TEST(HuffmanCodec, FibonacciCountsGiveCodesAboveTheTableThatTheTreeDecodes)
{
    // counts 1, 1, 2, ..., 987: a chain in which value j >= 1 sits at depth 16 - j, value 0 beside value 1
    const std::vector<std::uint8_t> data = withCounts(fibonacciCounts(16), 7);
    HuffmanCodec codec;
    encodeCapturing(codec, data);
    EXPECT_EQ(codec.lengths()[0], 15);
    // Each merged weight stays among the two lightest, so it takes in the next count: 1 + 1 = 2, 2
    // + 2 = 4, 4 + 3 = 7, 7 + 5 = 12. Each merge pushes the earlier values one level down. The
    // loop starts at 1 because value 0 shares depth 15 with value 1 and does not follow 16 - j.
    for (int j = 1; j < 16; ++j) {
        EXPECT_EQ(codec.lengths()[j], 16 - j) << "byte " << j;
    }
    EXPECT_EQ(streamOf(codec), oracleEncode(codec, data));
    EXPECT_EQ(decoded(codec), data);
    EXPECT_EQ(oracleDecode(codec), data);

    // Only the six codes longer than kLookupBits are in the decoding tree, one leaf each.
    std::vector<const TreeNode*> pending{codec.tree()->root()};
    // Values 0 to 5 have lengths 15, 15, 14, 13, 12 and 11, while value 6 has 10. A change of
    // kLookupBits moves this boundary and with it the expected list.
    std::vector<int> leaves;
    while (!pending.empty()) {
        const TreeNode* node = pending.back();
        pending.pop_back();
        if (node->child0 == nullptr && node->child1 == nullptr) {
            leaves.push_back(node->symbol);
        }
        // An inner node may have just one child, since the short codes that would hang on the
        // other side are not in the tree. Both sides therefore need the null check.
        for (const TreeNode* child : {node->child0, node->child1}) {
            if (child != nullptr) {
                pending.push_back(child);
            }
        }
    }
    // The stack visits leaves in an order that depends on which side each child hangs, so they are
    // sorted before the comparison.
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(HuffmanCodec, CodesOfTheFullThirtyTwoBitsRoundTripThroughABlock)
{
    // 33 Fibonacci counts (9.2 million bytes) put values 0 and 1 at depth 32, the deepest allowed.
    const std::vector<std::uint8_t> data = withCounts(fibonacciCounts(33), 0);
    HuffmanCodec codec;
    EXPECT_EQ(encodeCapturing(codec, data), "Different characters found : 33\n");
    EXPECT_EQ(codec.lengths()[0], 32);
    for (int j = 1; j < 33; ++j) {
        // The lengths must be right before the rest means anything, so the first wrong one ends
        // the test.
        ASSERT_EQ(codec.lengths()[j], 33 - j) << "byte " << j;
    }
    EXPECT_TRUE(streamOf(codec) == oracleEncode(codec, data));
    std::vector<std::uint8_t> block = fieldsOf(codec).bytes();
    EXPECT_EQ(HuffmanCodec::validateBlock(block.data(), int(block.size())), "");
    HuffmanCodec loaded;
    loaded.loadEncoded(block.data(), int(block.size()));
    EXPECT_TRUE(decoded(loaded) == data);
}

TEST(HuffmanCodec, EncodingTheSameInputAgainGivesTheSameCodesAndStream)
{
    const std::vector<std::uint8_t> first = bytesOf("she sells sea shells by the sea shore");
    const std::vector<std::uint8_t> other = randomBytes(5000, 17, 40);
    // One codec serves all three runs. The unrelated input in between leaves its own counts, codes
    // and stream behind, and if encode failed to replace any of them the second block would differ
    // from the first.
    HuffmanCodec codec;
    encodeCapturing(codec, first);
    const BlockFields before = fieldsOf(codec);
    encodeCapturing(codec, other);
    encodeCapturing(codec, first);
    const BlockFields after = fieldsOf(codec);
    EXPECT_EQ(after.bytes(), before.bytes());
    EXPECT_EQ(decoded(codec), first);
    EXPECT_EQ(decoded(codec), first) << "a second decode of the same stream";
}

TEST(HuffmanCodec, VariedDataRoundTripsThroughTheCodecAndThroughABlock)
{
    std::vector<std::uint32_t> rising(kSymbolValues);
    for (int s = 0; s < kSymbolValues; ++s) {
        rising[std::size_t(s)] = std::uint32_t(s + 1);
    }
    // Two values always get one bit each, however uneven their counts, so these 100000 bytes take
    // 12500 bytes of stream.
    std::vector<std::uint8_t> rareOne(100000, 'y');
    rareOne[4321] = 'x';
    struct Case {
        std::string name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Case> cases = {
        {"every value once", withCounts(std::vector<std::uint32_t>(kSymbolValues, 1), 5)},
        {"every value, counts 1 to 256", withCounts(rising, 11)},
        {"one rare value among 100000", rareOne},
        {"random bytes", randomBytes(100000, 23)},
        {"text", bytesOf("It was the best of codes, it was the worst of codes; the stream ran on and on.\n")},
        {"zeros and ones", withCounts({300, 200}, 9)},
        // codes of up to 23 bits: the stream writer's stores of two codes at a time
        {"24 Fibonacci counts", withCounts(fibonacciCounts(24), 13)},
    };
    // Short inputs end inside the first look-ahead window: every way the stream's end is met.
    for (std::size_t n : {2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 41, 64, 65}) {
        // The length is also the seed, and randomBytes sets the lowest bit of a seed. Lengths 2
        // and 3 therefore draw the same sequence, and the shorter input is a prefix of the longer;
        // the same holds for 8 and 9, 16 and 17, and 64 and 65.
        cases.push_back({"5 values, " + std::to_string(n) + " bytes", randomBytes(n, std::uint32_t(n), 5)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HuffmanCodec codec;
        encodeCapturing(codec, c.data);
        // The stream size follows from the tables alone: the sum of length times count, rounded up
        // to bytes. For abracadabra that is 5 + 4 + 6 + 4 + 4 = 23 bits, so 3 bytes.
        std::uint64_t bits = 0;
        for (int s = 0; s < kSymbolValues; ++s) {
            bits += std::uint64_t(codec.lengths()[s]) * codec.counts()[s];
            EXPECT_EQ(codec.counts()[s], std::uint32_t(std::count(c.data.begin(), c.data.end(), s)));
        }
        ASSERT_EQ(std::uint64_t(codec.encodedLength()), (bits + 7) / 8);
        EXPECT_TRUE(streamOf(codec) == oracleEncode(codec, c.data));
        // The last byte uses its low bits % 8 bits, and the shift drops exactly those, leaving the
        // padding. With a remainder of 0 the byte is full and has no padding to look at.
        if (bits % 8 != 0) {
            EXPECT_EQ(codec.encodedData()[codec.encodedLength() - 1] >> (bits % 8), 0) << "padding bits are zero";
        }
        EXPECT_TRUE(decoded(codec) == c.data);
        EXPECT_TRUE(oracleDecode(codec) == c.data);

        std::vector<std::uint8_t> block = fieldsOf(codec).bytes();
        EXPECT_EQ(HuffmanCodec::validateBlock(block.data(), int(block.size())), "");
        HuffmanCodec loaded;
        // The codec is given codes and a stream of its own first, so loadEncoded has to replace
        // that state and cannot rely on a fresh object.
        encodeCapturing(loaded, bytesOf("earlier state"));
        loaded.loadEncoded(block.data(), int(block.size()));
        EXPECT_EQ(loaded.symbolCount(), int(c.data.size()));
        EXPECT_EQ(streamOf(loaded), streamOf(codec));
        EXPECT_TRUE(decoded(loaded) == c.data);

        // Bytes after the last code are not read: the decoder stops at the symbol count.
        BlockFields longer = fieldsOf(codec);
        longer.stream.insert(longer.stream.end(), 16, 0xFF);
        block = longer.bytes();
        loaded.loadEncoded(block.data(), int(block.size()));
        EXPECT_TRUE(decoded(loaded) == c.data) << "with 16 bytes more in the stream";
    }
}

TEST(HuffmanCodec, ABlockOfNoSymbolsDecodesToNothing)
{
    BlockFields fields;
    // With an empty stream the block is just the header of 1284 bytes, the smallest size that
    // validateBlock takes.
    std::vector<std::uint8_t> block = fields.bytes();
    HuffmanCodec codec;
    codec.loadEncoded(block.data(), int(block.size()));
    std::unique_ptr<std::uint8_t[]> out;
    EXPECT_EQ(codec.tryDecode(out), "");
    // Success with no symbols still hands back an array, which sets it apart from a failure, where
    // tryDecode leaves the pointer null.
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(codec.symbolCount(), 0);
    EXPECT_EQ(codec.encodedLength(), 0);
}

}  // namespace
