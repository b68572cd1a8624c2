// quell-capture: runs the show on the offline backend and writes what it shows and plays.
#include "tools/capture/capture.h"

#include <libopenmpt/libopenmpt.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// ---- Options ----
struct Options {
    std::string module = "question.xm";  // the song
    int fps = 60;                        // virtual frame rate
    int scale = 1;                       // nearest-neighbour factor of PNG and video frames
    std::string pngDir, wavPath, videoPath, sheetPath, hashesPath;
    int hashEvery = 1;                 // write every n-th frame's hash line
    std::optional<uint16_t> untilKey;  // stop once songKey reaches this
    std::optional<int64_t> frames;     // stop after this many frames
    bool quiet = false;                // no progress output
};

const char* const kUsage = "usage: quell-capture [options]\n"
                           "Runs Quell Ostrin on the offline backend at a fixed frame rate, with the song rendered in\n"
                           "lockstep, and writes what it shows and plays.\n"
                           "\n"
                           "  --module FILE      the song (default: question.xm in the current directory)\n"
                           "  --fps N            frames per second of the virtual clock (default 60)\n"
                           "  --scale 1|2|3      nearest-neighbour scale of PNG and video frames (default 1)\n"
                           "  --png DIR          one PNG per frame, as shown through the palette in force\n"
                           "  --wav FILE         the rendered song, 48 kHz stereo 16-bit\n"
                           "  --video FILE       an MP4 (H.264 and AAC) through ffmpeg\n"
                           "  --sheet FILE       a contact sheet PNG, one labelled thumbnail per timeline entry\n"
                           "  --hashes FILE      per frame: frame, song key, timeline entry, palette state, hash\n"
                           "  --hash-every N     only every N-th frame's line in --hashes (default 1)\n"
                           "  --until POS:ROW    stop once the song reaches this order position and row\n"
                           "  --frames N         stop after N frames\n"
                           "  --quiet            no progress output\n"
                           "  --help             this text\n"
                           "\n"
                           "Exit codes: 0 done, 1 runtime failure, 2 bad usage.\n";

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "quell-capture: %s\n(see quell-capture --help)\n", message.c_str());
    std::exit(2);
}

long parseNumber(const std::string& option, const char* text, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        usageError(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                   text + "'");
    return v;
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        std::string name = arg, value;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (arg.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                usageError(arg + " wants a value");
            value = argv[++i];
        } else {
            usageError("unexpected argument '" + arg + "'");
        }
        if (name == "--module")
            o.module = value;
        else if (name == "--fps")
            o.fps = static_cast<int>(parseNumber(name, value.c_str(), 1, 1000));
        else if (name == "--scale")
            o.scale = static_cast<int>(parseNumber(name, value.c_str(), 1, 3));
        else if (name == "--png")
            o.pngDir = value;
        else if (name == "--wav")
            o.wavPath = value;
        else if (name == "--video")
            o.videoPath = value;
        else if (name == "--sheet")
            o.sheetPath = value;
        else if (name == "--hashes")
            o.hashesPath = value;
        else if (name == "--hash-every")
            o.hashEvery = static_cast<int>(parseNumber(name, value.c_str(), 1, 1000000));
        else if (name == "--frames")
            o.frames = parseNumber(name, value.c_str(), 1, 100000000);
        else if (name == "--until") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos)
                usageError("--until wants POS:ROW, not '" + value + "'");
            const long pos = parseNumber("--until position", value.substr(0, colon).c_str(), 0, 255);
            const long row = parseNumber("--until row", value.substr(colon + 1).c_str(), 0, 255);
            o.untilKey = static_cast<uint16_t>(pos << 8 | row);
        } else {
            usageError("unknown option '" + name + "'");
        }
    }
    return o;
}

// ---- Song length, for the progress display ----
double songSeconds(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0.0;
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* m = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr);
    if (m == nullptr)
        return 0.0;
    const double seconds = openmpt_module_get_duration_seconds(m);
    openmpt_module_destroy(m);
    return seconds;
}

// ---- The run ----
struct Run {
    Options options;
    std::FILE* hashes = nullptr;
    WavWriter wav;         // --wav
    WavWriter videoAudio;  // the audio track of --video, muxed at the end
    std::FILE* videoPipe = nullptr;
    ProgramId videoPid = -1;
    std::string ffmpeg, videoTemp, audioTemp;
    std::vector<uint8_t> rgb;  // frame conversion buffer
    std::vector<SheetCell> sheet;
    std::vector<int64_t> entryFirstFrame;
    int64_t sheetDelay = 20;  // frames into an entry that its thumbnail shows
    std::string failure;      // first runtime failure
    bool boxesShown = false;
    bool stopRequested = false;  // a key press has been posted
    bool neverEnds = false;      // no song and no limit: stop at once and exit 2
    int64_t framesDone = 0;
    double expectedFrames = 0.0;
    bool terminal = false;
    std::chrono::steady_clock::time_point start, lastProgress;
};

Run run;

const char* sceneName(void (*scene)())
{
    static const struct {
        void (*fn)();
        const char* name;
    } kNames[] = {
        {sceneLogoFadeIn, "sceneLogoFadeIn"},
        {sceneLogoStripOne, "sceneLogoStripOne"},
        {sceneLogoStripTwo, "sceneLogoStripTwo"},
        {sceneCaptionOne, "sceneCaptionOne"},
        {sceneCaptionTwo, "sceneCaptionTwo"},
        {sceneTunnelCaptionThree, "sceneTunnelCaptionThree"},
        {sceneTunnelSprite, "sceneTunnelSprite"},
        {sceneTunnelPanelOne, "sceneTunnelPanelOne"},
        {sceneTunnelPlain, "sceneTunnelPlain"},
        {sceneTunnelPanelTwo, "sceneTunnelPanelTwo"},
        {sceneTunnelPanelThree, "sceneTunnelPanelThree"},
        {sceneTunnelBright, "sceneTunnelBright"},
        {scenePlaneCaptionFour, "scenePlaneCaptionFour"},
        {scenePlaneCaptionFive, "scenePlaneCaptionFive"},
        {scenePlaneCaptionSix, "scenePlaneCaptionSix"},
        {scenePlaneCaptionSeven, "scenePlaneCaptionSeven"},
        {scenePlaneCaptionEight, "scenePlaneCaptionEight"},
        {scenePlaneLogo, "scenePlaneLogo"},
        {scenePlaneCaptionNine, "scenePlaneCaptionNine"},
        {scenePlaneGreetingsOne, "scenePlaneGreetingsOne"},
        {scenePlaneGreetingsTwo, "scenePlaneGreetingsTwo"},
        {sceneTunnelCaptionTen, "sceneTunnelCaptionTen"},
        {sceneTunnelCaptionEleven, "sceneTunnelCaptionEleven"},
        {sceneTunnelCaptionTwelve, "sceneTunnelCaptionTwelve"},
        {sceneDecay, "sceneDecay"},
    };
    for (const auto& n : kNames)
        if (n.fn == scene)
            return n.name;
    return "?";
}

// Ends the show the way a viewer does: a key press, read by the loop's next pass.
void requestStop()
{
    if (run.stopRequested)
        return;
    run.stopRequested = true;
    messagePost(mainWindow, WindowMessage{WindowMessageKind::keyDown, 0, 0});
}

void fail(const std::string& message)
{
    if (run.failure.empty())
        run.failure = message;
    requestStop();
}

void showBoxes()
{
    if (run.boxesShown)
        return;
    run.boxesShown = true;
    for (const OfflineMessageBox& box : offlineMessageBoxes)
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
}

void progress(int64_t frame, bool last)
{
    if (run.options.quiet)
        return;
    const auto now = std::chrono::steady_clock::now();
    const double sinceLast = std::chrono::duration<double>(now - run.lastProgress).count();
    if (!last && sinceLast < (run.terminal ? 0.1 : 1.0))
        return;
    run.lastProgress = now;
    const double wall = std::chrono::duration<double>(now - run.start).count();
    const double fps = wall > 0 ? (frame + 1) / wall : 0.0;
    const double done = run.expectedFrames > 0 ? std::min(1.0, (frame + 1) / run.expectedFrames) : 0.0;
    const double left = fps > 0 && run.expectedFrames > 0 ? std::max(0.0, (run.expectedFrames - frame - 1) / fps) : 0.0;
    if (run.terminal) {
        char bar[31];
        const int filled = static_cast<int>(done * 30);
        for (int i = 0; i < 30; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[30] = '\0';
        std::fprintf(stderr, "\r[%s] frame %lld  song %02u:%02u  %.0f fps  %d:%02d left ", bar,
                     static_cast<long long>(frame + 1), songPosition, songRow, fps, static_cast<int>(left) / 60,
                     static_cast<int>(left) % 60);
        if (last)
            std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "quell-capture: frame %lld, song %02u:%02u, %.0f fps, %.0f s left\n",
                     static_cast<long long>(frame + 1), songPosition, songRow, fps, left);
    }
}

void onFlip(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    run.framesDone = frame + 1;
    if (frame == 0) {
        showBoxes();
        if (playHandle == 0 && !run.options.frames && !run.options.untilKey) {
            run.neverEnds = true;
            requestStop();
            return;
        }
    }
    std::string error;
    if (run.hashes != nullptr && frame % run.options.hashEvery == 0)
        std::fprintf(run.hashes, "%lld %04x %d %u %016llx\n", static_cast<long long>(frame), songKey, timelineIndex,
                     paletteState, static_cast<unsigned long long>(hashFrame(pixels, pitch, palette)));
    if (!run.options.pngDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06lld.png", static_cast<long long>(frame));
        if (!writeIndexedPng(run.options.pngDir + name, pixels, pitch, palette, run.options.scale, error))
            fail(error);
    }
    if (run.videoPipe != nullptr) {
        convertFrame(pixels, pitch, palette, run.options.scale, run.rgb);
        if (std::fwrite(run.rgb.data(), 1, run.rgb.size(), run.videoPipe) != run.rgb.size())
            fail("ffmpeg stopped taking frames");
    }
    if (!run.options.sheetPath.empty()) {
        const int entry = timelineIndex;
        if (run.entryFirstFrame[entry] < 0) {
            run.entryFirstFrame[entry] = frame;
            char label[64];
            std::snprintf(label, sizeof label, "%d:%d  %s", kTimeline[entry].startKey >> 8,
                          kTimeline[entry].startKey & 0xFF, sceneName(kTimeline[entry].scene));
            run.sheet[entry].label = label;
        }
        if (frame - run.entryFirstFrame[entry] <= run.sheetDelay)
            convertFrame(pixels, pitch, palette, 1, run.sheet[entry].rgb);
    }
    if (run.options.untilKey && songKey >= *run.options.untilKey)
        requestStop();
    progress(frame, false);
}

void onAudio(const int16_t* samples, uint32_t frames)
{
    wavWrite(run.wav, samples, frames);
    wavWrite(run.videoAudio, samples, frames);
}

bool startVideo(std::string& error)
{
    run.ffmpeg = findProgram("ffmpeg");
    if (run.ffmpeg.empty()) {
        error = "--video needs ffmpeg, " + programMissing("ffmpeg");
        return false;
    }
    run.videoTemp = run.options.videoPath + ".video.mp4";
    run.audioTemp = run.options.videoPath + ".audio.wav";
    if (!wavOpen(run.videoAudio, run.audioTemp, error))
        return false;
    const std::string size =
        std::to_string(kCaptureWidth * run.options.scale) + "x" + std::to_string(kCaptureHeight * run.options.scale);
    return spawnProgram({run.ffmpeg, "-v",    "error",    "-y",      "-f",         "rawvideo",
                         "-pix_fmt", "rgb24", "-s",       size,      "-r",         std::to_string(run.options.fps),
                         "-i",       "-",     "-c:v",     "libx264", "-preset",    "medium",
                         "-crf",     "16",    "-pix_fmt", "yuv420p", run.videoTemp},
                        &run.videoPid, &run.videoPipe, error);
}

bool finishVideo(std::string& error)
{
    if (run.videoPipe != nullptr) {
        std::fclose(run.videoPipe);
        run.videoPipe = nullptr;
    }
    bool ok = run.videoPid < 0 || waitProgram(run.videoPid, "encoding the video", error);
    std::string wavError;
    if (!wavClose(run.videoAudio, wavError) && ok) {
        error = wavError;
        ok = false;
    }
    if (ok && run.videoPid >= 0) {
        ProgramId pid = -1;
        ok =
            spawnProgram({run.ffmpeg, "-v", "error", "-y", "-i", run.videoTemp, "-i", run.audioTemp, "-c:v", "copy",
                          "-c:a", "aac", "-b:a", "256k", "-shortest", "-movflags", "+faststart", run.options.videoPath},
                         &pid, nullptr, error) &&
            waitProgram(pid, "adding the audio to the video", error);
    }
    std::remove(run.videoTemp.c_str());
    std::remove(run.audioTemp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    run.options = parseOptions(argc, argv);
    Options& o = run.options;
    run.terminal = isatty(2) != 0;
    std::string error;

    if (!o.pngDir.empty()) {
        std::error_code failure;
        std::filesystem::create_directory(o.pngDir, failure);  // no failure when the folder is there
        if (!std::filesystem::is_directory(o.pngDir)) {
            std::fprintf(stderr, "quell-capture: cannot make %s: %s\n", o.pngDir.c_str(),
                         failure ? failure.message().c_str() : "a file of that name is in the way");
            return 1;
        }
    }
    if (!o.hashesPath.empty() && (run.hashes = std::fopen(o.hashesPath.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "quell-capture: cannot write %s: %s\n", o.hashesPath.c_str(), std::strerror(errno));
        return 1;
    }
    if ((!o.wavPath.empty() && !wavOpen(run.wav, o.wavPath, error)) || (!o.videoPath.empty() && !startVideo(error))) {
        std::fprintf(stderr, "quell-capture: %s\n", error.c_str());
        return 1;
    }
    run.sheet.resize(kTimelineLength);
    run.entryFirstFrame.assign(kTimelineLength, -1);
    run.sheetDelay = o.fps / 3;

    const double seconds = songSeconds(o.module);
    run.expectedFrames = seconds * o.fps;
    if (o.frames)
        run.expectedFrames = run.expectedFrames > 0 ? std::min<double>(run.expectedFrames, *o.frames) : *o.frames;

    OfflineSettings settings;
    settings.moduleFile = o.module.c_str();
    settings.framesPerSecond = o.fps;
    settings.stopAfterFrames = o.frames ? *o.frames : -1;
    settings.stopKind = OfflineStopKind::keyPress;
    settings.onFlip = onFlip;
    // Without --wav or --video nobody hears the song, and the offline backend renders it cheaply.
    if (!o.wavPath.empty() || !o.videoPath.empty())
        settings.onAudio = onAudio;
    offlineReset(settings);

    run.start = run.lastProgress = std::chrono::steady_clock::now();
    const int showExit = demoMain();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    showBoxes();
    if (run.framesDone > 0)
        progress(run.framesDone - 1, true);

    bool ok = true;
    if (run.hashes != nullptr && std::fclose(run.hashes) != 0)
        ok = false, error = "cannot finish " + o.hashesPath;
    if (!wavClose(run.wav, error))
        ok = false;
    if (!o.videoPath.empty() && !finishVideo(error))
        ok = false;
    if (ok && !o.sheetPath.empty() && !run.neverEnds && !writeSheet(o.sheetPath, run.sheet, error))
        ok = false;

    if (run.neverEnds) {
        std::fprintf(stderr, "quell-capture: the song did not play, so the show would never end; "
                             "give --frames N or --until POS:ROW\n");
        return 2;
    }
    if (!run.failure.empty()) {
        std::fprintf(stderr, "quell-capture: %s\n", run.failure.c_str());
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "quell-capture: %s\n", error.c_str());
        return 1;
    }
    if (showExit != 0) {
        std::fprintf(stderr, "quell-capture: the show ended with exit code %d\n", showExit);
        return 1;
    }
    const double shown = static_cast<double>(run.framesDone) / o.fps;
    std::fprintf(stderr, "quell-capture: %lld frames, %.2f s of show in %.2f s wall time, real-time factor %.1f\n",
                 static_cast<long long>(run.framesDone), shown, wall, wall > 0 ? shown / wall : 0.0);
    return 0;
}
