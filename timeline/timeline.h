// Timeline and scenes: the sequencer with its frame clock, the scene functions and the draw compositions.
#pragma once
#include <cstdint>

// ---- Sequencer and frame clock ----
// One timeline entry: the scene function current from startKey on.
struct TimelineEntry {
    uint16_t startKey;    // songKey from which the entry is current
    void (*scene)();      // the entry's scene function
};

constexpr int kTimelineLength = 32;                    // entries of kTimeline
constexpr double kFrameStepScale = 0.01666666667;      // 1/60 to 11 decimals: ms -> 60 ms units
extern const TimelineEntry kTimeline[kTimelineLength]; // in increasing startKey order
extern uint16_t songPosition;   // order position of the song, low 16 bits of the play status
extern uint16_t songRow;        // row within the pattern, low 16 bits
extern uint16_t songKey;        // songPosition << 8 | songRow, cut to 16 bits
extern int32_t timelineIndex;   // current entry, 0..31; only grows, one step per frame at most
extern double frameStep;        // ms since the previous rendered frame / 60; 0 on the first frame
extern uint32_t lastTick;       // ms count of the previous frame
extern uint8_t clockStarted;    // 0 until the first frame has been timed
extern uint8_t quitRequested;   // set by the end rule (song back at position 0); ends the main loop

void sequencerTick();  // once per rendered frame: song position, end rule, advance, clock, scene

// ---- Scene functions (one per timeline entry kind) ----
void sceneLogoFadeIn();
void sceneLogoStripOne();
void sceneLogoStripTwo();
void sceneCaptionOne();
void sceneCaptionTwo();
void sceneTunnelCaptionThree();
void sceneTunnelSprite();
void sceneTunnelPanelOne();
void sceneTunnelPlain();
void sceneTunnelPanelTwo();
void sceneTunnelPanelThree();
void sceneTunnelBright();
void scenePlaneCaptionFour();
void scenePlaneCaptionFive();
void scenePlaneCaptionSix();
void scenePlaneCaptionSeven();
void scenePlaneCaptionEight();
void scenePlaneLogo();
void scenePlaneCaptionNine();
void scenePlaneGreetingsOne();
void scenePlaneGreetingsTwo();
void sceneTunnelCaptionTen();
void sceneTunnelCaptionEleven();
void sceneTunnelCaptionTwelve();
void sceneDecay();
