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
// build cannot run, its compilation is the one below it and processorRunsBuild says no: on
// other processors only plain runs. On Windows the stack keeps 16-byte alignment only, so the
// 32-byte spills of the AVX2 build must be unaligned moves: the Windows toolchain file has the
// assembler make them so (scripts/mingw-w64.cmake).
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
// Byte lanes hold intensities 0..63 and, here and there, a line colour above 63.
// QO_X86_LANES: the helpers use the x86-64 builtins they stand for (GCC on x86-64). Everywhere
// else (clang, as in the WebAssembly build, or another processor) they take the generic forms,
// which go lane by lane with the same results.
#if defined(__x86_64__) && !defined(__clang__)
#define QO_X86_LANES 1
#else
#define QO_X86_LANES 0
#endif
QO_LOOP_BODY U8x16 pickBytes(U8x16 table, U8x16 index)  // lane i: table[index[i] mod 16]
{
#if !QO_X86_LANES
    U8x16 out;
    for (int i = 0; i < 16; ++i)
        out[i] = table[index[i] & 15];
    return out;
#else
    return __builtin_shuffle(table, index);
#endif
}
QO_LOOP_BODY U8x16 shuffleBytes(U8x16 a, U8x16 b, U8x16 mask)  // lane i: (a then b)[mask[i] mod 32]
{
#if !QO_X86_LANES
    U8x16 out;
    for (int i = 0; i < 16; ++i) {
        const int k = mask[i] & 31;
        out[i] = k < 16 ? a[k] : b[k - 16];
    }
    return out;
#else
    return __builtin_shuffle(a, b, mask);
#endif
}

QO_LOOP_BODY U8x16 capped(U8x16 a)  // min(63, a)
{
    const U8x16 top = U8x16{} + kIntensityMax;
    return a > top ? top : a;
}

// A byte shift by a count that is not a constant (0..8): the 16-bit lanes shift by it and the
// bits that cross from one byte into its neighbour are masked off.
QO_LOOP_BODY U8x16 shiftBytesRight(U8x16 a, int count)  // a >> count in every byte
{
    const uint8_t kept = static_cast<uint8_t>(255 >> count);
    return reinterpret_cast<U8x16>(reinterpret_cast<U16x8>(a) >> count) & kept;
}
QO_LOOP_BODY U8x16 shiftBytesLeft(U8x16 a, int count)  // (a << count) & 255 in every byte
{
    const uint8_t kept = static_cast<uint8_t>((255 << count) & 255);
    return reinterpret_cast<U8x16>(reinterpret_cast<U16x8>(a) << count) & kept;
}

// ---- Zoom ----
// The 32-byte helpers take and give their vectors by reference, so that no call crosses the
// AVX calling convention outside the AVX2 build.
typedef char C8x16 __attribute__((vector_size(16)));
typedef char C8x32 __attribute__((vector_size(32)));
typedef int8_t I8x16 __attribute__((vector_size(16)));
typedef int8_t I8x32 __attribute__((vector_size(32)));

// The byte shuffle of SSSE3 and AVX2, within each 16-byte lane: out[i] = 0 where index[i] has its
// top bit, else table[index[i] mod 16] of the same 16-byte lane.
QO_LOOP_BODY void shuffleOrZero(const U8x16& table, const U8x16& index, U8x16& out)
{
#if !QO_X86_LANES
    for (int i = 0; i < 16; ++i)
        out[i] = index[i] >= 128 ? 0 : table[index[i] & 15];
#else
    out = reinterpret_cast<U8x16>(
        __builtin_ia32_pshufb128(reinterpret_cast<C8x16>(table), reinterpret_cast<C8x16>(index)));
#endif
}
QO_LOOP_BODY void shuffleOrZero(const U8x32& table, const U8x32& index, U8x32& out)
{
#if !QO_X86_LANES
    for (int i = 0; i < 32; ++i)
        out[i] = index[i] >= 128 ? 0 : table[(i & 16) + (index[i] & 15)];
#else
// The builtin's 32-byte value never crosses a call: the helper is inlined into the AVX2 build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    out = reinterpret_cast<U8x32>(
        __builtin_ia32_pshufb256(reinterpret_cast<C8x32>(table), reinterpret_cast<C8x32>(index)));
#pragma GCC diagnostic pop
#endif
}

// The 16 bytes at source in both 16-byte lanes (one broadcast load).
QO_LOOP_BODY void loadBothLanes(const uint8_t* source, U8x32& out)
{
#if !QO_X86_LANES
    __builtin_memcpy(&out, source, 16);
    __builtin_memcpy(reinterpret_cast<uint8_t*>(&out) + 16, source, 16);
#else
    typedef long long Quads __attribute__((vector_size(16)));
    Quads bytes;
    __builtin_memcpy(&bytes, source, 16);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    out = reinterpret_cast<U8x32>(__builtin_ia32_vbroadcastsi256(bytes));
#pragma GCC diagnostic pop
#endif
}

// The low 16-byte lane to low, the high one to high (a store and an extracting store).
QO_LOOP_BODY void storeLanes(const U8x32& in, uint8_t* low, uint8_t* high)
{
#if !QO_X86_LANES
    __builtin_memcpy(low, &in, 16);
    __builtin_memcpy(high, reinterpret_cast<const uint8_t*>(&in) + 16, 16);
#else
    typedef long long Quads __attribute__((vector_size(16)));
    typedef long long WideQuads __attribute__((vector_size(32)));
    const WideQuads quads = reinterpret_cast<WideQuads>(in);
    const Quads first = __builtin_shufflevector(quads, quads, 0, 1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    const Quads second = __builtin_ia32_extract128i256(quads, 1);
#pragma GCC diagnostic pop
    __builtin_memcpy(low, &first, 16);
    __builtin_memcpy(high, &second, 16);
#endif
}

// out[i] = b[i] where mask[i] has its top bit, else a[i].
QO_LOOP_BODY void selectByTopBit(const U8x16& mask, const U8x16& a, const U8x16& b, U8x16& out)
{
    out = reinterpret_cast<I8x16>(mask) < 0 ? b : a;
}
QO_LOOP_BODY void selectByTopBit(const U8x32& mask, const U8x32& a, const U8x32& b, U8x32& out)
{
    out = reinterpret_cast<I8x32>(mask) < 0 ? b : a;
}

// out = floor(9v / 10) = (v * 58983) >> 16 in every byte v, each 16-bit lane's two bytes
// multiplied in place (the dimming of the zoom's copy).
QO_LOOP_BODY void dimmedBytes(const U8x32& in, U8x32& out)
{
    const U16x16 pairs = reinterpret_cast<U16x16>(in);
    const U16x16 low = pairs & 255, high = pairs & 0xFF00;
#if !QO_X86_LANES
    U16x16 dimmedLow, dimmedHigh;
    for (int i = 0; i < 16; ++i) {
        dimmedLow[i] = static_cast<uint16_t>((low[i] * 58983u) >> 16);
        dimmedHigh[i] = static_cast<uint16_t>((high[i] * 58983u) >> 16);
    }
#else
    typedef short Halves __attribute__((vector_size(32)));
    const Halves factor = Halves{} + static_cast<short>(58983);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    const U16x16 dimmedLow = reinterpret_cast<U16x16>(__builtin_ia32_pmulhuw256(reinterpret_cast<Halves>(low), factor));
    const U16x16 dimmedHigh =
        reinterpret_cast<U16x16>(__builtin_ia32_pmulhuw256(reinterpret_cast<Halves>(high), factor));
#pragma GCC diagnostic pop
#endif
    out = reinterpret_cast<U8x32>(dimmedLow | (dimmedHigh & 0xFF00));
}

// ---- Deformation ----
// The wide renderers' 32-byte lanes: two blocks of 16 pixels side by side, each in its own
// 16-byte half. The AVX2 byte shuffle and zero test are the processor's own. These helpers are always
// inlined into the AVX2 compilations, so no call passes a 32-byte vector between builds: they
// give one by value (GCC's warning on such a return is silenced here) and take them by
// reference, since GCC's note on a 32-byte parameter ignores the diagnostic pragma.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef char C8x32 __attribute__((vector_size(32)));       // the AVX2 builtins' byte lanes
typedef long long I64x4 __attribute__((vector_size(32)));  // the AVX2 builtins' 64-bit lanes
// Lane i: its half's table[index[i] mod 16], or 0 where index[i] is 128 or more.
QO_LOOP_BODY U8x32 pickHalfBytes(const U8x32& table, const U8x32& index)
{
#if !QO_X86_LANES
    U8x32 out;
    for (int i = 0; i < 32; ++i)
        out[i] = index[i] >= 128 ? 0 : table[(i & 16) + (index[i] & 15)];
    return out;
#else
    return reinterpret_cast<U8x32>(
        __builtin_ia32_pshufb256(reinterpret_cast<C8x32>(table), reinterpret_cast<C8x32>(index)));
#endif
}
QO_LOOP_BODY bool allBytesZero(const U8x32& a)
{
    const I64x4 words = reinterpret_cast<I64x4>(a);
#if !QO_X86_LANES
    return ((words[0] | words[1]) | (words[2] | words[3])) == 0;
#else
    return __builtin_ia32_ptestz256(words, words) != 0;
#endif
}
QO_LOOP_BODY U8x32 capped(const U8x32& a)  // min(63, a)
{
    const U8x32 top = U8x32{} + kIntensityMax;
    return a > top ? top : a;
}
QO_LOOP_BODY U8x32 shiftBytesRight(const U8x32& a, int count)  // a >> count in every byte
{
    const uint8_t kept = static_cast<uint8_t>(255 >> count);
    return reinterpret_cast<U8x32>(reinterpret_cast<U16x16>(a) >> count) & kept;
}
#pragma GCC diagnostic pop
