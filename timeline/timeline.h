// Timeline and scenes: the sequencer with its frame clock, the scene functions and the draw compositions.
#pragma once
#include <cstdint>

#include "core/core.h"

// ---- Sequencer and frame clock ----
// One timeline entry: the scene function current from startKey on.
struct TimelineEntry {
    uint16_t startKey;  // songKey from which the entry is current
    void (*scene)();    // the entry's scene function
    const char* name;   // the scene function's name, as written in the source
};

constexpr int kTimelineLength = 32;                     // entries of kTimeline
constexpr double kFrameStepScale = 0.01666666667;       // 1/60 to 11 decimals: ms -> 60 ms units
extern const TimelineEntry kTimeline[kTimelineLength];  // in increasing startKey order
extern uint16_t songPosition;                           // order position of the song, low 16 bits of the play status
extern uint16_t songRow;                                // row within the pattern, low 16 bits
extern uint16_t songKey;                                // songPosition << 8 | songRow, cut to 16 bits
extern int32_t timelineIndex;                           // current entry, 0..31; only grows, one step per frame at most
extern double frameStep;       // ms since the previous rendered frame / 60; 0 on the first frame
extern uint32_t lastTick;      // ms count of the previous frame
extern uint8_t clockStarted;   // 0 until the first frame has been timed
extern uint8_t quitRequested;  // set by the end rule (song back at position 0); ends the main loop

void sequencerTick();  // once per rendered frame: playStatusRoutine, song position, end rule, advance, clock, scene

// ---- Scene functions ----
// Each selects its draw routine (and overlay routine where one changes) and runs its updater.
void sceneLogoFadeIn();           // entries 0, 2, 4: logo fading in, animateIntro
void sceneLogoStripOne();         // entry 1: first text strip, animateIntro
void sceneLogoStripTwo();         // entry 3: second text strip, animateIntroFast
void sceneCaptionOne();           // entry 5: caption 1, animateObjects (runs the opening set-up)
void sceneCaptionTwo();           // entry 6: caption 2, animateObjectsSlide
void sceneTunnelCaptionThree();   // entry 7: asks once for the tunnel set-up, animateObjects
void sceneTunnelSprite();         // entry 8: sprite 1 overlaid, animateObjects
void sceneTunnelPanelOne();       // entry 9: screen band cleared, animateObjectsSlow
void sceneTunnelPlain();          // entries 10, 12, 14: animateObjectsSlow
void sceneTunnelPanelTwo();       // entry 11: animateObjectsSlow
void sceneTunnelPanelThree();     // entry 13: animateObjectsSlow
void sceneTunnelBright();         // entry 15: animateObjectsSlowSlide
void scenePlaneCaptionFour();     // entry 16: runs the plane set-up once, animateObjectsSlow
void scenePlaneCaptionFive();     // entry 17: animateObjectsSlow
void scenePlaneCaptionSix();      // entry 18: animateObjectsSlow
void scenePlaneCaptionSeven();    // entry 19: animateObjectsSlow
void scenePlaneCaptionEight();    // entry 20: animateObjects
void scenePlaneLogo();            // entry 21: animateObjects
void scenePlaneCaptionNine();     // entries 22, 23: animateObjects
void scenePlaneGreetingsOne();    // entry 24: sprite 2 overlaid, animateObjects
void scenePlaneGreetingsTwo();    // entry 25: sprite 3 overlaid, animateObjects
void sceneTunnelCaptionTen();     // entries 26, 27: deformRate 300, animateObjects, green-grey palette
void sceneTunnelCaptionEleven();  // entry 28: animateObjects
void sceneTunnelCaptionTwelve();  // entries 29, 31: violet palette, animateObjects
void sceneDecay();                // entry 30: no updater

// ---- Scene animation state ----
extern int32_t depthPhase;  // phase of the object's in-and-out motion; whole steps only, never reset within a run
extern double deformRate;   // rate of the three deformation angles in animateObjects: 60, 300 from entry 26
constexpr uint8_t kObjectSetupOpeningPending = 0;  // the start: animateObjects runs kOpeningSetup
constexpr uint8_t kObjectSetupDone = 1;            // nothing pending
constexpr uint8_t kObjectSetupTunnelPending = 2;   // animateObjects runs kTunnelSetup
extern uint8_t objectSetupState;                   // one of the three above
extern uint8_t captionThreeOnce;                   // 1 once sceneTunnelCaptionThree has asked for the tunnel set-up
extern uint8_t planeSetupOnce;                     // 1 once scenePlaneCaptionFour has run the plane set-up

// ---- Animation updaters ----
// Rates are per frameStep unit. Integer parameters (fadeLevel, the scroll offsets, depthPhase)
// take trunc(p + rate * frameStep) and so lose their fraction every frame.
void animateIntro();             // fade step, slow tentacle turns, depthOffset += 0.3
void animateIntroFast();         // faster tentacle turns, no fade step, depthOffset += 0.3
void animateTentacleSpin();      // the tentacle turns shared by the four object updaters
void animateObjects();           // scrolls, pending set-ups, deformRate turns, depth sin(phase * 3.14 / 10)
void animateObjectsSlide();      // screenCentreX -= 40 per unit down to 200, then animateObjects
void animateObjectsSlow();       // scrolls, slow turns, depth sin(phase * 3.14 / 50)
void animateObjectsSlowSlide();  // screenCentreX -= 5 per unit without a limit, then animateObjectsSlow

// ---- One-shot set-ups ----
// The spike object's shape and look for one stretch of the show, written into params3D.
struct SpikeSetup {
    int32_t spikeCount;        // spikes, <= 16
    int32_t ringPointCount;    // vertices per ring, <= 8
    uint8_t lineColour;        // colour byte of the flat lines
    double screenCentreY;      // projection centre row
    double screenCentreX;      // projection centre column
    double innerRingRadius;    // world units
    double outerRingRadius;    // world units
    double innerRingDistance;  // along the spike axis, world units
    double outerRingDistance;  // along the spike axis, world units
    double tipDistance;        // along the spike axis, world units
    double guideDistance;      // along the spike axis, world units
    double shadeBase;          // shade at depth 0
    double shadeFalloff;       // shade lost per unit of depth
    double shadeKnee;          // shade above which the knee slope applies
    double shadeKneeSlope;     // fraction above the knee taken off
    double depthOffset;        // added to rotated z
    double nearLimit;          // hidden at or below this offset depth
    int32_t splineStep;        // strand sample step
    uint8_t spokesOnly;        // 0: ring polygons drawn
};

extern const SpikeSetup kOpeningSetup;  // eight thin two-point spikes, right of centre (entry 5)
extern const SpikeSetup kTunnelSetup;   // eight three-point spikes left of centre (entry 7)
extern const SpikeSetup kPlaneSetup;    // six large eight-point spikes in the middle (entry 16)

// Writes the set-up into params3D, rebuilds the object, zeroes the spline settings and sets
// the deformation angles to (15616, 10240, 2560).
void runSpikeSetup(const SpikeSetup& setup);

// ---- Draw routines (compose the picture in the WorkBuffer) ----
void drawLogoFadeIn();           // entries 0, 2, 4: tentacles and logo, faded by fadeLevel
void drawLogoStripOne();         // entry 1: tentacles, logo, first text strip
void drawLogoStripTwo();         // entry 3: tentacles, logo, second text strip
void drawCaptionOne();           // entry 5: zoom, fade then blur, caption 1, flat tentacles
void drawCaptionTwo();           // entry 6: zoom, blur then fade, caption 2, flat tentacles
void drawTunnelCaptionThree();   // entry 7: block tunnel (fog), caption 3, spike pair beside, black further
void drawTunnelObjects();        // entry 8: block tunnel (fog), spike pair beside, black nearer
void drawTunnelPanelOne();       // entry 9: block tunnel (lit), text panel 1, low spike pair at (480, 220)
void drawTunnelPanelTwo();       // entry 11: block tunnel (lit), text panel 2, low spike pair at (480, 220)
void drawTunnelPanelThree();     // entry 13: block tunnel (lit), text panel 3, low spike pair at (480, 220)
void drawTunnelPlain();          // entries 10, 12, 14: block tunnel (lit), low spike pair, column kept
void drawTunnelBright();         // entry 15: block tunnel (lit), brighter backdrop, low spike pair, column kept
void drawPlaneCaptionFour();     // entry 16: fogged planes, tentacles, caption 4
void drawPlaneCaptionFive();     // entry 17: fogged planes, tentacles, caption 5
void drawPlaneCaptionSix();      // entry 18: fogged planes, tentacles, caption 6, spikes low left
void drawPlaneCaptionSeven();    // entry 19: fogged planes, tentacles, caption 7
void drawPlaneCaptionEight();    // entry 20: fogged planes, tentacles, caption 8, spikes far left
void drawPlaneLogo();            // entry 21: fogged planes without fade, logo, flat tentacles
void drawPlaneCaptionNine();     // entries 22, 23: fogged planes, tentacles, caption 9, spikes
void drawPlaneGreetingsOne();    // entry 24: fogged planes, two shaded passes, greetings 1
void drawPlaneGreetingsTwo();    // entry 25: fogged planes, two shaded passes, greetings 2
void drawTunnelCaptionTen();     // entries 26, 27: mottled tunnel (lit), caption 10, object group
void drawTunnelCaptionEleven();  // entry 28: mottled tunnel (lit), caption 11, object group
void drawTunnelCaptionTwelve();  // entries 29, 31: mottled tunnel (fog), tentacles left, logo, caption 12
void drawDecay();                // entry 30: zoom, fade and blur only; the last picture dies away
void drawObjectGroup();          // shaded tentacles below the picture, then a spike pair at the left
void drawTentaclesLeft();        // shaded tentacles at (0, 200), depth -40

// ---- Overlay routines (draw onto the locked screen surface) ----
void overlaySpriteOne();    // imgSprite1 at screen (255, 180), key 255
void overlaySpriteTwo();    // imgSprite2 at screen (400, 160), key 255
void overlaySpriteThree();  // imgSprite3 at screen (400, 160), key 255

// ---- Start state ----
// The sequencer at entry 0 with an unstarted clock and no quit; the animation state (depthPhase,
// deformRate 60, the pending opening set-up, the once-flags) as a fresh process has it.
void resetTimelineState();
