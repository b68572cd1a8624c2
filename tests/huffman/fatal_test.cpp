// Tests of the codec's failures: each fatal message on its stream, corrupt blocks and broken streams.
#include "support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing::AnyOf;
using testing::Eq;

// The block of abracadabra: a 0, b 10, r 110, c 1110, d 1111; stream 9A F3 1A.
BlockFields abracadabra()
{
    HuffmanCodec codec;
    // Encode prints its count line, which is captured and dropped here so that it does not mix
    // with the output of the tests that call this.
    testing::internal::CaptureStdout();
    std::vector<std::uint8_t> data = bytesOf("abracadabra");
    codec.encode(data.data(), std::int64_t(data.size()));
    testing::internal::GetCapturedStdout();
    return fieldsOf(codec);
}

void setCode(BlockFields& fields, std::uint8_t s, std::uint32_t code, std::uint8_t length)
{
    // Nothing is checked here, so a case can write a table that encode would never produce. The
    // code is given right-aligned: 2 with length 2 means the bits 10.
    fields.codes[s] = code;
    fields.lengths[s] = length;
}

TEST(HuffmanCodecDeathTest, EncodeOfNoBytesSaysSoOnStandardOutput)
{
    for (std::int64_t n : {std::int64_t(0), std::int64_t(-1), std::int64_t(INT64_MIN)}) {
        SCOPED_TRACE(n);
        // The null pointer shows that encode judges the count before it touches the data. The
        // whole output is compared, so the count line must not appear ahead of the message.
        expectFatal(
            [n] {
                HuffmanCodec codec;
                codec.encode(nullptr, n);
            },
            "Hmmm... no data!\n", "");
    }
}

TEST(HuffmanCodecDeathTest, EncodeRefusesMoreBytesThanTheSymbolCountHolds)
{
    // Refused before a byte is read: the one byte here stands for 2^31.
    expectFatal(
        [] {
            static const std::uint8_t one = 0;
            HuffmanCodec codec;
            // The cast comes before the addition because INT32_MAX + 1 would overflow in int.
            codec.encode(&one, std::int64_t(INT32_MAX) + 1);
        },
        "Too much data! 2147483648 bytes, at most 2147483647\n", "");
}

TEST(HuffmanCodecDeathTest, ACodeLongerThanThirtyTwoBitsIsABitOverflow)
{
    // 34 Fibonacci counts (14.9 million bytes) put the two lightest values at depth 33.
    const std::vector<std::uint8_t> data = withCounts(fibonacciCounts(34), 0);
    // The count line is printed before the code lengths are known, so it comes first in the
    // expected output. A chain of 34 values is 33 deep, one level past the limit of 32 that the
    // round trip with 33 values reaches.
    expectFatal(
        [&data] {
            HuffmanCodec codec;
            codec.encode(data.data(), std::int64_t(data.size()));
        },
        "Different characters found : 34\nBIT overflow!33\n", "");
}

// The steps that allocate: the codec, encode (trees, merges, stream), decode (tree nodes of the
// long codes, result) and loadEncoded (stream copy) with a second decode.
void allocatingSteps(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& block)
{
    // The same inputs must lead to the same sequence of allocations on each run, because the
    // caller counts them once and then makes them fail by their position in that sequence. The
    // decoded arrays are not needed and are freed at once.
    HuffmanCodec codec;
    codec.encode(data.data(), std::int64_t(data.size()));
    codec.decode();
    HuffmanCodec other;
    other.loadEncoded(block.data(), int(block.size()));
    other.decode();
}

TEST(HuffmanCodecDeathTest, EveryFailedAllocationIsOutOfMemory)
{
    // 13 Fibonacci values give codes up to 12 bits, so decode builds tree nodes too.
    const std::vector<std::uint8_t> data = withCounts(fibonacciCounts(13), 4);
    HuffmanCodec reference;
    testing::internal::CaptureStdout();
    reference.encode(data.data(), std::int64_t(data.size()));
    const std::vector<std::uint8_t> block = fieldsOf(reference).bytes();
    // The counter runs for the whole process and already includes the allocations of the reference
    // codec, so only the difference counts.
    const long before = nothrowAllocations;
    allocatingSteps(data, block);
    const long allocations = nothrowAllocations - before;
    testing::internal::GetCapturedStdout();
    // If the replaced operators were not in use, the count would be 0 and the loop below would
    // pass without testing anything. This lower bound prevents that.
    ASSERT_GT(allocations, 40);

    const std::string info = "Different characters found : 13\n";
    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing));
        expectFatal(
            [&, failing] {
                // The countdown is set inside the statement, which runs in the child process, so
                // it stays at -1 in the parent and later allocations there are not affected. With
                // failing = 3 the first three succeed and the fourth returns null.
                nothrowFailCountdown = failing;
                allocatingSteps(data, block);
            },
            AnyOf(Eq("Out of memory!\n"), Eq(info + "Out of memory!\n")), "");
    }
}

TEST(HuffmanCodec, CorruptBlocksAreRefusedWithTheirReason)
{
    struct Case {
        std::string name;
        std::function<void(BlockFields&)> corrupt;
        std::string message;
    };
    // Each case breaks one rule of an otherwise valid block. 0x1E is 11110, five bits for a length
    // of 4. Code 01 for e begins with the 0 of a, and code 11 for r begins both 1110 and 1111. A
    // prefix clash names the lower byte first, whichever of the two has the shorter code. A code
    // has at least one bit, so 3 bytes hold at most 24 symbols and 25 are refused.
    const Case cases[] = {
        {"negative count", [](BlockFields& f) { f.symbolCount = -1; }, "Bad symbol count! -1"},
        {"most negative count", [](BlockFields& f) { f.symbolCount = INT32_MIN; }, "Bad symbol count! -2147483648"},
        {"length 33", [](BlockFields& f) { setCode(f, 'a', 0, 33); }, "Bad code length! byte 97 has 33 bits"},
        {"length 255", [](BlockFields& f) { setCode(f, 0, 0, 255); }, "Bad code length! byte 0 has 255 bits"},
        {"bit above the length", [](BlockFields& f) { setCode(f, 'c', 0x1E, 4); },
         "Bad code! byte 99 has bits set above its 4 bits"},
        {"code of an absent value", [](BlockFields& f) { setCode(f, 10, 1, 0); },
         "Bad code! byte 10 has bits set above its 0 bits"},
        {"two equal codes", [](BlockFields& f) { setCode(f, 'b', 0, 1); },
         "Codes not prefix-free! byte 97 and byte 98"},
        {"shorter code of the lower value", [](BlockFields& f) { setCode(f, 'e', 1, 2); },
         "Codes not prefix-free! byte 97 and byte 101"},
        {"shorter code of the higher value", [](BlockFields& f) { setCode(f, 'r', 3, 2); },
         "Codes not prefix-free! byte 99 and byte 114"},
        {"count beyond 8 per stream byte", [](BlockFields& f) { f.symbolCount = 25; },
         "Stream too short! 3 bytes cannot hold 25 symbols"},
        {"header cut", [](BlockFields& f) { f.stream.clear(); }, "Block too short! 1283 bytes, at least 1284"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh copy, so one corruption cannot carry over into the next.
        BlockFields fields = abracadabra();
        c.corrupt(fields);
        std::vector<std::uint8_t> block = fields.bytes();
        // BlockFields::bytes writes the full header whatever the fields hold. The case clears the
        // stream, and the missing byte has to be cut off the finished block: 1284 becomes 1283.
        if (c.name == "header cut") {
            block.pop_back();
        }
        EXPECT_EQ(HuffmanCodec::validateBlock(block.data(), int(block.size())), c.message);
        // loadEncoded must end the process with the very text that validateBlock returns, plus a
        // newline.
        expectFatal(
            [&block] {
                HuffmanCodec codec;
                codec.loadEncoded(block.data(), int(block.size()));
            },
            c.message + "\n", "");
    }
    // The pointer is null, so the size has to be judged before a byte is read, negative sizes
    // included.
    for (int size : {0, -1, INT_MIN}) {
        EXPECT_EQ(HuffmanCodec::validateBlock(nullptr, size),
                  "Block too short! " + std::to_string(size) + " bytes, at least 1284");
    }
}

TEST(HuffmanCodec, BlocksAtTheEdgesOfTheRulesAreTaken)
{
    BlockFields fields;
    // A code of 32 ones and the code 0 are prefix-free but leave many patterns, such as 10,
    // without a code. The rules ask for no clash, not for a complete set. The 16 zero bits then
    // decode to sixteen times value 8.
    setCode(fields, 7, 0xFFFFFFFFu, 32);
    setCode(fields, 8, 0, 1);
    fields.symbolCount = 16;
    fields.stream = {0, 0};  // exactly 8 symbols per byte
    std::vector<std::uint8_t> block = fields.bytes();
    EXPECT_EQ(HuffmanCodec::validateBlock(block.data(), int(block.size())), "");
    HuffmanCodec codec;
    codec.loadEncoded(block.data(), int(block.size()));
    std::unique_ptr<std::uint8_t[]> out = codec.decode();
    EXPECT_EQ(std::vector<std::uint8_t>(out.get(), out.get() + 16), std::vector<std::uint8_t>(16, 8));
}

TEST(HuffmanCodec, BrokenStreamsAreFoundByDecode)
{
    struct Case {
        std::string name;
        std::function<void(BlockFields&)> make;
        std::string message;
    };
    // These blocks keep the rules of validateBlock, so the fault shows only while decoding. The
    // cases that assign BlockFields{} drop the abracadabra tables and build their own.
    const Case cases[] = {
        {"stream cut after 7 codes",
         [](BlockFields& f) {
             // Two bytes are 16 bits, and a b r a c a d takes 1 + 2 + 3 + 1 + 4 + 1 + 4 = 16, so
             // the seventh code ends exactly at the end of the stream.
             f.stream.resize(2);
             f.symbolCount = 8;
         },
         "Stream too short! 7 of 8 bytes decoded"},
        {"last code needs bits past the end",  // c starts at bit 7; the padding reads it as b
         [](BlockFields& f) {
             f.stream.resize(1);
             f.symbolCount = 8;
         },
         "Stream too short! 4 of 8 bytes decoded"},
        {"padding taken for one more code, then the end", [](BlockFields& f) { f.symbolCount = 24; },
         "Stream too short! 12 of 24 bytes decoded"},
        {"ten-bit codes cut inside a look-ahead window",  // three codes in 32 bits, the fourth runs out
         [](BlockFields& f) {
             f = BlockFields{};
             setCode(f, 'x', 0, 10);
             setCode(f, 'y', 1, 1);
             f.symbolCount = 5;
             // Three codes take 30 of the 32 bits. The two zeros left over begin x but cannot
             // finish it.
             f.stream = {0, 0, 0, 0};
         },
         "Stream too short! 3 of 5 bytes decoded"},
        {"pattern that is no code",  // a = 0, b = 10, then 11
         [](BlockFields& f) {
             f = BlockFields{};
             setCode(f, 'a', 0, 1);
             setCode(f, 'b', 2, 2);
             f.symbolCount = 3;
             f.stream = {0x1A};  // 0 10 11
         },
         "Bad stream! no code at bit 3"},
        {"long code left in the middle",  // twelve zero bits wanted, bit 11 is 1
         [](BlockFields& f) {
             // The bit in the message is the one where the path leaves the long code. In the case
             // above, with short codes, it is the bit where the unmatched pattern begins.
             f = BlockFields{};
             setCode(f, 'z', 0, 12);
             f.symbolCount = 1;
             f.stream = {0x00, 0x08};
         },
         "Bad stream! no code at bit 11"},
        {"long code running past the end",
         [](BlockFields& f) {
             f = BlockFields{};
             setCode(f, 'z', 0, 12);
             f.symbolCount = 1;
             f.stream = {0x00};
         },
         "Stream too short! 0 of 1 bytes decoded"},
        {"long code left past the end",
         [](BlockFields& f) {
             // The stream gives eight of the eleven zeros that z starts with. The mismatch would
             // come at bit 11, outside the stream, so the answer is a short stream and not a bad
             // one.
             f = BlockFields{};
             setCode(f, 'z', 1, 12);
             f.symbolCount = 1;
             f.stream = {0x00};
         },
         "Stream too short! 0 of 1 bytes decoded"},
        {"pattern that is no code after 16800 codes",  // a = 0, b = 10: 2100 zero bytes, then 11
         [](BlockFields& f) {
             f = BlockFields{};
             setCode(f, 'a', 0, 1);
             setCode(f, 'b', 2, 2);
             f.symbolCount = 16900;
             f.stream.assign(2100, 0x00);
             // The 20 extra bytes bring the stream to 16960 bits. Without enough of them the count
             // of 16900 would already fail the check of 8 symbols per byte.
             f.stream.resize(2120, 0xFF);
         },
         "Bad stream! no code at bit 16800"},
        {"long stream cut short",  // b = 10 four times a byte: 18000 codes in 4500 bytes
         [](BlockFields& f) {
             f = BlockFields{};
             setCode(f, 'a', 0, 1);
             setCode(f, 'b', 2, 2);
             setCode(f, 'c', 3, 2);
             f.symbolCount = 20000;
             // 0x55 read from its lowest bit is 1 0 1 0 1 0 1 0, four times the code of b.
             f.stream.assign(4500, 0x55);
         },
         "Stream too short! 18000 of 20000 bytes decoded"},
        {"no codes at all",
         [](BlockFields& f) {
             f = BlockFields{};
             f.symbolCount = 1;
             f.stream = {0xFF};
         },
         "Bad stream! no code at bit 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockFields fields = abracadabra();
        c.make(fields);
        std::vector<std::uint8_t> block = fields.bytes();
        ASSERT_EQ(HuffmanCodec::validateBlock(block.data(), int(block.size())), "");
        HuffmanCodec codec;
        codec.loadEncoded(block.data(), int(block.size()));
        // The pointer starts out non-null so that the null check below proves that tryDecode
        // cleared it.
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[1]);
        EXPECT_EQ(codec.tryDecode(out), c.message);
        EXPECT_EQ(out, nullptr);
        expectFatal(
            [&block] {
                HuffmanCodec failing;
                failing.loadEncoded(block.data(), int(block.size()));
                failing.decode();
            },
            c.message + "\n", "");
    }
}

}  // namespace
