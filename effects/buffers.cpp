// The picture buffers' allocation, the three scale tables, the whole-picture fades, the loop builds, the start state.
#include "effects/effects.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/debug.h"
#include "effects/lanes.h"

uint8_t scaleTable75[256];
uint8_t scaleTable60[256];
uint8_t scaleTable90[256];
int8_t fadeLevel = 0;

void allocateWorkBuffers()
{
    // Allocated once and never freed: both live to the end of the process.
    workBuffer = new (std::nothrow) uint8_t[kWorkBufferBytes]();
    scratchBuffer = new (std::nothrow) uint8_t[kWorkBufferBytes + kScratchZeroBytes]();
    if (workBuffer == nullptr || scratchBuffer == nullptr)
        fatalError("out of memory for the picture buffers");
}

void buildScaleTables()
{
    // Integer products keep the entries exact (5 * 0.6 in floating point can truncate to 2).
    for (int i = 0; i < 256; ++i)
        scaleTable75[i] = static_cast<uint8_t>(3 * i / 4);
    for (int i = 0; i < 256; ++i)
        scaleTable60[i] = static_cast<uint8_t>(3 * i / 5);
    for (int i = 0; i < 256; ++i)
        scaleTable90[i] = static_cast<uint8_t>(9 * i / 10);
}

// The fades compute their table's formula instead of looking it up: a byte table look-up cannot
// be vectorised, the formulas can, and they give the table's entry for every byte value
// (the tests compare all 256).

namespace {

// floor(3v / 4) is the floor mean of v and v >> 1, formed without leaving 8 bits.
// FadeTest.FadesTakeEveryByteValueThroughTheirFormula pins this loop to scaleTable75.
QO_LOOP_BODY void scale75Body(uint8_t* p)
{
    for (int i = 0; i < kPictureBytes; ++i) {
        const uint8_t v = p[i];
        const uint8_t half = static_cast<uint8_t>(v >> 1);
        p[i] = static_cast<uint8_t>((v & half) + ((v ^ half) >> 1));
    }
}

// floor(3v / 5) = (v * 39322) >> 16 for v < 256: the constant exceeds 0.6 * 65536 by 0.4,
// too little to lift any v to the next whole number (the gap below one is at least 0.2).
// FadeTest.FadesTakeEveryByteValueThroughTheirFormula pins this loop to scaleTable60.
QO_LOOP_BODY void scale60Body(uint8_t* p)
{
    for (int i = 0; i < kPictureBytes; ++i)
        p[i] = static_cast<uint8_t>((static_cast<uint32_t>(p[i]) * 39322u) >> 16);
}

// FadeTest.FadesTakeEveryByteValueThroughTheirFormula pins this loop to max(0, v - level).
QO_LOOP_BODY void subtractBody(uint8_t* p, uint8_t level)
{
    for (int i = 0; i < kPictureBytes; ++i)
        p[i] = static_cast<uint8_t>(p[i] > level ? p[i] - level : 0);
}

}  // namespace

const PicturePass scale75Builds[] = {plainBuild<scale75Body>, v2Build<scale75Body>, wideBuild<scale75Body>};
const PicturePass scale60Builds[] = {plainBuild<scale60Body>, v2Build<scale60Body>, wideBuild<scale60Body>};
const SubtractPass subtractBuilds[] = {plainBuild<subtractBody>, v2Build<subtractBody>, wideBuild<subtractBody>};

void scaleWork75() { scale75Loop(workBuffer); }

void scaleWork60() { scale60Loop(workBuffer); }

void subtractFadeLevel()
{
    // Read once for the whole pass; a level below 0 never occurs and subtracts nothing.
    subtractLoop(workBuffer, static_cast<uint8_t>(fadeLevel < 0 ? 0 : fadeLevel));
}

// ---- Loop builds ----
LoopBuild loopBuild = LoopBuild::plain;
PicturePass scale75Loop = scale75Builds[0];
PicturePass scale60Loop = scale60Builds[0];
SubtractPass subtractLoop = subtractBuilds[0];
BoxBlurPass boxBlurLoop = boxBlurBuilds[0];
ZoomPass zoomLoop = zoomBuilds[0];
ExpandPass expandLoop = expandBuilds[0];
RenderPass renderAddLoop = renderAddBuilds[0];
RenderPass renderLitLoop = renderLitBuilds[0];
RenderPass renderFogLoop = renderFogBuilds[0];
RenderShiftPass renderFogShiftLoop = renderFogShiftBuilds[0];
AddImagePass addImageLoop = addImageBuilds[0];
AddImageShiftPass addImageShlLoop = addImageShlBuilds[0];
AddImageShiftPass addImageShrLoop = addImageShrBuilds[0];
GridPass tunnelGridLoop = tunnelGridBuilds[0];
GridPass planeGridLoop = planeGridBuilds[0];

bool loopBuildRuns(LoopBuild build)
{
    // Asked once per process: the answer cannot change.
    static const bool runs[kLoopBuildCount] = {processorRunsBuild(LoopBuild::plain), processorRunsBuild(LoopBuild::v2),
                                               processorRunsBuild(LoopBuild::wide)};
    const int index = static_cast<int>(build);
    return index >= 0 && index < kLoopBuildCount && runs[index];
}

LoopBuild fastestLoopBuild()
{
    if (loopBuildRuns(LoopBuild::wide))
        return LoopBuild::wide;
    return loopBuildRuns(LoopBuild::v2) ? LoopBuild::v2 : LoopBuild::plain;
}

const char* loopBuildName(LoopBuild build)
{
    switch (build) {
    case LoopBuild::plain:
        return "plain";
    case LoopBuild::v2:
        return "v2";
    case LoopBuild::wide:
        return "wide";
    }
    return "?";
}

void selectLoopBuild(LoopBuild build)
{
    if (!loopBuildRuns(build)) {
        static char message[80];
        std::snprintf(message, sizeof message, "the %s loop build does not run on this processor",
                      loopBuildName(build));
        fatalError(message);
    }
    const int b = static_cast<int>(build);
    loopBuild = build;
    scale75Loop = scale75Builds[b];
    scale60Loop = scale60Builds[b];
    subtractLoop = subtractBuilds[b];
    boxBlurLoop = boxBlurBuilds[b];
    zoomLoop = zoomBuilds[b];
    expandLoop = expandBuilds[b];
    renderAddLoop = renderAddBuilds[b];
    renderLitLoop = renderLitBuilds[b];
    renderFogLoop = renderFogBuilds[b];
    renderFogShiftLoop = renderFogShiftBuilds[b];
    addImageLoop = addImageBuilds[b];
    addImageShlLoop = addImageShlBuilds[b];
    addImageShrLoop = addImageShrBuilds[b];
    tunnelGridLoop = tunnelGridBuilds[b];
    planeGridLoop = planeGridBuilds[b];
}

// ---- Start state ----
void resetEffectsState()
{
    fadeLevel = 0;
    selectLoopBuild(LoopBuild::plain);
    deformAngleX = 0.0;
    deformAngleY = 0.0;
    deformAngleZ = 0.0;
    deformScrollU = 0;
    deformScrollV = 0;
    gridCursor = 0;
    std::memset(deformGrid, 0, sizeof deformGrid);
    std::memset(gridRows, 0, sizeof gridRows);
    std::memset(deformTables, 0, sizeof deformTables);
    // A new start sees the picture a fresh process has: every frame builds on the last one.
    if (workBuffer != nullptr)
        std::memset(workBuffer, 0, kWorkBufferBytes);
    if (scratchBuffer != nullptr)
        std::memset(scratchBuffer, 0, kWorkBufferBytes + kScratchZeroBytes);
}
