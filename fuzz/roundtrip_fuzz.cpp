// libFuzzer target: any bytes through encode and decode, directly and through an encoded block.
#include "huffman/huffman.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(std::uint8_t(value >> shift));
    }
}

void expect(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every encode writes its information line; thousands a second would only slow the run.
    std::cout.setstate(std::ios_base::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    HuffmanCodec codec;
    codec.encode(data, std::int64_t(size));

    // A complete code: the Kraft sum is 1, or 1/2 for the lone value's 1-bit code.
    double kraft = 0.0;
    int distinct = 0;
    std::uint64_t bits = 0;
    for (int s = 0; s < kSymbolValues; ++s) {
        int length = codec.lengths()[s];
        expect(length <= kMaxCodeLength && (length == 0) == (codec.counts()[s] == 0));
        if (length != 0) {
            kraft += std::ldexp(1.0, -length);
            ++distinct;
            bits += std::uint64_t(length) * codec.counts()[s];
        }
    }
    expect(kraft == (distinct == 1 ? 0.5 : 1.0));
    expect(std::uint64_t(codec.encodedLength()) == (bits + 7) / 8);

    std::unique_ptr<std::uint8_t[]> out;
    expect(codec.tryDecode(out).empty() && std::memcmp(out.get(), data, size) == 0);

    std::vector<std::uint8_t> block;
    appendLe32(block, std::uint32_t(codec.symbolCount()));
    for (int s = 0; s < kSymbolValues; ++s) {
        appendLe32(block, codec.codes()[s]);
    }
    block.insert(block.end(), codec.lengths(), codec.lengths() + kSymbolValues);
    block.insert(block.end(), codec.encodedData(), codec.encodedData() + codec.encodedLength());
    expect(HuffmanCodec::validateBlock(block.data(), int(block.size())).empty());
    HuffmanCodec loaded;
    loaded.loadEncoded(block.data(), int(block.size()));
    std::unique_ptr<std::uint8_t[]> again;
    expect(loaded.tryDecode(again).empty() && std::memcmp(again.get(), data, size) == 0);
    return 0;
}
