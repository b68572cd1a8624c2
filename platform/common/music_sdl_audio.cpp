// The SDL music layer: the shared player mixed in musicPoll on the main thread and queued to SDL's audio device.
#include "platform/music.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/common/player.h"

constexpr uint64_t kLeadFrames = 120 * kMusicFramesPerMs;  // how far rendering runs ahead of what is heard
constexpr int kDeviceBufferFrames = 1024;                  // the device buffer asked for, frames
// The installed data folder, from the program's own folder ("../share/quell-ostrin" where the
// program lies in <prefix>/bin); "" where the song is installed beside the program.
constexpr const char* kDataFolderFromProgram = QUELL_DATA_FROM_PROGRAM;

static SDL_AudioDeviceID audioDevice = 0;  // the open output; 0: none, the music plays silently against the clock
static uint64_t deviceBufferFrames = 0;    // frames the device holds beyond SDL's queue
static uint64_t heardFrames = 0;           // the playing stream's heard point, never moving backwards
static uint64_t silentPending = 0;         // without a device: frames "queued" and not yet due by the clock
static uint32_t silentLastMs = 0;          // without a device: clock when silentPending was last brought up to date
static bool paused = false;                // musicPause(true): the device stands still, nothing is rendered
static bool prerolling = false;            // musicPreroll(true): the song follows the held clock unheard
static uint32_t prerollFromMs = 0;         // the clock when the pre-roll began, ms
static uint64_t prerollFromFrames = 0;     // the heard point then

static void queueToDevice(const int16_t* samples, uint32_t frames)
{
    SDL_QueueAudio(audioDevice, samples, frames * kMusicChannels * sizeof(int16_t));
}

static void queueSilently(const int16_t* /*samples*/, uint32_t frames) { silentPending += frames; }

// Brings the heard point up to date: what was rendered, less what still waits in SDL's queue and the
// device buffer; without a device, less what a device consuming 48 frames per ms would still hold.
// When the loop stops polling, either kind of queue runs dry and the song stands still until it polls again.
static uint64_t updateHeard()
{
    const uint64_t rendered = playerFramesRendered();
    if (paused) {
        return heardFrames;
    }
    if (prerolling) {
        const uint64_t due =
            prerollFromFrames + static_cast<uint64_t>(clockMilliseconds() - prerollFromMs) * kMusicFramesPerMs;
        heardFrames = std::max(heardFrames, std::min(due, rendered));
        return heardFrames;
    }
    uint64_t inFlight = 0;
    if (audioDevice != 0) {
        const uint64_t queued = SDL_GetQueuedAudioSize(audioDevice) / (kMusicChannels * sizeof(int16_t));
        const uint64_t handedOver = rendered > queued ? rendered - queued : 0;
        inFlight = queued + (handedOver < deviceBufferFrames ? handedOver : deviceBufferFrames);
    } else {
        const uint32_t now = clockMilliseconds();
        const uint64_t due = static_cast<uint64_t>(now - silentLastMs) * kMusicFramesPerMs;
        silentLastMs = now;
        silentPending = silentPending > due ? silentPending - due : 0;
        inFlight = silentPending;
    }
    const uint64_t heard = rendered > inFlight ? rendered - inFlight : 0;
    if (heard > heardFrames) {
        heardFrames = heard;
    }
    return heardFrames;
}

// ---- Set-up and shut-down ----

bool musicInit()
{
    if (audioDevice != 0) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kMusicSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kMusicChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = nullptr;  // queued from musicPoll: no audio thread of ours
    SDL_AudioSpec obtained{};
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audioDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceBufferFrames = obtained.samples;
    SDL_PauseAudioDevice(audioDevice, 0);
    return true;
}

// A bare file name is looked for in the current directory, then in the program's own folder, then
// in the installed data folder, so that a demo started from a menu or another directory finds its
// song; the first file there that loads clean is the one played, else the first that loads at
// all. A name with a folder is taken as given. A damaged file met on the way is one line on stderr.
MusicModule* musicLoadModule(const char* fileName)
{
    if (fileName == nullptr) {
        return nullptr;
    }
    std::string candidates[3] = {fileName};
    int count = 1;
    if (fileName[0] != '\0' && std::strpbrk(fileName, "/\\") == nullptr) {
        char* base = SDL_GetBasePath();  // the program's folder with its separator at the end; null when unknown
        if (base != nullptr) {
            const std::string programFolder = base;
            SDL_free(base);
            candidates[count++] = programFolder + fileName;
            if (kDataFolderFromProgram[0] != '\0') {
                candidates[count++] = programFolder + kDataFolderFromProgram + "/" + fileName;
            }
        }
    }
    const char* names[3] = {};
    for (int i = 0; i < count; ++i) {
        names[i] = candidates[i].c_str();
    }
    std::string report;
    MusicModule* module = playerLoadPreferClean(names, count, &report);
    if (!report.empty()) {
        std::fprintf(stderr, "quell-ostrin: %s\n", report.c_str());
    }
    return module;
}

MusicPlayHandle musicPlayModule(MusicModule* module, bool loop)
{
    const MusicPlayHandle handle = playerStart(module, loop);
    if (handle != 0) {
        if (audioDevice != 0) {
            SDL_ClearQueuedAudio(audioDevice);
        }
        heardFrames = 0;
        silentPending = 0;
        silentLastMs = clockMilliseconds();
    }
    return handle;
}

void musicStopModule(MusicPlayHandle handle)
{
    if (playerIsPlaying(handle) && audioDevice != 0) {
        SDL_ClearQueuedAudio(audioDevice);
    }
    playerStop(handle);
}

void musicFreeModule(MusicModule* module) { playerFree(module); }

void musicClose()
{
    if (audioDevice != 0) {
        SDL_CloseAudioDevice(audioDevice);
        audioDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A module still playing goes on against the clock.
    silentPending = 0;
    silentLastMs = clockMilliseconds();
}

// ---- While running ----

void musicPoll()
{
    if (!playerActive() || paused) {
        return;
    }
    if (prerolling) {
        // In lockstep with the held clock and unheard: positions come as fast as frames are made.
        playerRenderUntil(prerollFromFrames +
                              static_cast<uint64_t>(clockMilliseconds() - prerollFromMs) * kMusicFramesPerMs,
                          nullptr);
        return;
    }
    const uint64_t heard = updateHeard();
    playerRenderUntil(heard + kLeadFrames, audioDevice != 0 ? queueToDevice : queueSilently);
}

bool musicGetPlayStatus(MusicPlayHandle handle, PlayStatus* status)
{
    if (!playerIsPlaying(handle)) {
        return false;
    }
    return playerPositionHeard(handle, updateHeard(), status);
}

// ---- Viewer's controls ----

void musicSetVolume(int32_t millibel, bool muted) { playerSetGain(millibel, muted); }

void musicPause(bool pause)
{
    if (pause == paused) {
        return;
    }
    if (pause) {
        updateHeard();
    } else {
        // The silent stand-in's clock went on meanwhile: its queue waits where the pause left it.
        silentLastMs = clockMilliseconds();
    }
    paused = pause;
    if (audioDevice != 0) {
        SDL_PauseAudioDevice(audioDevice, pause ? 1 : 0);
    }
}

void musicPreroll(bool on)
{
    if (on == prerolling) {
        return;
    }
    // What was queued belongs to the old position either way: the device goes on from the new one.
    if (audioDevice != 0) {
        SDL_ClearQueuedAudio(audioDevice);
    }
    if (on) {
        prerollFromFrames = updateHeard();
        prerollFromMs = clockMilliseconds();
    } else {
        heardFrames = std::max(heardFrames, playerFramesRendered());
        silentPending = 0;
        silentLastMs = clockMilliseconds();
    }
    prerolling = on;
}
