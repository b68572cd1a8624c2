// Draw routines: the placements and colours that the spike pairs and placed passes leave in params3D
// for the routines after them (the pictures themselves are pinned by the whole-show frame hashes).
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// The show's start state and start-up tables, the tunnel object built, and a noisy picture.
class Composition : public ::testing::Test {
protected:
    // The order matters: the set-up writes the deformation angles along with the shape fields, so
    // the angles chosen below have to come after it or they would be overwritten.
    void SetUp() override
    {
        resetShowState();
        initEffectsAndEngine();
        runSpikeSetup(kTunnelSetup);
        objectAngle = 5100.0;
        innerRingRotation = {-900.0, -1300.0, 0.0};
        outerRingRotation = {-1100.0, -700.0, 0.0};
        tipRotation = {-800.0, -1500.0, 0.0};
        guideRotation = {-400.0, -1800.0, -600.0};
        deformAngleX = 16000.0;
        deformAngleY = 11000.0;
        deformAngleZ = 3000.0;
        uint32_t seed = 12345;
        for (int i = 0; i < kPictureBytes; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same noise on
            // every run. The top byte is used because the low bits of such a generator repeat
            // quickly; modulo 64 keeps pixels in 0..63.
            seed = seed * 1664525u + 1013904223u;
            workBuffer[i] = static_cast<uint8_t>((seed >> 24) % 64);
        }
    }
};

TEST_F(Composition, SpikePairsLeaveTheirParameters)
{
    struct Case {
        const char* name;
        void (*routine)();
        // Relative to the starting depth, unlike the absolute depths in the placed-pass table
        // below.
        double depthChange;  // left in depthOffset
        // A negative value can serve as the marker because no placement expected here is negative.
        double centreX;      // < 0: as before
        double centreY;      // < 0: as before
    };
    const Case cases[] = {
        {"pair 1", drawTunnelCaptionThree, 0, -1, -1}, {"pair 2", drawTunnelObjects, 0, -1, -1},
        {"pair 3", drawTunnelPanelOne, 10, 480, 220},  {"pair 3", drawTunnelPanelThree, 10, 480, 220},
        {"pair 4", drawTunnelPlain, 10, -1, 220},      {"pair 4", drawTunnelBright, 10, -1, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start values that no row expects as a placement, so a field left alone can be told from
        // one that was written.
        params3D.screenCentreX = 173.5;
        params3D.screenCentreY = 181.0;
        params3D.depthOffset = 37.25;
        c.routine();
        // Exact comparison works because 37.25 and 10 have exact binary forms: pair 3 must leave
        // 47.25.
        EXPECT_EQ(params3D.depthOffset, 37.25 + c.depthChange);
        EXPECT_EQ(params3D.screenCentreX, c.centreX < 0 ? 173.5 : c.centreX);
        EXPECT_EQ(params3D.screenCentreY, c.centreY < 0 ? 181.0 : c.centreY);
        // The colour is not put back between cases, so a routine that left another value could
        // also fail the cases after it.
        EXPECT_EQ(params3D.lineColour, 255);
    }
}

TEST_F(Composition, PlacedPassesLeaveTheLastPlacement)
{
    struct Case {
        const char* name;
        void (*routine)();
        double centreX, centreY, depth;
        uint8_t colour;
    };
    const Case cases[] = {
        {"drawCaptionOne", drawCaptionOne, 173.5, 181.0, 37.25 + 40, 255},
        {"drawPlaneCaptionFour", drawPlaneCaptionFour, 320, 200, 20, 255},
        {"drawPlaneCaptionSix", drawPlaneCaptionSix, 160, 255, 300, 255},
        {"drawPlaneCaptionSeven", drawPlaneCaptionSeven, 320, 200, 20, 255},
        {"drawPlaneCaptionEight", drawPlaneCaptionEight, 50, 255, 120, 255},
        {"drawPlaneLogo", drawPlaneLogo, 320, 255, -20, 0},
        {"drawPlaneCaptionNine", drawPlaneCaptionNine, 70, 360, 300, 255},
        {"drawPlaneGreetingsTwo", drawPlaneGreetingsTwo, 70, 360, 200, 0},
        {"drawTunnelCaptionEleven", drawTunnelCaptionEleven, 20, 150, 350, 255},
        {"drawTentaclesLeft", drawTentaclesLeft, 0, 200, -40, 255},
    };
    // All four checked fields are put back for each case, since routines leave them changed:
    // drawPlaneLogo ends with colour 0, while the next row expects 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params3D.screenCentreX = 173.5;
        params3D.screenCentreY = 181.0;
        params3D.depthOffset = 37.25;
        params3D.lineColour = 255;
        c.routine();
        EXPECT_EQ(params3D.screenCentreX, c.centreX);
        EXPECT_EQ(params3D.screenCentreY, c.centreY);
        // Only drawCaptionOne's depth builds on the start value, 37.25 + 40 = 77.25; the other
        // rows expect fixed depths.
        EXPECT_EQ(params3D.depthOffset, c.depth);
        EXPECT_EQ(params3D.lineColour, c.colour);
    }
}

}  // namespace
