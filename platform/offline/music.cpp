// The offline music layer: the shared player rendered in lockstep with the virtual clock, audio handed to the caller.
#include "platform/music.h"

#include <algorithm>

#include "platform/common/player.h"
#include "platform/offline/internal.h"

static bool outputOpen = false;                  // musicInit found the (simulated) output
static uint32_t songStartClock = 0;              // clock when the playing module started, ms
static uint32_t songPausedMs = 0;                // clock time since then in which the song stood still, ms
static bool songStopped = false;                 // musicPause(true): the song stands still
static uint32_t songStoppedAt = 0;               // clock when it stopped, ms
static bool prerolling = false;                  // musicPreroll(true): nobody hears the song
static std::vector<MusicModule*> loadedModules;  // modules loaded and not yet freed, so a reset can free them

void offlineResetMusic()
{
    for (MusicModule* module : loadedModules) {
        playerFree(module);
    }
    loadedModules.clear();
    outputOpen = false;
    songStartClock = 0;
    songPausedMs = 0;
    songStopped = false;
    songStoppedAt = 0;
    prerolling = false;
    playerSetGain(0, false);
}

void offlineMusicPause(uint32_t ms) { songPausedMs += ms; }

bool offlineAudioOpen() { return outputOpen; }

int offlineModulesLoaded() { return static_cast<int>(loadedModules.size()); }

// Frames of the song that the clock has played: the time since the start, less the pauses, at 48 per ms.
static uint64_t songClockFrames()
{
    const uint32_t elapsed = (songStopped ? songStoppedAt : offlineClockNow) - songStartClock;
    const uint32_t played = elapsed >= songPausedMs ? elapsed - songPausedMs : 0;
    return played * kMusicFramesPerMs;
}

static void handToCaller(const int16_t* samples, uint32_t frames) { offlineSettings.onAudio(samples, frames); }

// ---- Set-up and shut-down ----

bool musicInit()
{
    outputOpen = !offlineSettings.noAudioDevice;
    return outputOpen;
}

MusicModule* musicLoadModule(const char* fileName)
{
    MusicModule* module = playerLoad(offlineSettings.moduleFile != nullptr ? offlineSettings.moduleFile : fileName);
    if (module != nullptr) {
        // Offline runs are repeatable to the byte, audio included: no random dither.
        playerSetDither(module, false);
        loadedModules.push_back(module);
    }
    return module;
}

MusicPlayHandle musicPlayModule(MusicModule* module, bool loop)
{
    const MusicPlayHandle handle = playerStart(module, loop);
    if (handle != 0) {
        songStartClock = offlineClockNow;
        songPausedMs = 0;
        songStopped = false;
    }
    return handle;
}

void musicStopModule(MusicPlayHandle handle) { playerStop(handle); }

void musicFreeModule(MusicModule* module)
{
    const auto found = std::find(loadedModules.begin(), loadedModules.end(), module);
    if (found == loadedModules.end()) {
        return;  // null, or not a module of ours
    }
    loadedModules.erase(found);
    playerFree(module);
}

void musicClose() { outputOpen = false; }

// ---- While running ----

void musicPoll()
{
    ++offlineCounters.polls;
    if (!playerActive()) {
        return;
    }
    // Without an output or a callback, or while frames are made ahead, nobody hears the song, and
    // the player may render it cheaply.
    const bool heard = outputOpen && offlineSettings.onAudio && !prerolling;
    const uint64_t before = playerFramesRendered();
    playerRenderUntil(songClockFrames() + offlineSettings.audioLeadMs * kMusicFramesPerMs,
                      heard ? handToCaller : nullptr);
    offlineCounters.audioFrames += static_cast<int64_t>(playerFramesRendered() - before);
}

bool musicGetPlayStatus(MusicPlayHandle handle, PlayStatus* status)
{
    ++offlineCounters.statusReads;
    const uint64_t heard = std::min(playerFramesRendered(), songClockFrames());
    if (!playerPositionHeard(handle, heard, status)) {
        return false;
    }
    if (offlineSettings.songScript) {
        offlineSettings.songScript(offlineFrame, status);
    }
    return true;
}

// ---- Viewer's controls ----

void musicSetVolume(int32_t millibel, bool muted) { playerSetGain(millibel, muted); }

void musicPause(bool paused)
{
    if (paused == songStopped) {
        return;
    }
    if (paused) {
        songStoppedAt = offlineClockNow;
    } else {
        songPausedMs += offlineClockNow - songStoppedAt;
    }
    songStopped = paused;
}

// The song follows the virtual clock in either case; made ahead, it is only not handed on.
void musicPreroll(bool on) { prerolling = on; }
