// The viewer's controls: the song's volume, the start part-way through frames made ahead, the pause and the chapter keys.
#include "shell/shell.h"

#include "assets/assets.h"
#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "platform/clock.h"
#include "timeline/timeline.h"

uint16_t showStartKey = 0;
bool viewerMode = false;
int32_t songVolumeMillibel = 0;
bool songMuted = false;

bool prerolling = false;
uint16_t prerollKey = 0;
uint16_t prerollLastKey = 0;
bool startMissed = false;
bool showPaused = false;
uint32_t pausedAtMs = 0;

void prerollTo(uint16_t key)
{
    if (playHandle == 0) {
        startMissed = true;
        quitRequested = 1;
        return;
    }
    prerollKey = key;
    if (prerolling)
        return;
    prerollLastKey = songKey;
    clockHold();
    musicPreroll(true);
    prerolling = true;
}

void finishPreroll()
{
    if (!prerolling)
        return;
    const uint32_t heldMs = clockMilliseconds();
    clockRelease();
    lastTick += clockMilliseconds() - heldMs;
    musicPreroll(false);
    prerolling = false;
}

bool prerollFrameShown()
{
    if (songKey >= prerollKey)
        return true;
    // The end rule has found the song back at its start, or the song jumped back: the key would
    // come only on a later pass of the song, if at all.
    if (quitRequested != 0 || songKey < prerollLastKey) {
        startMissed = true;
        quitRequested = 1;
    }
    prerollLastKey = songKey;
    return false;
}

void setPaused(bool paused)
{
    if (paused == showPaused || prerolling)
        return;
    if (paused) {
        pausedAtMs = clockMilliseconds();
    } else {
        // The time paused is taken out of the next frame's step, as if the clock had stood still.
        lastTick += clockMilliseconds() - pausedAtMs;
    }
    musicPause(paused);
    showPaused = paused;
}

void abandonPreroll()
{
    if (!prerolling)
        return;
    clockRelease();
    musicPreroll(false);
    prerolling = false;
}

void restartShow()
{
    abandonPreroll();
    setPaused(false);
    resetCoreState();
    resetEngineState();
    resetEffectsState();
    resetTimelineState();
    playStatusRoutine = readPlayStatus;
    initEffectsAndEngine();
    clearSurfaces();
    applyRampPalette(palRampB);
    musicStopModule(playHandle);
    playHandle = musicPlayModule(musicModule, true);
}

void viewerSeek(uint16_t key)
{
    if (playHandle == 0) {
        restartShow();
        return;
    }
    setPaused(false);
    if (key <= songKey) {
        restartShow();
        if (key == 0)
            return;
    }
    prerollTo(key);
}

// The entry the viewer is at: the one a pre-roll is heading for, or the current one.
static int viewerEntry()
{
    if (!prerolling)
        return timelineIndex;
    int entry = 0;
    while (entry + 1 < kTimelineLength && kTimeline[entry + 1].startKey <= prerollKey)
        ++entry;
    return entry;
}

void viewerStep(int direction)
{
    const int entry = viewerEntry() + direction;
    if (entry >= kTimelineLength)
        return;
    viewerSeek(entry <= 0 ? 0 : kTimeline[entry].startKey);
}

static void togglePause() { setPaused(!showPaused); }
static void stepBack() { viewerStep(-1); }
static void stepOn() { viewerStep(1); }
static void startAgain() { viewerSeek(0); }

// The viewer's keys and what each does.
struct ViewerKey {
    int32_t code;    // key code (platform/window.h)
    Routine action;  // done on the key's press
};

static const ViewerKey kViewerKeys[] = {
    {kKeySpace, togglePause},  // pause, resume
    {kKeyLeft, stepBack},      // the previous entry
    {kKeyRight, stepOn},       // the next entry
    {kKeyHome, startAgain},    // the start
};

bool viewerKey(int32_t code, uint16_t modifiers)
{
    if (!viewerMode || (modifiers & (kModCtrl | kModAlt | kModMeta)) != 0)
        return false;
    for (const ViewerKey& key : kViewerKeys) {
        if (key.code == code) {
            key.action();
            return true;
        }
    }
    return false;
}

void setSongVolume(int32_t millibel, bool muted)
{
    songVolumeMillibel = millibel;
    songMuted = muted;
    musicSetVolume(millibel, muted);
}
