// The whole-picture effects, each also as a ratio to a memcpy of the 256,000-byte picture timed in the same run.
#include "effects/effects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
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

// Times the benchmark loop and reports its time per iteration divided by the memcpy time as
// the counter "x_memcpy".
template <typename Step>
void timeAgainstMemcpy(benchmark::State& state, Step step)
{
    const double baseline = memcpySeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["x_memcpy"] = spent.count() / static_cast<double>(state.iterations()) / baseline;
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
    if (workBuffer == nullptr)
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
    timeAgainstMemcpy(state, [] { std::memcpy(scratchBuffer, workBuffer, kPictureBytes); });
}

struct Operation {
    const char* name;
    void (*run)();
    bool twoBuilds;  // has a wide and a baseline build of its loops
};
const Operation kOperations[] = {
    {"scaleWork75", scaleWork75, true},
    {"scaleWork60", scaleWork60, true},
    {"subtractFadeLevel", subtractFadeLevel, true},
    {"boxBlur/0", [] { boxBlur(0); }, true},
    {"boxBlur/2", [] { boxBlur(2); }, true},
    {"boxBlur/5", [] { boxBlur(5); }, true},
    {"boxBlur/6", [] { boxBlur(6); }, true},
    {"boxBlur/7", [] { boxBlur(7); }, true},
    {"verticalBlur16", verticalBlur16, false},
    {"applyZoomFeedback", applyZoomFeedback, true},
    {"expandGridLayer", [] { expandGridLayer(kLayerV); }, true},
    {"renderDeformAdd", [] { renderDeformAdd(benchTexture, 0, 0); }, true},
    {"renderDeformLit", [] { renderDeformLit(benchTexture, 0, 0); }, true},
    {"renderDeformFog", [] { renderDeformFog(benchTexture, 0, 0); }, true},
    {"renderDeformFogShift", [] { renderDeformFogShift(benchTexture, 0, 0, 1); }, true},
    {"buildTunnelGrid", buildTunnelGrid, false},
    {"buildPlaneGrid", buildPlaneGrid, false},
};

// Each operation with the loops the processor picks ("wide": AVX2 where it has it) and with
// the baseline loops that other processors and the Windows build run.
void runOperation(benchmark::State& state, const Operation* operation, bool wide)
{
    prepare();
    fadeLevel = 3;
    wideLoopsEnabled = wide;
    timeAgainstMemcpy(state, operation->run);
    wideLoopsEnabled = true;
}

const bool registered = [] {
    for (const Operation& operation : kOperations) {
        for (bool wide : {true, false}) {
            if (!wide && !operation.twoBuilds)
                continue;
            const std::string name = std::string("BM_Effects/") + (wide ? "wide/" : "baseline/") + operation.name;
            benchmark::RegisterBenchmark(name.c_str(), runOperation, &operation, wide);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_Memcpy);
