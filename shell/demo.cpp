// The entry routine: start-up, the effects' tables, the music start, the main loop and the shut-down.
#include "shell/shell.h"

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "timeline/timeline.h"

void resetShellState()
{
    mainWindow = nullptr;
    directDraw = nullptr;
    primarySurface = nullptr;
    backSurface = nullptr;
    currentPalette = nullptr;
    surfaceDesc = SurfaceDesc{};
    appActive = 0;
    musicModule = nullptr;
    playHandle = 0;
    playStatusRoutine = readPlayStatus;
}

void resetShowState()
{
    resetCoreState();
    resetEngineState();
    resetEffectsState();
    resetTimelineState();
    resetShellState();
}

bool demoStart()
{
    // Every start, the first or a later one in the same process, begins from the same state.
    resetShowState();
    if (initWindowAndDisplay() == 0)
        return false;
    initEffects();
    startMusic();
    return true;
}

int demoMain()
{
    // The window or the display could not be set up: a failure, unlike the show's two ways out.
    if (!demoStart())
        return 1;
    int exitCode = 0;  // the end rule's way out keeps this; the quit message brings its own
    while (mainLoopPass(&exitCode)) {}
    shutDown();
    return exitCode;
}

void initEffects()
{
    fadeLevel = kIntensityMax;
    buildSplineBasis();
    buildScaleTables();
    buildSpikeObject();
    // Allocated once per process and never freed; a second start in the same process reuses them.
    if (workBuffer == nullptr)
        allocateWorkBuffers();
    initLineTables();
    buildZoomMap();  // holds addresses inside the ScratchBuffer, so after the allocation
    buildPolarTables();
    selectLoopBuild(fastestLoopBuild());
}

bool mainLoopPass(int* exitCode)
{
    if (quitRequested != 0)
        return false;
    musicPoll();
    if (messagePeek()) {
        WindowMessage message{};
        if (!messageGet(&message)) {
            *exitCode = static_cast<int>(message.wParam);
            return false;
        }
        messageDispatch(message);
    } else if (appActive != 0) {
        renderFrame();
    } else {
        messageWait();
    }
    return true;
}

void shutDown()
{
    musicStopModule(playHandle);
    musicFreeModule(musicModule);
    musicClose();
    releaseDisplay();
    messagePostQuit(0);
}
