// Benchmarks of the 3D renderers, each also reported as a multiple of a 256,000-byte memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "engine3d/engine3d.h"

namespace {

using Clock = std::chrono::steady_clock;

// The picture copy every ratio is taken against: one memcpy of the 256,000-byte picture.
std::vector<uint8_t> copySource(kPictureBytes, 7);
std::vector<uint8_t> copyTarget(kPictureBytes, 0);

void copyPicture()
{
    std::memcpy(copyTarget.data(), copySource.data(), kPictureBytes);
    benchmark::DoNotOptimize(copyTarget.data());
    benchmark::ClobberMemory();
}

// Nanoseconds that one call of `work` takes.
double timedCall(void (*work)())
{
    const auto start = Clock::now();
    work();
    benchmark::ClobberMemory();
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count();
}

void BM_memcpy256000(benchmark::State& state)
{
    for (auto _ : state)
        copyPicture();
    state.SetBytesProcessed(state.iterations() * kPictureBytes);
}
BENCHMARK(BM_memcpy256000);

enum class Setup { Start, Tunnel, Plane };

// Params3D as the show holds it for each set-up, with the object rebuilt and the angles at a
// few seconds into a scene so that the strands are bent.
void prepareEngine(Setup setup)
{
    static bool started = false;
    if (!started) {
        allocateWorkBuffers();
        initLineTables();
        buildSplineBasis();
        started = true;
    }
    std::memset(workBuffer, 0, kWorkBufferBytes);
    params3D = Params3D{};
    Params3D& p = params3D;
    if (setup != Setup::Start) {
        const bool tunnel = setup == Setup::Tunnel;
        p.spikeCount = tunnel ? 8 : 6;
        p.ringPointCount = tunnel ? 3 : 8;
        p.lineColour = 255;
        p.screenCentreY = 180.0;
        p.screenCentreX = tunnel ? 200.0 : 320.0;
        p.innerRingRadius = tunnel ? 20.0 : 50.0;
        p.outerRingRadius = 5.0;
        p.innerRingDistance = tunnel ? 20.0 : 50.0;
        p.outerRingDistance = tunnel ? 30.0 : 90.0;
        p.tipDistance = tunnel ? 60.0 : 160.0;
        p.guideDistance = tunnel ? 100.0 : 300.0;
        p.shadeKnee = 50.0;
        p.shadeKneeSlope = 1.0;
        p.depthOffset = 50.0;
        p.nearLimit = -80.0;
        p.splineStep = tunnel ? 5 : 20;
    }
    buildSpikeObject();
    splineTension = splineContinuity = splineBias = 0.0;
    objectAngle = 360.0 * 50;
    innerRingRotation = {-200.0 * 50, -200.0 * 50, 0.0};
    outerRingRotation = {-200.0 * 50, -200.0 * 50, 0.0};
    tipRotation = {-200.0 * 50, -255.0 * 50, 0.0};
    guideRotation = {-200.0 * 50, -255.0 * 50, 0.0};
}

// Times `render` and adds the counter x_memcpy: its fastest call over the fastest picture copy.
// The machine is shared, so a mean soaks up whatever else runs; each iteration times a few
// copies back to back (the copy of BM_memcpy256000, whose buffers the renderers do not touch)
// and then one call, so that the two minima come from the same stretches of the run. The
// copies are left out of the benchmark's own time.
void runRenderer(benchmark::State& state, Setup setup, void (*render)())
{
    prepareEngine(setup);
    double bestCopy = 1e30;
    for (int i = 0; i < 100; ++i)
        bestCopy = std::min(bestCopy, timedCall(copyPicture));
    double bestRender = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            bestCopy = std::min(bestCopy, timedCall(copyPicture));
        state.ResumeTiming();
        bestRender = std::min(bestRender, timedCall(render));
        benchmark::DoNotOptimize(workBuffer);
    }
    state.counters["x_memcpy"] = bestRender / bestCopy;
}

void BM_drawTentaclesShaded_start(benchmark::State& s) { runRenderer(s, Setup::Start, drawTentaclesShaded); }
void BM_drawTentaclesShaded_tunnel(benchmark::State& s) { runRenderer(s, Setup::Tunnel, drawTentaclesShaded); }
void BM_drawTentaclesShaded_plane(benchmark::State& s) { runRenderer(s, Setup::Plane, drawTentaclesShaded); }
void BM_drawTentaclesFlat_start(benchmark::State& s) { runRenderer(s, Setup::Start, drawTentaclesFlat); }
void BM_drawTentaclesFlat_tunnel(benchmark::State& s) { runRenderer(s, Setup::Tunnel, drawTentaclesFlat); }
void BM_drawTentaclesFlat_plane(benchmark::State& s) { runRenderer(s, Setup::Plane, drawTentaclesFlat); }
void BM_drawSpikeObject_start(benchmark::State& s) { runRenderer(s, Setup::Start, drawSpikeObject); }
void BM_drawSpikeObject_tunnel(benchmark::State& s) { runRenderer(s, Setup::Tunnel, drawSpikeObject); }
void BM_drawSpikeObject_plane(benchmark::State& s) { runRenderer(s, Setup::Plane, drawSpikeObject); }
BENCHMARK(BM_drawTentaclesShaded_start);
BENCHMARK(BM_drawTentaclesShaded_tunnel);
BENCHMARK(BM_drawTentaclesShaded_plane);
BENCHMARK(BM_drawTentaclesFlat_start);
BENCHMARK(BM_drawTentaclesFlat_tunnel);
BENCHMARK(BM_drawTentaclesFlat_plane);
BENCHMARK(BM_drawSpikeObject_start);
BENCHMARK(BM_drawSpikeObject_tunnel);
BENCHMARK(BM_drawSpikeObject_plane);

}  // namespace
