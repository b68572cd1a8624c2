// Shared fixture of the 3D engine tests: work buffers, tables and engine state reset per test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "effects/effects.h"
#include "engine3d/engine3d.h"

// Every test starts from the program's start values, a zeroed work buffer (all 500 rows)
// and the start-up tables built.
class Engine3DTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (workBuffer == nullptr)
            allocateWorkBuffers();
    }

    void SetUp() override
    {
        std::memset(workBuffer, 0, kWorkBufferBytes);
        resetEngineState();
        initLineTables();
        buildSplineBasis();
    }

    static uint8_t pixel(int x, int y) { return workBuffer[y * kPictureWidth + x]; }

    // Number of bytes of the work buffer (all 500 rows) that are not 0.
    static int litBytes()
    {
        int count = 0;
        for (int i = 0; i < kWorkBufferBytes; ++i)
            count += workBuffer[i] != 0;
        return count;
    }
};
