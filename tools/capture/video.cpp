// quell-capture's video writer: frames piped to ffmpeg's H.264 encoder, the song muxed in at the end.
#include "tools/capture/capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string ffmpeg;        // full path of ffmpeg; empty while no video is being made
std::string finalPath;     // the MP4 asked for
std::string videoTemp;     // the encoded frames, beside the MP4
std::string audioTemp;     // the song, beside the MP4
int framePipe = -1;        // write end of ffmpeg's standard input; -1 once closed
ProgramId encoderPid = -1;  // the encoding ffmpeg; -1 once waited for
WavWriter audio;           // the song, written as it is rendered
std::vector<uint8_t> rgb;  // one converted frame
int frameScale = 1;        // nearest-neighbour factor of the frames

// A name in the folder of `path`, short whatever the length of the MP4's own name (which may be
// at the file-name limit already) and distinct per process.
std::string besideOutput(const std::string& path, const char* suffix)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".quell-capture-" + std::to_string(processNumber()) + suffix;
}

// Stops the encoder (at once when `abandon`, else once it has encoded what it was given).
int stopEncoder(bool abandon)
{
    if (framePipe >= 0) {
        closeInput(framePipe);
        framePipe = -1;
    }
    if (encoderPid < 0)
        return 0;
    if (abandon)
        stopProgram(encoderPid);
    const int status = waitProgram(encoderPid);
    encoderPid = -1;
    return status;
}


std::string ffmpegFailure(const std::string& what, int status)
{
    return what + ": " + describeStatus(status) +
           (status != -1 && programExited(status) ? " (ffmpeg's messages are above)" : "");
}

}  // namespace

bool videoStart(const std::string& path, int scale, int fps, std::string& error)
{
    const std::string found = findProgram("ffmpeg");
    if (found.empty()) {
        error = "--video needs ffmpeg" + programMissing("ffmpeg");
        return false;
    }
    ffmpeg = found;
    finalPath = path;
    frameScale = scale;
    videoTemp = besideOutput(path, ".mp4");
    audioTemp = besideOutput(path, ".wav");
    if (!wavOpen(audio, audioTemp, error))
        return false;
    const std::string size = std::to_string(kDisplayWidth * scale) + "x" + std::to_string(kDisplayHeight * scale);
    return spawnProgram({ffmpeg,     "-v",    "error",    "-y",      "-f",      "rawvideo",
                         "-pix_fmt", "rgb24", "-s",       size,      "-r",      std::to_string(fps),
                         "-i",       "-",     "-c:v",     "libx264", "-preset", "medium",
                         "-crf",     "16",    "-pix_fmt", "yuv420p", videoTemp},
                        &encoderPid, &framePipe, error);
}

bool videoFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, std::string& error)
{
    if (framePipe < 0)
        return true;
    convertFrame(pixels, pitch, palette, frameScale, rgb);
    int writeError = 0;
    if (writeAll(framePipe, rgb.data(), rgb.size(), &writeError))
        return true;
    if (interruptSignal() != 0)
        return true;  // the run stops at this frame anyway
    const int status = stopEncoder(false);
    error = writeError == EPIPE ? ffmpegFailure("ffmpeg stopped taking frames", status)
                                : std::string("ffmpeg stopped taking frames: ") + std::strerror(writeError) + ", " +
                                      describeStatus(status);
    return false;
}

void videoAudio(const int16_t* samples, uint32_t frames) { wavWrite(audio, samples, frames); }

bool videoFinish(bool keep, std::string& error)
{
    if (ffmpeg.empty())
        return true;
    ffmpeg.clear();
    const int encoded = stopEncoder(!keep);
    bool ok = true;
    std::string wavError;
    if (!wavClose(audio, wavError) && keep) {
        error = wavError;
        ok = false;
    }
    if (keep && ok && encoded != 0) {
        error = ffmpegFailure("encoding the video failed", encoded);
        ok = false;
    }
    if (keep && ok) {
        ProgramId pid = -1;
        ok = spawnProgram({findProgram("ffmpeg"), "-v", "error", "-y", "-i", videoTemp, "-i", audioTemp, "-c:v", "copy",
                           "-c:a", "aac", "-b:a", "256k", "-shortest", "-movflags", "+faststart", finalPath},
                          &pid, nullptr, error);
        if (ok) {
            const int muxed = waitProgram(pid);
            if (muxed != 0) {
                error = interruptSignal() != 0 ? "interrupted"
                                               : ffmpegFailure("adding the audio to the video failed", muxed);
                ok = false;
                removeRegularFile(finalPath);  // what ffmpeg left is cut short
            }
        }
    }
    std::remove(videoTemp.c_str());
    std::remove(audioTemp.c_str());
    return ok;
}
