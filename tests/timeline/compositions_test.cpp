// Draw routines against pictures composed by hand from the same operations in their documented order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "timeline/timeline.h"

namespace {

// The start-up tables the routines read, built once per process.
void buildStartupTables()
{
    static bool built = false;
    if (!built) {
        allocateWorkBuffers();
        buildSplineBasis();
        buildScaleTables();
        initLineTables();
        buildZoomMap();
        buildPolarTables();
        built = true;
    }
}

// Every test starts from a noisy picture (so that a change of order shows) and the tunnel
// object placed where its passes cover much of the picture.
class Composition : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildStartupTables();
        params3D = Params3D{};
        runSpikeSetup(kTunnelSetup);
        params3D.depthOffset = 37.25;
        objectAngle = 5100.0;
        innerRingRotation = {-900.0, -1300.0, 0.0};
        outerRingRotation = {-1100.0, -700.0, 0.0};
        tipRotation = {-800.0, -1500.0, 0.0};
        guideRotation = {-400.0, -1800.0, -600.0};
        deformAngleX = 16000.0;
        deformAngleY = 11000.0;
        deformAngleZ = 3000.0;
        deformScrollU = -1234;
        deformScrollV = -321;
        fadeLevel = 9;
        uint32_t seed = 12345;
        for (int i = 0; i < kPictureBytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            workBuffer[i] = static_cast<uint8_t>((seed >> 24) % 64);
        }
        startPicture.assign(workBuffer, workBuffer + kPictureBytes);
        startParams = params3D;
    }

    // Runs the routine and the hand composition from the same start; both pictures and the
    // parameter fields the routines write must agree.
    void expectSameAs(void (*routine)(), void (*byHand)())
    {
        routine();
        const std::vector<uint8_t> composed(workBuffer, workBuffer + kPictureBytes);
        const Params3D left = params3D;

        std::memcpy(workBuffer, startPicture.data(), kPictureBytes);
        params3D = startParams;
        byHand();
        int differing = 0;
        for (int i = 0; i < kPictureBytes; ++i) {
            differing += composed[i] != workBuffer[i];
        }
        EXPECT_EQ(differing, 0);
        EXPECT_NE(std::memcmp(composed.data(), startPicture.data(), kPictureBytes), 0);
        EXPECT_EQ(left.lineColour, params3D.lineColour);
        EXPECT_EQ(left.screenCentreX, params3D.screenCentreX);
        EXPECT_EQ(left.screenCentreY, params3D.screenCentreY);
        EXPECT_EQ(left.depthOffset, params3D.depthOffset);
        EXPECT_EQ(left.shadeBase, params3D.shadeBase);
        EXPECT_EQ(left.shadeFalloff, params3D.shadeFalloff);
    }

    std::vector<uint8_t> startPicture;
    Params3D startParams;
};

void spikePass(uint8_t colour)
{
    params3D.lineColour = colour;
    drawSpikeObject();
}

void at(double x, double y, double depth)
{
    params3D.screenCentreX = x;
    params3D.screenCentreY = y;
    params3D.depthOffset = depth;
}

void tunnelGrid()
{
    buildTunnelGrid();
    expandGridLayer(0);
    expandGridLayer(1);
    expandGridLayer(2);
}

void planeGrid()
{
    buildPlaneGrid();
    expandGridLayer(0);
    expandGridLayer(1);
    expandGridLayer(2);
}

TEST_F(Composition, OpeningStripTwo)
{
    expectSameAs(drawLogoStripTwo, [] {
        scaleWork75();
        boxBlur(5);
        drawTentaclesShaded();
        addImageShl(imgLogo, 160, 50, 0);
        addTextImage(imgTextStrip2, 5, 255, 32, 1);
    });
}

TEST_F(Composition, OpeningFadeIn)
{
    expectSameAs(drawLogoFadeIn, [] {
        scaleWork75();
        boxBlur(5);
        drawTentaclesShaded();
        addImageShl(imgLogo, 160, 50, 0);
        subtractFadeLevel();
    });
}

TEST_F(Composition, CaptionTwoBlursBeforeItFades)
{
    expectSameAs(drawCaptionTwo, [] {
        applyZoomFeedback();
        boxBlur(4);
        scaleWork75();
        addImageShl(imgCaption02, 0, 0, 1);
        addImageInterleaved(imgBackdropA, 0, 0);
        params3D.lineColour = 0;
        drawTentaclesFlat();
        params3D.depthOffset += 40;
        params3D.lineColour = 255;
        drawTentaclesFlat();
    });
}

TEST_F(Composition, TunnelPanelOne)
{
    expectSameAs(drawTunnelPanelOne, [] {
        applyZoomFeedback();
        tunnelGrid();
        renderDeformLit(texBlocks, 0, 0);
        scaleWork75();
        boxBlur(5);
        addImageInterleaved(imgBackdropA, 0, 0);
        addTextImage(imgTextPanel1, 50, 80, 32, 0);
        params3D.screenCentreY = 220;
        params3D.screenCentreX = 480;
        params3D.depthOffset -= 20;
        spikePass(0);
        params3D.depthOffset += 30;
        spikePass(255);
    });
}

TEST_F(Composition, TunnelCaptionThreeWithFoggedBlocks)
{
    expectSameAs(drawTunnelCaptionThree, [] {
        applyZoomFeedback();
        tunnelGrid();
        renderDeformFogShift(texBlocks, 0, 0, 1);
        scaleWork75();
        boxBlur(5);
        addImageInterleaved(imgBackdropA, 0, 0);
        addImageShl(imgCaption03, 0, 0, 1);
        params3D.depthOffset += 20;
        spikePass(0);
        params3D.depthOffset -= 20;
        params3D.screenCentreX += 10;
        spikePass(255);
        params3D.screenCentreX -= 10;
    });
}

TEST_F(Composition, PlaneGreetingsOneShadesItsSecondPassBrighter)
{
    // An object deep enough for the far pass at depth 200 to reach the lit depths, so that the
    // shading settings in force for each pass show in the picture.
    params3D.spikeCount = 16;
    params3D.ringPointCount = 4;
    params3D.innerRingRadius = 30;
    params3D.innerRingDistance = 100;
    params3D.outerRingRadius = 20;
    params3D.outerRingDistance = 200;
    params3D.tipDistance = 230;
    params3D.guideDistance = 260;
    buildSpikeObject();
    startParams = params3D;
    expectSameAs(drawPlaneGreetingsOne, [] {
        applyZoomFeedback();
        planeGrid();
        renderDeformFog(texMottled, 0, 0);
        scaleWork75();
        boxBlur(6);
        at(200, 200, 0);
        drawTentaclesShaded();
        addImageInterleaved(imgBackdropC, 0, 0);
        params3D.shadeBase = 10;
        params3D.shadeFalloff = 0.4;
        at(70, 360, 200);
        params3D.lineColour = 0;
        drawTentaclesShaded();
        addImageShl(imgGreetings1, 0, 0, 2);
    });
}

TEST_F(Composition, PlaneLogoHasNoFade)
{
    expectSameAs(drawPlaneLogo, [] {
        applyZoomFeedback();
        planeGrid();
        renderDeformFog(texMottled, 0, 0);
        boxBlur(5);
        addImageInterleaved(imgBackdropB, 0, 0);
        addImageShl(imgLogo, 160, 50, 0);
        at(320, 255, 30);
        params3D.lineColour = 40;
        drawTentaclesFlat();
        at(320, 255, -20);
        params3D.lineColour = 0;
        drawTentaclesFlat();
    });
}

TEST_F(Composition, TunnelCaptionTenFadesBeforeTheTunnel)
{
    expectSameAs(drawTunnelCaptionTen, [] {
        applyZoomFeedback();
        scaleWork75();
        tunnelGrid();
        renderDeformLit(texMottled, 0, 0);
        boxBlur(2);
        addImageInterleaved(imgBackdropD, 0, 0);
        scaleWork60();
        addImageShl(imgCaption10, 0, 0, 2);
        at(100, 500, 0);
        drawTentaclesShaded();
        at(30, 150, 280);
        spikePass(0);
        at(20, 150, 350);
        spikePass(255);
    });
}

TEST_F(Composition, TunnelCaptionTwelve)
{
    expectSameAs(drawTunnelCaptionTwelve, [] {
        applyZoomFeedback();
        tunnelGrid();
        renderDeformFog(texMottled, 0, 0);
        scaleWork60();
        at(0, 200, -40);
        drawTentaclesShaded();
        boxBlur(2);
        addImageShl(imgLogo, 160, 30, 2);
        addImageShl(imgCaption12, 160, 200, 1);
    });
}

TEST_F(Composition, DecayOnlyZoomsFadesAndBlurs)
{
    expectSameAs(drawDecay, [] {
        applyZoomFeedback();
        scaleWork75();
        boxBlur(2);
    });
}

TEST_F(Composition, SpikePairsLeaveTheirParameters)
{
    struct Case {
        const char* name;
        void (*routine)();
        double depthChange;  // left in depthOffset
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
        params3D.screenCentreX = 173.5;
        params3D.screenCentreY = 181.0;
        params3D.depthOffset = 37.25;
        c.routine();
        EXPECT_EQ(params3D.depthOffset, 37.25 + c.depthChange);
        EXPECT_EQ(params3D.screenCentreX, c.centreX < 0 ? 173.5 : c.centreX);
        EXPECT_EQ(params3D.screenCentreY, c.centreY < 0 ? 181.0 : c.centreY);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params3D.screenCentreX = 173.5;
        params3D.screenCentreY = 181.0;
        params3D.depthOffset = 37.25;
        params3D.lineColour = 255;
        c.routine();
        EXPECT_EQ(params3D.screenCentreX, c.centreX);
        EXPECT_EQ(params3D.screenCentreY, c.centreY);
        EXPECT_EQ(params3D.depthOffset, c.depth);
        EXPECT_EQ(params3D.lineColour, c.colour);
    }
}

}  // namespace
