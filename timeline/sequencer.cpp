// The sequencer: song position, end rule, one-step advance, frame clock, the current row; the start state.
#include "timeline/timeline.h"

#include "platform/clock.h"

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

    const TimelineEntry& entry = kTimeline[timelineIndex];
    drawRoutine = entry.drawRoutine;
    if (entry.overlayRoutine != nullptr)
        overlayRoutine = entry.overlayRoutine;
    if (entry.setUp != nullptr)
        entry.setUp();
    if (entry.updater != nullptr)
        entry.updater();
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
