// The whole-picture effects, each also as a ratio to a memcpy of the 256,000-byte picture timed in the same run.
#include "effects/effects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Seconds per memcpy of one picture: the least mean of 20 rounds of 200 copies, so that a
// round disturbed by the other processes of the machine does not set the scale.
double memcpySeconds()
{
    static const double seconds = [] {
        std::vector<uint8_t> from(kPictureBytes, 7), to(kPictureBytes);
        double best = 1e9;
        for (int round = 0; round < 20; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 200; ++i) {
                std::memcpy(to.data(), from.data(), kPictureBytes);
                benchmark::ClobberMemory();
            }
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            best = std::min(best, spent.count() / 200);
        }
        return best;
    }();
    return seconds;
}

// Reports the time per iteration divided by the memcpy time as the counter "x_memcpy".
void reportRatio(benchmark::State& state)
{
    state.counters["x_memcpy"] = benchmark::Counter(
        memcpySeconds(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPictureBytes);
}

uint8_t benchTexture[kTextureSize * kTextureSize];  // soft 0..15 pattern

// Buffers, tables, a picture with the values a frame has (0..63 and a few 255s of lines), a
// texture and one tunnel frame's tables: what the effects meet in the show.
void prepare()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    buildScaleTables();
    allocateWorkBuffers();
    buildZoomMap();
    buildPolarTables();
    for (int i = 0; i < kPictureBytes; ++i)
        workBuffer[i] = static_cast<uint8_t>((i * 7 + i / 640 * 3) % 64);
    for (int i = 0; i < kPictureBytes; i += 331)
        workBuffer[i] = 255;
    for (int v = 0; v < kTextureSize; ++v)
        for (int u = 0; u < kTextureSize; ++u)
            benchTexture[v * kTextureSize + u] = static_cast<uint8_t>(
                7.5 + 7.5 * std::sin(u * 0.0491) * std::cos(v * 0.0737));
    deformAngleX = 1200.0;
    deformAngleY = 800.0;
    deformAngleZ = 3000.0;
    buildTunnelGrid();
    for (int layer = 0; layer < kDeformLayers; ++layer)
        expandGridLayer(layer);
}

// The fades are branch-free vector loops whose time does not depend on the values, so the
// picture is not refilled when repeated passes have taken it to 0.

void BM_Memcpy(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_ScaleWork75(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        scaleWork75();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_ScaleWork60(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        scaleWork60();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_SubtractFadeLevel(benchmark::State& state)
{
    prepare();
    fadeLevel = 3;
    for (auto _ : state) {
        subtractFadeLevel();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_BoxBlur(benchmark::State& state)
{
    prepare();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        boxBlur(level);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_VerticalBlur16(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        verticalBlur16();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_ApplyZoomFeedback(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        applyZoomFeedback();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_ExpandGridLayer(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        expandGridLayer(kLayerV);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_RenderDeformAdd(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        renderDeformAdd(benchTexture, 0, 0);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_RenderDeformLit(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        renderDeformLit(benchTexture, 0, 0);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_RenderDeformFog(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        renderDeformFog(benchTexture, 0, 0);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_RenderDeformFogShift(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        renderDeformFogShift(benchTexture, 0, 0, 1);
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_BuildTunnelGrid(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        buildTunnelGrid();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

void BM_BuildPlaneGrid(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        buildPlaneGrid();
        benchmark::ClobberMemory();
    }
    reportRatio(state);
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_ScaleWork75);
BENCHMARK(BM_ScaleWork60);
BENCHMARK(BM_SubtractFadeLevel);
BENCHMARK(BM_BoxBlur)->DenseRange(0, kBlurLevelCount - 1);
BENCHMARK(BM_VerticalBlur16);
BENCHMARK(BM_ApplyZoomFeedback);
BENCHMARK(BM_ExpandGridLayer);
BENCHMARK(BM_RenderDeformAdd);
BENCHMARK(BM_RenderDeformLit);
BENCHMARK(BM_RenderDeformFog);
BENCHMARK(BM_RenderDeformFogShift);
BENCHMARK(BM_BuildTunnelGrid);
BENCHMARK(BM_BuildPlaneGrid);
