// quell-capture's video writer: frames piped to ffmpeg's H.264 encoder, the song muxed in at the end.
#include "tools/capture/capture.h"

#include <sys/types.h>

#include <cstdio>

namespace {

std::string ffmpeg;                // full path of ffmpeg
std::string finalPath;             // the MP4 asked for
std::string videoTemp, audioTemp;  // the encoded frames and the song, put together at the end
std::FILE* framePipe = nullptr;    // ffmpeg's standard input; null when no video is being made
pid_t encoderPid = -1;             // the encoding ffmpeg; -1 when none runs
WavWriter audio;                   // the song, written as it is rendered
std::vector<uint8_t> rgb;          // one converted frame
int frameScale = 1;                // nearest-neighbour factor of the frames

}  // namespace

bool videoStart(const std::string& path, int scale, int fps, std::string& error)
{
    ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        error = "--video needs ffmpeg, which is not installed (Debian: apt-get install ffmpeg)";
        return false;
    }
    finalPath = path;
    frameScale = scale;
    videoTemp = path + ".video.mp4";
    audioTemp = path + ".audio.wav";
    if (!wavOpen(audio, audioTemp, error))
        return false;
    const std::string size = std::to_string(kCaptureWidth * scale) + "x" + std::to_string(kCaptureHeight * scale);
    return spawnProgram({ffmpeg,     "-v",    "error",    "-y",      "-f",      "rawvideo",
                         "-pix_fmt", "rgb24", "-s",       size,      "-r",      std::to_string(fps),
                         "-i",       "-",     "-c:v",     "libx264", "-preset", "medium",
                         "-crf",     "16",    "-pix_fmt", "yuv420p", videoTemp},
                        &encoderPid, &framePipe, error);
}

bool videoFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    if (framePipe == nullptr)
        return true;
    convertFrame(pixels, pitch, palette, frameScale, rgb);
    return std::fwrite(rgb.data(), 1, rgb.size(), framePipe) == rgb.size();
}

void videoAudio(const int16_t* samples, uint32_t frames) { wavWrite(audio, samples, frames); }

bool videoFinish(std::string& error)
{
    if (ffmpeg.empty())
        return true;
    if (framePipe != nullptr) {
        std::fclose(framePipe);
        framePipe = nullptr;
    }
    bool ok = encoderPid < 0 || waitProgram(encoderPid, "encoding the video", error);
    std::string wavError;
    if (!wavClose(audio, wavError) && ok) {
        error = wavError;
        ok = false;
    }
    if (ok && encoderPid >= 0) {
        pid_t pid = -1;
        ok = spawnProgram({ffmpeg, "-v", "error", "-y", "-i", videoTemp, "-i", audioTemp, "-c:v", "copy", "-c:a", "aac",
                           "-b:a", "256k", "-shortest", "-movflags", "+faststart", finalPath},
                          &pid, nullptr, error) &&
             waitProgram(pid, "adding the audio to the video", error);
    }
    encoderPid = -1;
    std::remove(videoTemp.c_str());
    std::remove(audioTemp.c_str());
    return ok;
}
