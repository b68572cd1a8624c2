// Timeline and scenes: the sequencer with its frame clock, the scene functions and the draw compositions.
#pragma once
#include <cstdint>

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
