// The entry routine: start-up, the effects' tables, the music start, the main loop and the shut-down.
#include "shell/shell.h"

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "timeline/timeline.h"

void resetShellState()
{
    mainWindowOpen = false;
    appActive = 0;
    resetMessageQueue();
    displayReady = false;
    primarySurface = nullptr;
    backSurface = nullptr;
    for (HardwareColour& entry : currentPalette)
        entry = HardwareColour{};
    surfaceDesc = SurfaceDesc{};
    chainLost = false;
    surfaceLocked = false;
    musicModule = nullptr;
    playHandle = 0;
    playStatusRoutine = readPlayStatus;
    prerolling = false;
    prerollKey = 0;
    prerollLastKey = 0;
    startMissed = false;
    showPaused = false;
    pausedAtMs = 0;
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
    initEffectsAndEngine();
    startMusic();
    if (showStartKey > 0)
        prerollTo(showStartKey);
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
    return startMissed ? kExitStartMissed : exitCode;
}

void initEffectsAndEngine()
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
        if (messageGet(&message))
            messageDispatch(message);
        // The quit read here, or posted by the message just handled (a key, a close), ends the loop now.
        if (quitPosted) {
            *exitCode = quitExitCode;
            return false;
        }
    } else if (appActive != 0) {
        renderFrame();
        // Frames made ahead come several to a pass, each after its own poll of the song, as the
        // passes of a run from the start have them.
        for (int n = 1; n < kPrerollFramesPerPass && prerolling && quitRequested == 0 && displayReady; ++n) {
            musicPoll();
            renderFrame();
        }
    } else {
        messageWait();
    }
    return true;
}

void shutDown()
{
    // A show ended while paused or making frames ahead leaves the clock and the output as it found them.
    setPaused(false);
    abandonPreroll();
    musicStopModule(playHandle);
    musicFreeModule(musicModule);
    musicClose();
    releaseDisplay();
    // On the end rule's way out the window is still open; it goes without a destroy, which would post a quit.
    if (mainWindowOpen) {
        windowClose();
        mainWindowOpen = false;
    }
}
