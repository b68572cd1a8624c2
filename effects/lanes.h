// The vector lanes of the whole-picture loops, the three builds they are compiled for, and the lane helpers.
#pragma once
#include <bit>
#include <cstdint>

#include "effects/effects.h"

// ---- Vector lanes ----
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint16_t U16x32 __attribute__((vector_size(64)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef int32_t I32x8 __attribute__((vector_size(32)));
typedef uint64_t U64x2 __attribute__((vector_size(16)));
typedef double F64x2 __attribute__((vector_size(16)));
typedef double F64x4 __attribute__((vector_size(32)));
static_assert(std::endian::native == std::endian::little, "a 16-bit lane holds byte 2j in its low half");

// ---- Builds ----
// A loop body is plain C++ over the lanes above, marked QO_LOOP_BODY so that it is inlined
// into each build's compilation of it: plainBuild<body> for the x86-64 baseline (SSE2),
// v2Build<body> for x86-64-v2 (SSSE3, SSE4.1, SSE4.2) and wideBuild<body> for AVX2. Where a
// build cannot run, its compilation is the one below it and processorRunsBuild says no. On
// 64-bit ARM all three are compiled for the same instructions (NEON is part of every such
// processor); plain and v2 run there, the v2 loops' byte shuffles being NEON's table look-up.
// The wide loops' 32-byte vectors are twice NEON's width, and GCC takes parts of them apart lane
// by lane (672 instructions for a pair of blocks of the zoom, against 32 for a block in v2), so
// wide does not run there. On other processors only plain runs. On Windows the stack keeps
// 16-byte alignment only, so the 32-byte spills of the AVX2 build must be unaligned moves: the
// Windows toolchain file has the assembler make them so (scripts/mingw-w64.cmake).
#define QO_LOOP_BODY [[gnu::always_inline]] static inline
#if defined(__x86_64__)
#define QO_V2_TARGET [[gnu::target("ssse3,sse4.1,sse4.2,popcnt")]]
#define QO_WIDE_TARGET [[gnu::target("avx2")]]
inline bool processorRunsBuild(LoopBuild build)
{
    switch (build) {
    case LoopBuild::plain:
        return true;
    case LoopBuild::v2:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") &&
               __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
    case LoopBuild::wide:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}
#elif defined(__aarch64__)
#define QO_V2_TARGET
#define QO_WIDE_TARGET
inline bool processorRunsBuild(LoopBuild build) { return build != LoopBuild::wide; }
#else
#define QO_V2_TARGET
#define QO_WIDE_TARGET
inline bool processorRunsBuild(LoopBuild build) { return build == LoopBuild::plain; }
#endif

template <auto body, typename... Args>
void plainBuild(Args... args)
{
    body(args...);
}
template <auto body, typename... Args>
QO_V2_TARGET void v2Build(Args... args)
{
    body(args...);
}
template <auto body, typename... Args>
QO_WIDE_TARGET void wideBuild(Args... args)
{
    body(args...);
}

// Each slot's three compilations in LoopBuild order, from which selectLoopBuild fills the slots.
extern const PicturePass scale75Builds[kLoopBuildCount];
extern const PicturePass scale60Builds[kLoopBuildCount];
extern const SubtractPass subtractBuilds[kLoopBuildCount];
extern const BoxBlurPass boxBlurBuilds[kLoopBuildCount];
extern const ZoomPass zoomBuilds[kLoopBuildCount];
extern const ExpandPass expandBuilds[kLoopBuildCount];
extern const RenderPass renderAddBuilds[kLoopBuildCount];
extern const RenderPass renderLitBuilds[kLoopBuildCount];
extern const RenderPass renderFogBuilds[kLoopBuildCount];
extern const RenderShiftPass renderFogShiftBuilds[kLoopBuildCount];
extern const AddImagePass addImageBuilds[kLoopBuildCount];
extern const AddImageShiftPass addImageShlBuilds[kLoopBuildCount];
extern const AddImageShiftPass addImageShrBuilds[kLoopBuildCount];
extern const GridPass tunnelGridBuilds[kLoopBuildCount];
extern const GridPass planeGridBuilds[kLoopBuildCount];

// ---- Lane helpers ----
// Byte lanes hold intensities 0..63 and, here and there, a line colour above 63. A helper that
// stands for a processor's instruction also has a generic form, plain C++ over the lanes above
// and named generic..., compiled on every target: the tests hold each generic form to the
// instruction lane by lane, so a target that takes it runs what the tests saw. One guard picks,
// for every helper at once, what the helpers use:
//   QO_X86_LANES   GCC on x86-64: the SSE2, SSSE3 and AVX2 builtins;
//   QO_NEON_LANES  64-bit ARM: NEON's table look-up for the 16-byte shuffle (the v2 loops'),
//                  the generic forms for the rest;
//   neither        (clang, as in the WebAssembly build, or another processor) the generic forms.
// A generic form reads all of its inputs before it writes its output, so an output that is also
// an input (as the zoom passes its rows) gives what the instruction gives.
#if defined(__x86_64__) && !defined(__clang__)
#define QO_X86_LANES 1
#define QO_NEON_LANES 0
#elif defined(__aarch64__) && defined(__ARM_NEON)
#define QO_X86_LANES 0
#define QO_NEON_LANES 1
#include <arm_neon.h>
#else
#define QO_X86_LANES 0
#define QO_NEON_LANES 0
#endif

// The 32-byte helpers take their vectors by reference and give them by reference or by value:
// they are always inlined into the AVX2 compilations, so no call passes a 32-byte vector
// between builds (GCC's warning on such a return is silenced here; its note on a 32-byte
// parameter ignores the diagnostic pragma).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef char C8x16 __attribute__((vector_size(16)));        // the x86 builtins' byte lanes
typedef char C8x32 __attribute__((vector_size(32)));        // the AVX2 builtins' byte lanes
typedef int8_t I8x16 __attribute__((vector_size(16)));      // signed bytes, for the top-bit tests
typedef int8_t I8x32 __attribute__((vector_size(32)));      // signed bytes, for the top-bit tests
typedef short S16x8 __attribute__((vector_size(16)));       // the x86 builtins' 16-bit lanes
typedef short S16x16 __attribute__((vector_size(32)));      // the AVX2 builtins' 16-bit lanes
typedef long long I64x4 __attribute__((vector_size(32)));   // the AVX2 builtins' 64-bit lanes
typedef uint32_t U32x16 __attribute__((vector_size(64)));   // one 16-byte vector's bytes widened
typedef uint32_t U32x32 __attribute__((vector_size(128)));  // one 32-byte vector's bytes widened

// floor(9v / 10) = (v * kDimFactor) >> 16 for every byte v: the factor exceeds 0.9 * 65536 by
// 0.6, too little to lift any v to the next whole number (the tests compare all 256 values
// with scaleTable90). The zoom dims its picture with it.
constexpr uint32_t kDimFactor = 58983;

// -- Byte shuffle: out[i] = 0 where index[i] has its top bit, else table[index[i] mod 16] of
// the same 16-byte half (SSSE3's and AVX2's byte shuffle).
QO_LOOP_BODY void genericShuffleOrZero(const U8x16& table, const U8x16& index, U8x16& out)
{
    U8x16 picked;
    for (int i = 0; i < 16; ++i)
        picked[i] = index[i] >= 128 ? 0 : table[index[i] & 15];
    out = picked;
}
QO_LOOP_BODY void genericShuffleOrZero(const U8x32& table, const U8x32& index, U8x32& out)
{
    U8x32 picked;
    for (int i = 0; i < 32; ++i)
        picked[i] = index[i] >= 128 ? 0 : table[(i & 16) + (index[i] & 15)];
    out = picked;
}
#if QO_NEON_LANES
// NEON's look-up gives 0 for every index from 16 up: keeping the top bit and the low four bits
// of each index makes it the same operation.
QO_LOOP_BODY U8x16 neonShuffleOrZero(const U8x16& table, const U8x16& index)
{
    return reinterpret_cast<U8x16>(vqtbl1q_u8(reinterpret_cast<uint8x16_t>(table),
                                              reinterpret_cast<uint8x16_t>(index & static_cast<uint8_t>(0x8F))));
}
#endif
QO_LOOP_BODY void shuffleOrZero(const U8x16& table, const U8x16& index, U8x16& out)
{
#if QO_X86_LANES
    out = reinterpret_cast<U8x16>(
        __builtin_ia32_pshufb128(reinterpret_cast<C8x16>(table), reinterpret_cast<C8x16>(index)));
#elif QO_NEON_LANES
    out = neonShuffleOrZero(table, index);
#else
    genericShuffleOrZero(table, index, out);
#endif
}
QO_LOOP_BODY void shuffleOrZero(const U8x32& table, const U8x32& index, U8x32& out)
{
#if QO_X86_LANES
    out = reinterpret_cast<U8x32>(
        __builtin_ia32_pshufb256(reinterpret_cast<C8x32>(table), reinterpret_cast<C8x32>(index)));
#else
    genericShuffleOrZero(table, index, out);
#endif
}

// -- Zero test: every byte of a is 0 (AVX2's ptest).
QO_LOOP_BODY bool allBytesZero(const U8x16& a)
{
    const U64x2 words = reinterpret_cast<U64x2>(a);
    return (words[0] | words[1]) == 0;
}
QO_LOOP_BODY bool genericAllBytesZero(const U8x32& a)
{
    const I64x4 words = reinterpret_cast<I64x4>(a);
    return ((words[0] | words[1]) | (words[2] | words[3])) == 0;
}
QO_LOOP_BODY bool allBytesZero(const U8x32& a)
{
#if QO_X86_LANES
    const I64x4 words = reinterpret_cast<I64x4>(a);
    return __builtin_ia32_ptestz256(words, words) != 0;
#else
    return genericAllBytesZero(a);
#endif
}

// -- Both lanes: the 16 bytes at source in both 16-byte halves (AVX2's broadcast load).
QO_LOOP_BODY void genericLoadBothLanes(const uint8_t* source, U8x32& out)
{
    U8x16 bytes;
    __builtin_memcpy(&bytes, source, 16);
    out = __builtin_shufflevector(bytes, bytes, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5,
                                  6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
QO_LOOP_BODY void loadBothLanes(const uint8_t* source, U8x32& out)
{
#if QO_X86_LANES
    typedef long long Quads __attribute__((vector_size(16)));
    Quads bytes;
    __builtin_memcpy(&bytes, source, 16);
    out = reinterpret_cast<U8x32>(__builtin_ia32_vbroadcastsi256(bytes));
#else
    genericLoadBothLanes(source, out);
#endif
}

// -- Split store: the low 16-byte half to low, the high one to high (a store and AVX2's
// extracting store).
QO_LOOP_BODY void genericStoreLanes(const U8x32& in, uint8_t* low, uint8_t* high)
{
    __builtin_memcpy(low, &in, 16);
    __builtin_memcpy(high, reinterpret_cast<const uint8_t*>(&in) + 16, 16);
}
QO_LOOP_BODY void storeLanes(const U8x32& in, uint8_t* low, uint8_t* high)
{
#if QO_X86_LANES
    typedef long long Quads __attribute__((vector_size(16)));
    typedef long long WideQuads __attribute__((vector_size(32)));
    const WideQuads quads = reinterpret_cast<WideQuads>(in);
    const Quads first = __builtin_shufflevector(quads, quads, 0, 1);
    const Quads second = __builtin_ia32_extract128i256(quads, 1);
    __builtin_memcpy(low, &first, 16);
    __builtin_memcpy(high, &second, 16);
#else
    genericStoreLanes(in, low, high);
#endif
}

// -- Dimming: out = floor(9v / 10) = (v * kDimFactor) >> 16 in every byte v. The x86 forms
// multiply each 16-bit lane's two bytes in place, keeping the high halves of the products (SSE2's
// and AVX2's pmulhuw), so that nothing widens or narrows. The generic form keeps the bytes in
// their 16-bit lanes too, but with low products only, which every target has: floor(9v / 10) =
// v - ceil(v / 10), and ceil(v / 10) = ((v + 9) * 205) >> 11 for v < 256 (exact up to 1,028;
// the products stay below 2^16).
template <typename Bytes, typename Pairs>
QO_LOOP_BODY void genericDimmedPairs(const Bytes& in, Bytes& out)
{
    const Pairs pairs = reinterpret_cast<Pairs>(in);
    const Pairs low = pairs & 255, high = pairs >> 8;
    const Pairs dimmedLow = low - (((low + 9) * 205) >> 11);
    const Pairs dimmedHigh = high - (((high + 9) * 205) >> 11);
    out = reinterpret_cast<Bytes>(dimmedLow | (dimmedHigh << 8));
}
QO_LOOP_BODY void genericDimmedBytes(const U8x16& in, U8x16& out) { genericDimmedPairs<U8x16, U16x8>(in, out); }
QO_LOOP_BODY void genericDimmedBytes(const U8x32& in, U8x32& out) { genericDimmedPairs<U8x32, U16x16>(in, out); }
QO_LOOP_BODY void dimmedBytes(const U8x16& in, U8x16& out)
{
#if QO_X86_LANES
    const U16x8 pairs = reinterpret_cast<U16x8>(in);
    const S16x8 factor = S16x8{} + static_cast<short>(kDimFactor);
    const U16x8 low = reinterpret_cast<U16x8>(__builtin_ia32_pmulhuw128(reinterpret_cast<S16x8>(pairs & 255), factor));
    const U16x8 high =
        reinterpret_cast<U16x8>(__builtin_ia32_pmulhuw128(reinterpret_cast<S16x8>(pairs & 0xFF00), factor));
    out = reinterpret_cast<U8x16>(low | (high & 0xFF00));
#else
    genericDimmedBytes(in, out);
#endif
}
QO_LOOP_BODY void dimmedBytes(const U8x32& in, U8x32& out)
{
#if QO_X86_LANES
    const U16x16 pairs = reinterpret_cast<U16x16>(in);
    const S16x16 factor = S16x16{} + static_cast<short>(kDimFactor);
    const U16x16 low =
        reinterpret_cast<U16x16>(__builtin_ia32_pmulhuw256(reinterpret_cast<S16x16>(pairs & 255), factor));
    const U16x16 high =
        reinterpret_cast<U16x16>(__builtin_ia32_pmulhuw256(reinterpret_cast<S16x16>(pairs & 0xFF00), factor));
    out = reinterpret_cast<U8x32>(low | (high & 0xFF00));
#else
    genericDimmedBytes(in, out);
#endif
}

// ---- Lane arithmetic ----
// Helpers of plain C++ over the lanes, the same on every target.

// out[i] = b[i] where mask[i] has its top bit, else a[i].
QO_LOOP_BODY void selectByTopBit(const U8x16& mask, const U8x16& a, const U8x16& b, U8x16& out)
{
    out = reinterpret_cast<I8x16>(mask) < 0 ? b : a;
}
QO_LOOP_BODY void selectByTopBit(const U8x32& mask, const U8x32& a, const U8x32& b, U8x32& out)
{
    out = reinterpret_cast<I8x32>(mask) < 0 ? b : a;
}

QO_LOOP_BODY U8x16 capped(U8x16 a)  // min(63, a)
{
    const U8x16 top = U8x16{} + kIntensityMax;
    return a > top ? top : a;
}
QO_LOOP_BODY U8x32 capped(const U8x32& a)  // min(63, a)
{
    const U8x32 top = U8x32{} + kIntensityMax;
    return a > top ? top : a;
}

// A byte shift by a count that is not a constant (0..8): the 16-bit lanes shift by it and the
// bits that cross from one byte into its neighbour are masked off.
QO_LOOP_BODY U8x16 shiftBytesRight(U8x16 a, int count)  // a >> count in every byte
{
    const uint8_t kept = static_cast<uint8_t>(255 >> count);
    return reinterpret_cast<U8x16>(reinterpret_cast<U16x8>(a) >> count) & kept;
}
QO_LOOP_BODY U8x32 shiftBytesRight(const U8x32& a, int count)  // a >> count in every byte
{
    const uint8_t kept = static_cast<uint8_t>(255 >> count);
    return reinterpret_cast<U8x32>(reinterpret_cast<U16x16>(a) >> count) & kept;
}
QO_LOOP_BODY U8x16 shiftBytesLeft(U8x16 a, int count)  // (a << count) & 255 in every byte
{
    const uint8_t kept = static_cast<uint8_t>((255 << count) & 255);
    return reinterpret_cast<U8x16>(reinterpret_cast<U16x8>(a) << count) & kept;
}
#pragma GCC diagnostic pop
