// libFuzzer target: any bytes as an encoded block, through validateBlock, loadEncoded and tryDecode.
#include "huffman/huffman.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The re-encode below writes its information line; thousands a second would only slow the run.
    std::cout.setstate(std::ios_base::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(INT_MAX) || !HuffmanCodec::validateBlock(data, int(size)).empty()) {
        return 0;
    }
    HuffmanCodec codec;
    codec.loadEncoded(data, int(size));
    std::unique_ptr<std::uint8_t[]> out;
    std::string message = codec.tryDecode(out);
    if (!message.empty()) {
        if (out != nullptr) {
            std::abort();
        }
        return 0;
    }
    const int n = codec.symbolCount();
    for (int i = 0; i < n; ++i) {
        if (codec.lengths()[out[i]] == 0) {
            std::abort();  // a byte value without a code came out
        }
    }
    // Whatever decoded encodes again, with codes of its own, and comes back unchanged.
    if (n > 0) {
        HuffmanCodec again;
        again.encode(out.get(), n);
        std::unique_ptr<std::uint8_t[]> back;
        if (!again.tryDecode(back).empty() || std::memcmp(back.get(), out.get(), std::size_t(n)) != 0) {
            std::abort();
        }
    }
    return 0;
}
