// The timeline table and the sequencer: song position, end rule, one-step advance, frame clock; the start state.
#include "timeline/timeline.h"

#include "platform/clock.h"

const TimelineEntry kTimeline[kTimelineLength] = {
    {0x0000, sceneLogoFadeIn, "sceneLogoFadeIn"},                    // 0: position 0, row 0
    {0x0102, sceneLogoStripOne, "sceneLogoStripOne"},                // 1: position 1, row 2
    {0x011F, sceneLogoFadeIn, "sceneLogoFadeIn"},                    // 2: position 1, row 31
    {0x0120, sceneLogoStripTwo, "sceneLogoStripTwo"},                // 3: position 1, row 32
    {0x013E, sceneLogoFadeIn, "sceneLogoFadeIn"},                    // 4: position 1, row 62
    {0x0200, sceneCaptionOne, "sceneCaptionOne"},                    // 5: position 2, row 0
    {0x023F, sceneCaptionTwo, "sceneCaptionTwo"},                    // 6: position 2, row 63
    {0x0400, sceneTunnelCaptionThree, "sceneTunnelCaptionThree"},    // 7: position 4, row 0
    {0x0500, sceneTunnelSprite, "sceneTunnelSprite"},                // 8: position 5, row 0
    {0x0600, sceneTunnelPanelOne, "sceneTunnelPanelOne"},            // 9: position 6, row 0
    {0x061A, sceneTunnelPlain, "sceneTunnelPlain"},                  // 10: position 6, row 26
    {0x0620, sceneTunnelPanelTwo, "sceneTunnelPanelTwo"},            // 11: position 6, row 32
    {0x063A, sceneTunnelPlain, "sceneTunnelPlain"},                  // 12: position 6, row 58
    {0x0700, sceneTunnelPanelThree, "sceneTunnelPanelThree"},        // 13: position 7, row 0
    {0x071A, sceneTunnelPlain, "sceneTunnelPlain"},                  // 14: position 7, row 26
    {0x0720, sceneTunnelBright, "sceneTunnelBright"},                // 15: position 7, row 32
    {0x0800, scenePlaneCaptionFour, "scenePlaneCaptionFour"},        // 16: position 8, row 0
    {0x0900, scenePlaneCaptionFive, "scenePlaneCaptionFive"},        // 17: position 9, row 0
    {0x0A00, scenePlaneCaptionSix, "scenePlaneCaptionSix"},          // 18: position 10, row 0
    {0x0B00, scenePlaneCaptionSeven, "scenePlaneCaptionSeven"},      // 19: position 11, row 0
    {0x0C00, scenePlaneCaptionEight, "scenePlaneCaptionEight"},      // 20: position 12, row 0
    {0x0D00, scenePlaneLogo, "scenePlaneLogo"},                      // 21: position 13, row 0
    {0x0E00, scenePlaneCaptionNine, "scenePlaneCaptionNine"},        // 22: position 14, row 0
    {0x0F00, scenePlaneCaptionNine, "scenePlaneCaptionNine"},        // 23: position 15, row 0
    {0x1000, scenePlaneGreetingsOne, "scenePlaneGreetingsOne"},      // 24: position 16, row 0
    {0x1100, scenePlaneGreetingsTwo, "scenePlaneGreetingsTwo"},      // 25: position 17, row 0
    {0x1200, sceneTunnelCaptionTen, "sceneTunnelCaptionTen"},        // 26: position 18, row 0
    {0x1300, sceneTunnelCaptionTen, "sceneTunnelCaptionTen"},        // 27: position 19, row 0
    {0x1400, sceneTunnelCaptionEleven, "sceneTunnelCaptionEleven"},  // 28: position 20, row 0
    {0x1600, sceneTunnelCaptionTwelve, "sceneTunnelCaptionTwelve"},  // 29: position 22, row 0
    {0x1830, sceneDecay, "sceneDecay"},                              // 30: position 24, row 48
    {0x2100, sceneTunnelCaptionTwelve, "sceneTunnelCaptionTwelve"},  // 31: position 33, row 0
};

uint16_t songPosition = 0;
uint16_t songRow = 0;
uint16_t songKey = 0;
int32_t timelineIndex = 0;
double frameStep = 0.0;
uint32_t lastTick = 0;
uint8_t clockStarted = 0;
uint8_t quitRequested = 0;

void sequencerTick()
{
    playStatusRoutine();
    songPosition = static_cast<uint16_t>(playStatus.position);
    songRow = static_cast<uint16_t>(playStatus.row);

    // The song has wrapped to its start after the show left its opening entries.
    if (songPosition == 0 && timelineIndex > 1) {
        quitRequested = 1;
        timelineIndex = 0;
    }

    songKey = static_cast<uint16_t>(songPosition << 8 | songRow);
    // One entry per frame, so that every entry's scene runs at least once, even after a jump.
    if (timelineIndex < kTimelineLength - 1 && songKey >= kTimeline[timelineIndex + 1].startKey)
        ++timelineIndex;

    const uint32_t now = clockMilliseconds();
    frameStep = static_cast<int32_t>(now - lastTick) * kFrameStepScale;
    lastTick = now;
    if (clockStarted == 0) {
        frameStep = 0.0;
        clockStarted = 1;
    }

    kTimeline[timelineIndex].scene();
}

void resetTimelineState()
{
    songPosition = 0;
    songRow = 0;
    songKey = 0;
    timelineIndex = 0;
    frameStep = 0.0;
    lastTick = 0;
    clockStarted = 0;
    quitRequested = 0;
    depthPhase = 0;
    deformRate = 60.0;
    objectSetupState = kObjectSetupOpeningPending;
    captionThreeOnce = 0;
    planeSetupOnce = 0;
}
