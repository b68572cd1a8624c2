// The music start with its three failure boxes, and the play status read by the sequencer.
#include "shell/shell.h"

#include "platform/msgbox.h"

MusicModule* musicModule = nullptr;
MusicPlayHandle playHandle = 0;

void startMusic()
{
    if (!musicInit())
        messageBoxShow(kMusicErrorText, kMusicInitFailed);
    musicModule = musicLoadModule(kModuleFileName);
    if (musicModule == nullptr)
        messageBoxShow(kMusicErrorText, kModuleNotFound);
    musicSetVolume(songVolumeMillibel, songMuted);
    // A module that did not load is passed on as null: the music layer answers 0, nothing to play.
    playHandle = musicPlayModule(musicModule, true);
    if (playHandle == 0)
        messageBoxShow(kMusicErrorText, kPlayingProblem);
}

void readPlayStatus() { musicGetPlayStatus(playHandle, &playStatus); }
