// The whole-picture effects, each also as a ratio to a memcpy of the 256,000-byte picture timed in the same run.
#include "effects/effects.h"

#include "assets/assets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The machine is shared, so a mean soaks up whatever else runs; the ratios compare the
// fastest single run of an operation with the fastest single memcpy of the picture, both
// timed the same way in the same process. Each iteration times one copy and then one run of
// the operation, so that the two minima come from the same stretches of the run.
void keepFastest(double& best, std::chrono::steady_clock::time_point start)
{
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count());
}

void timedMemcpy(double& best)
{
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(scratchBuffer, workBuffer, kPictureBytes);
    benchmark::ClobberMemory();
    keepFastest(best, start);
}

// Runs the benchmark loop, timing every iteration and a copy of the picture from the
// WorkBuffer to the ScratchBuffer before it, and reports the fastest iteration divided by the
// fastest copy as the counter "x_memcpy". The copies are left out of the benchmark's own time.
template <typename Step>
void timeAgainstMemcpy(benchmark::State& state, Step step)
{
    double baseline = 1e9;
    for (int i = 0; i < 100; ++i)
        timedMemcpy(baseline);
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        timedMemcpy(baseline);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        step();
        benchmark::ClobberMemory();
        keepFastest(best, start);
    }
    state.counters["x_memcpy"] = best / baseline;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPictureBytes);
}

uint8_t benchTexture[kTextureSize * kTextureSize];  // soft 0..15 pattern
std::vector<uint8_t> benchCaption;                  // 640 x 400 image record, values 0..31, as a caption
std::vector<uint8_t> benchBackdrop;                 // 640 x 200 image record, values 0..15, as a backdrop

// An ImageRecord of the given size (grey palette) whose pixels are (i * 13 + row) % range.
std::vector<uint8_t> benchImage(int width, int height, int range)
{
    std::vector<uint8_t> record(kImagePixelOffset + static_cast<size_t>(width) * height, 0);
    record[0] = static_cast<uint8_t>(width & 255);
    record[1] = static_cast<uint8_t>(width >> 8);
    record[2] = static_cast<uint8_t>(height & 255);
    record[3] = static_cast<uint8_t>(height >> 8);
    for (int i = 0; i < width * height; ++i)
        record[kImagePixelOffset + i] = static_cast<uint8_t>((i * 13 + i / width) % range);
    return record;
}

// The deformation tables of one frame: the grid a builder makes at the given turn, expanded.
void expandFrame(void (*buildGrid)(), double angleX, double angleY, double angleZ)
{
    deformAngleX = angleX;
    deformAngleY = angleY;
    deformAngleZ = angleZ;
    buildGrid();
    for (int layer = 0; layer < kDeformLayers; ++layer)
        expandGridLayer(layer);
}

// A tunnel frame in which the texture moves less than a texel per pixel nearly everywhere:
// the frame of the renderers' targets.
void tunnelFrame() { expandFrame(buildTunnelGrid, 1200.0, 800.0, 3000.0); }

// The planes at the turn of the spike set-up, where the texture shrinks towards the horizon
// and 4 blocks of 16 pixels in 10 spread too far for the wide renderers' texel windows (over
// the whole show, 1 in 4 do).
void shrunkPlaneFrame() { expandFrame(buildPlaneGrid, 15616.0, 10240.0, 2560.0); }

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
            benchTexture[v * kTextureSize + u] =
                static_cast<uint8_t>(7.5 + 7.5 * std::sin(u * 0.0491) * std::cos(v * 0.0737));
    tunnelFrame();
    benchCaption = benchImage(kPictureWidth, kPictureHeight, 32);
    benchBackdrop = benchImage(kPictureWidth, kPictureHeight / 2, 16);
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
    bool everyBuild;            // runs a loop slot, so each loop build is timed; otherwise once, as "wide"
    void (*frame)() = nullptr;  // the deformation tables it runs on, if not the tunnel frame's
};
const Operation kOperations[] = {
    {"scaleWork75", scaleWork75, true},
    {"scaleWork60", scaleWork60, true},
    {"subtractFadeLevel", subtractFadeLevel, true},
    {"boxBlur/0", [] { boxBlur(0); }, true},
    {"boxBlur/1", [] { boxBlur(1); }, true},
    {"boxBlur/2", [] { boxBlur(2); }, true},
    {"boxBlur/3", [] { boxBlur(3); }, true},
    {"boxBlur/4", [] { boxBlur(4); }, true},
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
    {"renderDeformFog/shrunkPlanes", [] { renderDeformFog(benchTexture, 0, 0); }, true, shrunkPlaneFrame},
    {"addImageShl", [] { addImageShl(benchCaption.data(), 0, 0, 1); }, true},
    {"addImageInterleaved", [] { addImageInterleaved(benchBackdrop.data(), 0, 0); }, true},
    {"buildTunnelGrid", buildTunnelGrid, true},
    {"buildPlaneGrid", buildPlaneGrid, true},
};

// Each operation with each loop build: plain (every x86-64, and the fallback), v2 (x86-64-v2)
// and wide (AVX2). A build the processor does not run is reported as skipped.
void runOperation(benchmark::State& state, const Operation* operation, LoopBuild build)
{
    if (!loopBuildRuns(build)) {
        state.SkipWithError("this processor does not run the loop build");
        return;
    }
    prepare();
    fadeLevel = 3;
    if (operation->frame != nullptr)
        operation->frame();
    selectLoopBuild(build);
    timeAgainstMemcpy(state, operation->run);
    selectLoopBuild(fastestLoopBuild());
    if (operation->frame != nullptr)
        tunnelFrame();
    benchCaption = benchImage(kPictureWidth, kPictureHeight, 32);
    benchBackdrop = benchImage(kPictureWidth, kPictureHeight / 2, 16);
}

const bool registered = [] {
    for (const Operation& operation : kOperations) {
        for (LoopBuild build : {LoopBuild::wide, LoopBuild::v2, LoopBuild::plain}) {
            if (!operation.everyBuild && build != LoopBuild::wide)
                continue;
            const std::string name = std::string("BM_Effects/") + loopBuildName(build) + "/" + operation.name;
            benchmark::RegisterBenchmark(name.c_str(), runOperation, &operation, build);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_Memcpy);
