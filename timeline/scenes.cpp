// The timeline's table: per entry its scene, draw and overlay routines, updater and set-up action.
#include <string_view>

#include "effects/effects.h"
#include "timeline/timeline.h"

void askTunnelSetupOnce()
{
    // The tunnel shape is asked for once: later frames of the entry keep the built object.
    if (captionThreeOnce == 0) {
        captionThreeOnce = 1;
        objectSetupState = kObjectSetupTunnelPending;
    }
}

void runPlaneSetupOnce()
{
    if (planeSetupOnce == 0) {
        planeSetupOnce = 1;
        runSpikeSetup(kPlaneSetup);
    }
}

void fastDeformGreenGrey()
{
    deformRate = 300.0;
    requestPalette(kPaletteGreenGreyPending);  // carried out once, at the start of the next frame
}

void askViolet() { requestPalette(kPaletteVioletPending); }

// Columns: startKey, name of the scene, drawRoutine, overlayRoutine (null: the one in force stays),
// updater (null: none), setUp (null: none).
constexpr TimelineEntry kTimeline[kTimelineLength] = {
    {kTimelineKeys[0], "sceneLogoFadeIn", drawLogoFadeIn, nullptr, animateIntro, nullptr},
    {kTimelineKeys[1], "sceneLogoStripOne", drawLogoStripOne, nullptr, animateIntro, nullptr},
    {kTimelineKeys[2], "sceneLogoFadeIn", drawLogoFadeIn, nullptr, animateIntro, nullptr},
    {kTimelineKeys[3], "sceneLogoStripTwo", drawLogoStripTwo, nullptr, animateIntroFast, nullptr},
    {kTimelineKeys[4], "sceneLogoFadeIn", drawLogoFadeIn, nullptr, animateIntro, nullptr},
    {kTimelineKeys[5], "sceneCaptionOne", drawCaptionOne, nullptr, animateObjects, nullptr},
    {kTimelineKeys[6], "sceneCaptionTwo", drawCaptionTwo, nullptr, animateObjectsSlide, nullptr},
    {kTimelineKeys[7], "sceneTunnelCaptionThree", drawTunnelCaptionThree, emptyRoutine, animateObjects,
     askTunnelSetupOnce},
    {kTimelineKeys[8], "sceneTunnelSprite", drawTunnelObjects, overlaySpriteOne, animateObjects, nullptr},
    {kTimelineKeys[9], "sceneTunnelPanelOne", drawTunnelPanelOne, clearScreenBand, animateObjectsSlow, nullptr},
    {kTimelineKeys[10], "sceneTunnelPlain", drawTunnelPlain, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[11], "sceneTunnelPanelTwo", drawTunnelPanelTwo, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[12], "sceneTunnelPlain", drawTunnelPlain, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[13], "sceneTunnelPanelThree", drawTunnelPanelThree, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[14], "sceneTunnelPlain", drawTunnelPlain, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[15], "sceneTunnelBright", drawTunnelBright, emptyRoutine, animateObjectsSlowSlide, nullptr},
    {kTimelineKeys[16], "scenePlaneCaptionFour", drawPlaneCaptionFour, emptyRoutine, animateObjectsSlow,
     runPlaneSetupOnce},
    {kTimelineKeys[17], "scenePlaneCaptionFive", drawPlaneCaptionFive, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[18], "scenePlaneCaptionSix", drawPlaneCaptionSix, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[19], "scenePlaneCaptionSeven", drawPlaneCaptionSeven, emptyRoutine, animateObjectsSlow, nullptr},
    {kTimelineKeys[20], "scenePlaneCaptionEight", drawPlaneCaptionEight, emptyRoutine, animateObjects, nullptr},
    {kTimelineKeys[21], "scenePlaneLogo", drawPlaneLogo, emptyRoutine, animateObjects, nullptr},
    {kTimelineKeys[22], "scenePlaneCaptionNine", drawPlaneCaptionNine, emptyRoutine, animateObjects, nullptr},
    {kTimelineKeys[23], "scenePlaneCaptionNine", drawPlaneCaptionNine, emptyRoutine, animateObjects, nullptr},
    {kTimelineKeys[24], "scenePlaneGreetingsOne", drawPlaneGreetingsOne, overlaySpriteTwo, animateObjects, nullptr},
    {kTimelineKeys[25], "scenePlaneGreetingsTwo", drawPlaneGreetingsTwo, overlaySpriteThree, animateObjects, nullptr},
    {kTimelineKeys[26], "sceneTunnelCaptionTen", drawTunnelCaptionTen, emptyRoutine, animateObjects,
     fastDeformGreenGrey},
    {kTimelineKeys[27], "sceneTunnelCaptionTen", drawTunnelCaptionTen, emptyRoutine, animateObjects,
     fastDeformGreenGrey},
    {kTimelineKeys[28], "sceneTunnelCaptionEleven", drawTunnelCaptionEleven, emptyRoutine, animateObjects, nullptr},
    {kTimelineKeys[29], "sceneTunnelCaptionTwelve", drawTunnelCaptionTwelve, emptyRoutine, animateObjects, askViolet},
    {kTimelineKeys[30], "sceneDecay", drawDecay, nullptr, nullptr, nullptr},  // nothing moves while it dies away
    {kTimelineKeys[31], "sceneTunnelCaptionTwelve", drawTunnelCaptionTwelve, emptyRoutine, animateObjects, askViolet},
};

// Row i starts at kTimelineKeys[i]: a slip of an index in the table fails the build.
consteval bool rowsReadTheirKeys()
{
    for (int i = 0; i < kTimelineLength; ++i) {
        if (kTimeline[i].startKey != kTimelineKeys[i])
            return false;
    }
    return true;
}
static_assert(rowsReadTheirKeys(), "a row of kTimeline does not read its own kTimelineKeys entry");

// Rows that bring a scene back repeat it whole, so that a name (the capture's contact sheet prints
// it) always stands for one set of routines. Only rows of one name are compared: the addresses of
// two different functions are no constant to the compiler under the sanitizers.
consteval bool repeatedScenesAgree()
{
    for (int i = 0; i < kTimelineLength; ++i) {
        for (int j = 0; j < i; ++j) {
            const TimelineEntry& a = kTimeline[i];
            const TimelineEntry& b = kTimeline[j];
            if (std::string_view(a.name) == std::string_view(b.name) &&
                (a.drawRoutine != b.drawRoutine || a.overlayRoutine != b.overlayRoutine || a.updater != b.updater ||
                 a.setUp != b.setUp))
                return false;
        }
    }
    return true;
}
static_assert(repeatedScenesAgree(), "two rows of kTimeline name one scene but differ");
