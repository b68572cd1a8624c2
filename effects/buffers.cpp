// The WorkBuffer and ScratchBuffer, the three scale tables and the whole-picture fades.
#include "effects/effects.h"

#include <cstring>
#include <new>

#include "shell/debug.h"

uint8_t* workBuffer = nullptr;
uint8_t* scratchBuffer = nullptr;
uint8_t scaleTable75[256];
uint8_t scaleTable60[256];
uint8_t scaleTable90[256];
int8_t fadeLevel = 0;

void allocateWorkBuffers()
{
    // Allocated once and never freed: both live to the end of the process.
    workBuffer = new (std::nothrow) uint8_t[kWorkBufferBytes]();
    scratchBuffer = new (std::nothrow) uint8_t[kWorkBufferBytes]();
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

static void applyScaleTable(const uint8_t* table)
{
    uint8_t* p = workBuffer;
    for (int i = 0; i < kPictureBytes; ++i)
        p[i] = table[p[i]];
}

void scaleWork75() { applyScaleTable(scaleTable75); }
void scaleWork60() { applyScaleTable(scaleTable60); }

void subtractFadeLevel()
{
    const int level = fadeLevel;
    uint8_t* p = workBuffer;
    for (int i = 0; i < kPictureBytes; ++i) {
        const int v = p[i] - level;
        p[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
}
