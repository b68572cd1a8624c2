// Scene functions: the routines each one selects, the updater it runs, its extra actions; the overlays.
#include <gtest/gtest.h>

#include <vector>

#include "assets/assets.h"
#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// Gives the overlay check an address that none of the table's scenes is expected to install, so an
// overlay left as it was can be told apart from one set to emptyRoutine.
void sentinelRoutine() {}

// Each case starts from a reset show and calls its scene once with frameStep 1, so the change in a
// global equals the updater's rate per unit. The angles are compared with absolute values, which
// relies on resetShowState leaving them at zero.
TEST(Scenes, EachSceneSelectsItsRoutinesRunsItsUpdaterAndRequestsItsPalette)
{
    // Per frameStep unit, the updater shows in the turn of the inner rings, in the turn of the
    // deformation and in the slide of the centre; animateIntro alone lowers the fade level.
    struct Case {
        const char* name;
        void (*scene)();
        Routine draw;
        Routine overlay;  // null: left as it was
        // innerY is -160 for animateIntro and -200 for the other updaters. deformX is 60 at the
        // default deformRate, 40 for the slow updaters and 300 where the scene raises the rate
        // before its updater runs. centreX is -40 or -5 for the two sliding updaters.
        double innerY, deformX, centreX;
        // One unit lowers the level by 0.1, but truncation makes that a whole step: 63 - 0.1 =
        // 62.9 becomes 62.
        int fadeDrop;
        uint8_t palette;  // paletteState after the call, from 1
    };
    const Case cases[] = {
        {"sceneLogoFadeIn", sceneLogoFadeIn, drawLogoFadeIn, nullptr, -160, 0, 0, 1, 1},
        {"sceneLogoStripOne", sceneLogoStripOne, drawLogoStripOne, nullptr, -160, 0, 0, 1, 1},
        {"sceneLogoStripTwo", sceneLogoStripTwo, drawLogoStripTwo, nullptr, -200, 0, 0, 0, 1},
        {"sceneCaptionOne", sceneCaptionOne, drawCaptionOne, nullptr, -200, 60, 0, 0, 1},
        {"sceneCaptionTwo", sceneCaptionTwo, drawCaptionTwo, nullptr, -200, 60, -40, 0, 1},
        {"sceneTunnelCaptionThree", sceneTunnelCaptionThree, drawTunnelCaptionThree, emptyRoutine, -200, 60, 0, 0, 1},
        {"sceneTunnelSprite", sceneTunnelSprite, drawTunnelObjects, overlaySpriteOne, -200, 60, 0, 0, 1},
        {"sceneTunnelPanelOne", sceneTunnelPanelOne, drawTunnelPanelOne, clearScreenBand, -200, 40, 0, 0, 1},
        {"sceneTunnelPlain", sceneTunnelPlain, drawTunnelPlain, emptyRoutine, -200, 40, 0, 0, 1},
        {"sceneTunnelPanelTwo", sceneTunnelPanelTwo, drawTunnelPanelTwo, emptyRoutine, -200, 40, 0, 0, 1},
        {"sceneTunnelPanelThree", sceneTunnelPanelThree, drawTunnelPanelThree, emptyRoutine, -200, 40, 0, 0, 1},
        {"sceneTunnelBright", sceneTunnelBright, drawTunnelBright, emptyRoutine, -200, 40, -5, 0, 1},
        {"scenePlaneCaptionFour", scenePlaneCaptionFour, drawPlaneCaptionFour, emptyRoutine, -200, 40, 0, 0, 1},
        {"scenePlaneCaptionFive", scenePlaneCaptionFive, drawPlaneCaptionFive, emptyRoutine, -200, 40, 0, 0, 1},
        {"scenePlaneCaptionSix", scenePlaneCaptionSix, drawPlaneCaptionSix, emptyRoutine, -200, 40, 0, 0, 1},
        {"scenePlaneCaptionSeven", scenePlaneCaptionSeven, drawPlaneCaptionSeven, emptyRoutine, -200, 40, 0, 0, 1},
        {"scenePlaneCaptionEight", scenePlaneCaptionEight, drawPlaneCaptionEight, emptyRoutine, -200, 60, 0, 0, 1},
        {"scenePlaneLogo", scenePlaneLogo, drawPlaneLogo, emptyRoutine, -200, 60, 0, 0, 1},
        {"scenePlaneCaptionNine", scenePlaneCaptionNine, drawPlaneCaptionNine, emptyRoutine, -200, 60, 0, 0, 1},
        {"scenePlaneGreetingsOne", scenePlaneGreetingsOne, drawPlaneGreetingsOne, overlaySpriteTwo, -200, 60, 0, 0, 1},
        {"scenePlaneGreetingsTwo", scenePlaneGreetingsTwo, drawPlaneGreetingsTwo, overlaySpriteThree, -200, 60, 0, 0,
         1},
        {"sceneTunnelCaptionTen", sceneTunnelCaptionTen, drawTunnelCaptionTen, emptyRoutine, -200, 300, 0, 0, 2},
        {"sceneTunnelCaptionEleven", sceneTunnelCaptionEleven, drawTunnelCaptionEleven, emptyRoutine, -200, 60, 0, 0,
         1},
        {"sceneTunnelCaptionTwelve", sceneTunnelCaptionTwelve, drawTunnelCaptionTwelve, emptyRoutine, -200, 60, 0, 0,
         4},
        {"sceneDecay", sceneDecay, drawDecay, nullptr, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShowState();
        // Well above the 200 at which animateObjectsSlide stops, so the full step shows: 540 to
        // 500.
        params3D.screenCentreX = 540.0;
        // A pending set-up would make animateObjects call runSpikeSetup, which overwrites the
        // centre and puts deformAngleX at 15616, hiding the updater's own step.
        objectSetupState = kObjectSetupDone;  // the set-ups are tested on their own
        captionThreeOnce = 1;
        planeSetupOnce = 1;
        // Starts at the top because animateIntro clamps at 0, where a drop could not be seen.
        fadeLevel = kIntensityMax;
        paletteState = kPaletteBlueGreyShown;
        overlayRoutine = sentinelRoutine;
        frameStep = 1.0;

        c.scene();
        EXPECT_EQ(drawRoutine, c.draw);
        EXPECT_EQ(overlayRoutine, c.overlay ? c.overlay : sentinelRoutine);
        // Exact comparison of doubles holds here because the rates are whole numbers and the step
        // is 1.
        EXPECT_EQ(innerRingRotation.y, c.innerY);
        EXPECT_EQ(deformAngleX, c.deformX);
        EXPECT_EQ(params3D.screenCentreX, 540.0 + c.centreX);
        EXPECT_EQ(fadeLevel, 63 - c.fadeDrop);
        EXPECT_EQ(paletteState, c.palette);
    }
}

// The calls build on one another without a reset between them, so their order matters: the raised
// deformRate must survive from the first scene to the last check.
TEST(Scenes, PaletteRequestsNeverLowerTheState)
{
    resetShowState();
    frameStep = 1.0;
    objectSetupState = kObjectSetupDone;
    paletteState = kPaletteGreenGreyShown;
    sceneTunnelCaptionTen();
    EXPECT_EQ(paletteState, 3);  // shown already: nothing more to do
    paletteState = 5;
    sceneTunnelCaptionTen();
    EXPECT_EQ(paletteState, 5);
    // This scene requests state 4, as the table above shows, which is below the 5 already reached.
    sceneTunnelCaptionTwelve();
    EXPECT_EQ(paletteState, 5);
    EXPECT_EQ(deformRate, 300.0);  // and nothing sets the rate back
    // After a reset the same scene turns the deformation by 60; here it inherits the 300 left by
    // sceneTunnelCaptionTen.
    sceneTunnelCaptionEleven();
    EXPECT_EQ(deformRate, 300.0);
}

// Builds the expected screen with a plain per-pixel loop and compares it whole, so a stray write
// outside the sprite fails as well as a wrong pixel inside it.
TEST(Overlays, SpritesLandInTheUpperPaletteAndAreCutAtTheScreenEdge)
{
    struct Case {
        const char* name;
        Routine overlay;
        const uint8_t* sprite;
        int x, y;
    };
    const Case cases[] = {
        {"overlaySpriteOne", overlaySpriteOne, imgSprite1, 255, 180},  // 312 rows from 180: cut after 479
        {"overlaySpriteTwo", overlaySpriteTwo, imgSprite2, 400, 160},
        {"overlaySpriteThree", overlaySpriteThree, imgSprite3, 400, 160},
    };
    std::vector<uint8_t> screen(640 * 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The background value 7 lies below the sprites' palette entries 64 to 255, so untouched
        // pixels stand out.
        std::fill(screen.begin(), screen.end(), uint8_t{7});
        // The overlays take no arguments and find their target through these two globals.
        screenPixels = screen.data();
        screenPitch = 640;
        c.overlay();

        std::vector<uint8_t> expected(640 * 480, uint8_t{7});
        const int width = imageWidth(c.sprite);
        const int height = imageHeight(c.sprite);
        const uint8_t* pixels = imagePixels(c.sprite);
        // For a sprite of 312 rows placed at row 180, rows 0 to 299 are drawn and the last 12
        // dropped.
        for (int r = 0; r < height && c.y + r < 480; ++r) {
            for (int i = 0; i < width && c.x + i < 640; ++i) {
                const uint8_t s = pixels[r * width + i];
                // 255 is the transparent key and leaves the background; other values move up by
                // 64, so 10 becomes 74.
                if (s != 255) {
                    expected[(c.y + r) * 640 + c.x + i] = static_cast<uint8_t>(s + 64);
                }
            }
        }
        EXPECT_TRUE(screen == expected);
    }
}

}  // namespace
