// The picture buffers' allocation, the three scale tables, the whole-picture fades, the wide-loop switch, the start state.
#include "effects/effects.h"

#include <cstring>
#include <new>

#include "core/debug.h"

uint8_t scaleTable75[256];
uint8_t scaleTable60[256];
uint8_t scaleTable90[256];
int8_t fadeLevel = 0;
bool wideLoopsEnabled = true;

bool wideLoopsAvailable()
{
#if defined(__x86_64__) && !defined(_WIN32)
    static const bool processorHasAvx2 = __builtin_cpu_supports("avx2");
    return wideLoopsEnabled && processorHasAvx2;
#else
    return false;
#endif
}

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

// floor(3v / 4) is the floor mean of v and v >> 1, formed without leaving 8 bits.
QO_LOOP_BODY void scale75Loop(uint8_t* p)
{
    for (int i = 0; i < kPictureBytes; ++i) {
        const uint8_t v = p[i];
        const uint8_t half = static_cast<uint8_t>(v >> 1);
        p[i] = static_cast<uint8_t>((v & half) + ((v ^ half) >> 1));
    }
}

// floor(3v / 5) = (v * 39322) >> 16 for v < 256: the constant exceeds 0.6 * 65536 by 0.4,
// too little to lift any v to the next whole number (the gap below one is at least 0.2).
QO_LOOP_BODY void scale60Loop(uint8_t* p)
{
    for (int i = 0; i < kPictureBytes; ++i)
        p[i] = static_cast<uint8_t>((static_cast<uint32_t>(p[i]) * 39322u) >> 16);
}

QO_LOOP_BODY void subtractLoop(uint8_t* p, uint8_t level)
{
    for (int i = 0; i < kPictureBytes; ++i)
        p[i] = static_cast<uint8_t>(p[i] > level ? p[i] - level : 0);
}

static void scale75Base(uint8_t* p) { scale75Loop(p); }
QO_WIDE_TARGET static void scale75Wide(uint8_t* p) { scale75Loop(p); }
static void scale60Base(uint8_t* p) { scale60Loop(p); }
QO_WIDE_TARGET static void scale60Wide(uint8_t* p) { scale60Loop(p); }
static void subtractBase(uint8_t* p, uint8_t level) { subtractLoop(p, level); }
QO_WIDE_TARGET static void subtractWide(uint8_t* p, uint8_t level) { subtractLoop(p, level); }

void scaleWork75()
{
    if (wideLoopsAvailable())
        scale75Wide(workBuffer);
    else
        scale75Base(workBuffer);
}

void scaleWork60()
{
    if (wideLoopsAvailable())
        scale60Wide(workBuffer);
    else
        scale60Base(workBuffer);
}

void subtractFadeLevel()
{
    // Read once for the whole pass; a level below 0 never occurs and subtracts nothing.
    const uint8_t level = static_cast<uint8_t>(fadeLevel < 0 ? 0 : fadeLevel);
    if (wideLoopsAvailable())
        subtractWide(workBuffer, level);
    else
        subtractBase(workBuffer, level);
}

void resetEffectsState()
{
    fadeLevel = 0;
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
