// Scene functions (stand-ins until the compositions exist: every scene draws nothing).
#include "timeline/timeline.h"
#include "shell/shell.h"

static void standIn()
{
    drawRoutine = emptyRoutine;
    overlayRoutine = emptyRoutine;
}

void sceneLogoFadeIn() { standIn(); }
void sceneLogoStripOne() { standIn(); }
void sceneLogoStripTwo() { standIn(); }
void sceneCaptionOne() { standIn(); }
void sceneCaptionTwo() { standIn(); }
void sceneTunnelCaptionThree() { standIn(); }
void sceneTunnelSprite() { standIn(); }
void sceneTunnelPanelOne() { standIn(); }
void sceneTunnelPlain() { standIn(); }
void sceneTunnelPanelTwo() { standIn(); }
void sceneTunnelPanelThree() { standIn(); }
void sceneTunnelBright() { standIn(); }
void scenePlaneCaptionFour() { standIn(); }
void scenePlaneCaptionFive() { standIn(); }
void scenePlaneCaptionSix() { standIn(); }
void scenePlaneCaptionSeven() { standIn(); }
void scenePlaneCaptionEight() { standIn(); }
void scenePlaneLogo() { standIn(); }
void scenePlaneCaptionNine() { standIn(); }
void scenePlaneGreetingsOne() { standIn(); }
void scenePlaneGreetingsTwo() { standIn(); }
void sceneTunnelCaptionTen() { standIn(); }
void sceneTunnelCaptionEleven() { standIn(); }
void sceneTunnelCaptionTwelve() { standIn(); }
void sceneDecay() { standIn(); }
