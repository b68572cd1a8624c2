// Scene functions: per timeline entry, the draw and overlay routines, the updater and the extra actions.
#include "effects/effects.h"
#include "timeline/timeline.h"

// Switches the show from picture to picture by storing function pointers. sequencerTick calls the
// current entry's scene on each frame; the scene stores its draw routine in drawRoutine, usually
// an overlay in overlayRoutine, and moves things on through an updater. A scene therefore runs
// many times, so work meant to happen once sits behind a flag. Both pointers hold until another
// scene overwrites them, so a scene that leaves overlayRoutine alone inherits the previous one.
void sceneLogoFadeIn()
{
    drawRoutine = drawLogoFadeIn;
    animateIntro();
}

void sceneLogoStripOne()
{
    drawRoutine = drawLogoStripOne;
    animateIntro();
}

void sceneLogoStripTwo()
{
    drawRoutine = drawLogoStripTwo;
    animateIntroFast();
}

void sceneCaptionOne()
{
    drawRoutine = drawCaptionOne;
    // This is the first entry to reach animateObjects, so the opening set-up, pending since the
    // start, is carried out here.
    animateObjects();
}

void sceneCaptionTwo()
{
    drawRoutine = drawCaptionTwo;
    animateObjectsSlide();
}

void sceneTunnelCaptionThree()
{
    drawRoutine = drawTunnelCaptionThree;
    overlayRoutine = emptyRoutine;
    // The tunnel shape is asked for once: later frames of the entry keep the built object.
    if (captionThreeOnce == 0) {
        captionThreeOnce = 1;
        // Must come before animateObjects, which picks the request up and so builds the tunnel
        // shape in this same frame.
        objectSetupState = kObjectSetupTunnelPending;
    }
    animateObjects();
}

void sceneTunnelSprite()
{
    drawRoutine = drawTunnelObjects;
    overlayRoutine = overlaySpriteOne;
    animateObjects();
}

void sceneTunnelPanelOne()
{
    drawRoutine = drawTunnelPanelOne;
    overlayRoutine = clearScreenBand;
    animateObjectsSlow();
}

void sceneTunnelPlain()
{
    drawRoutine = drawTunnelPlain;
    // Entry 9 leaves clearScreenBand in place; without this line the band would still be cleared
    // during entry 10.
    overlayRoutine = emptyRoutine;
    animateObjectsSlow();
}

void sceneTunnelPanelTwo()
{
    drawRoutine = drawTunnelPanelTwo;
    overlayRoutine = emptyRoutine;
    animateObjectsSlow();
}

void sceneTunnelPanelThree()
{
    drawRoutine = drawTunnelPanelThree;
    overlayRoutine = emptyRoutine;
    animateObjectsSlow();
}

void sceneTunnelBright()
{
    drawRoutine = drawTunnelBright;
    overlayRoutine = emptyRoutine;
    animateObjectsSlowSlide();
}

void scenePlaneCaptionFour()
{
    drawRoutine = drawPlaneCaptionFour;
    overlayRoutine = emptyRoutine;
    if (planeSetupOnce == 0) {
        planeSetupOnce = 1;
        // Called directly, not through objectSetupState, because animateObjects serves those
        // requests and this scene runs animateObjectsSlow.
        runSpikeSetup(kPlaneSetup);
    }
    animateObjectsSlow();
}

void scenePlaneCaptionFive()
{
    drawRoutine = drawPlaneCaptionFive;
    overlayRoutine = emptyRoutine;
    animateObjectsSlow();
}

void scenePlaneCaptionSix()
{
    drawRoutine = drawPlaneCaptionSix;
    overlayRoutine = emptyRoutine;
    animateObjectsSlow();
}

void scenePlaneCaptionSeven()
{
    drawRoutine = drawPlaneCaptionSeven;
    overlayRoutine = emptyRoutine;
    animateObjectsSlow();
}

void scenePlaneCaptionEight()
{
    drawRoutine = drawPlaneCaptionEight;
    overlayRoutine = emptyRoutine;
    animateObjects();
}

void scenePlaneLogo()
{
    drawRoutine = drawPlaneLogo;
    overlayRoutine = emptyRoutine;
    animateObjects();
}

void scenePlaneCaptionNine()
{
    drawRoutine = drawPlaneCaptionNine;
    overlayRoutine = emptyRoutine;
    animateObjects();
}

void scenePlaneGreetingsOne()
{
    drawRoutine = drawPlaneGreetingsOne;
    overlayRoutine = overlaySpriteTwo;
    animateObjects();
}

void scenePlaneGreetingsTwo()
{
    drawRoutine = drawPlaneGreetingsTwo;
    overlayRoutine = overlaySpriteThree;
    animateObjects();
}

void sceneTunnelCaptionTen()
{
    drawRoutine = drawTunnelCaptionTen;
    overlayRoutine = emptyRoutine;
    // Set ahead of animateObjects so that the new rate counts in this frame; it then stays until
    // resetTimelineState puts 60 back.
    deformRate = 300.0;
    animateObjects();
    requestPalette(kPaletteGreenGreyPending);  // carried out once, at the start of the next frame
}

void sceneTunnelCaptionEleven()
{
    drawRoutine = drawTunnelCaptionEleven;
    overlayRoutine = emptyRoutine;
    animateObjects();
}

void sceneTunnelCaptionTwelve()
{
    drawRoutine = drawTunnelCaptionTwelve;
    overlayRoutine = emptyRoutine;
    requestPalette(kPaletteVioletPending);
    animateObjects();
}

// The overlay is left alone too: entry 29 comes just before and has already set emptyRoutine.
void sceneDecay()
{
    // No updater: nothing moves while the last picture dies away.
    drawRoutine = drawDecay;
}
