// quell-capture: runs the show on the offline backend and writes what it shows and plays.
#include "tools/capture/capture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/common/player.h"
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace {

// ---- The run ----
constexpr uint64_t kPassSlackFrames = kMusicSampleRate / 50;  // 20 ms of audio: one tick at 125 bpm
// A song whose length libopenmpt gives as 0 (a speed of 65535 ticks a row, say) stops after this
// much show, and one whose length is longer than kLongestPassSeconds at that length.
constexpr double kUnknownPassSeconds = 300;    // 5 minutes, s
constexpr double kLongestPassSeconds = 10800;  // 3 hours, s
// The data folder from the program's folder, where the installed song lies ("" beside the program).
constexpr const char* kDataFolderFromProgram = QUELL_DATA_FROM_PROGRAM;

struct Run {
    Options options;
    OutputFile hashes;                     // --hashes; no temporary file when none is made
    WavWriter wav;                         // --wav
    OutputFile video;                      // --video: the video that the second ffmpeg writes
    OutputFile videoEncoded;               // the first ffmpeg's encode beside it; never takes a name
    OutputFile videoMetadata;              // its metadata and chapters beside it; never takes a name
    OutputFile sheetFile;                  // --sheet
    std::vector<SheetCell> sheet;          // one cell per timeline entry
    std::vector<int64_t> entryFirstFrame;  // first frame of each entry; -1 while it has not shown
    int64_t sheetDelay = 20;               // frames into an entry that its thumbnail shows
    std::string failure;                   // first runtime failure
    bool boxesShown = false;               // the show's message boxes went to standard error
    bool stopRequested = false;            // a key press has been posted
    bool neverEnds = false;                // no song and no limit: stop at once and exit 2
    bool passEnded = false;                // the song played once through without the show's end rule ending it
    uint64_t passFrames = 0;               // audio frames of one pass of the song (0: no song plays)
    double songSeconds = 0;                // one pass as libopenmpt counts it, s
    bool passCapped = false;               // that length was 0 or too long, and passFrames is a cap
    bool untilReached = false;             // the song reached --until
    int64_t framesDone = 0;                // frames flipped, and made ahead before them
    int64_t firstShown = -1;               // number of the first frame flipped; -1 before it
};

Run run;  // the one run of this process

// Ends the show the way a viewer does: a key press, read by the loop's next pass.
void requestStop()
{
    if (run.stopRequested)
        return;
    run.stopRequested = true;
    messagePost(WindowMessage{WindowMessageKind::keyDown, 'q', 0});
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

std::string framePath(int64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame%06lld.png", static_cast<long long>(frame));
    const std::string& folder = run.options.pngDir;
    return folder + (isPathSeparator(folder.back()) ? "" : "/") + name;
}

// The frame's PNG takes its name only once it is whole.
void writeFrame(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    OutputFile png;
    png.path = framePath(frame);
    png.synced = false;  // thousands of them: a sync each would cost a third of the run
    std::string error;
    if (!outputOpen(png, error) || !writeIndexedPng(png, pixels, pitch, palette, run.options.scale, error) ||
        !outputCommit(png, error)) {
        outputDiscard(png);
        fail(error);
    }
}

void onFlip(int64_t frame, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette)
{
    run.framesDone = frame + 1;
    if (interruptSignal() != 0) {
        requestStop();
        return;
    }
    // With --from the frames before the start were made ahead, unflipped: numbers go on from theirs.
    if (run.firstShown < 0) {
        run.firstShown = frame;
        showBoxes();
        if (playerLoadDamage()[0] != '\0')
            std::fprintf(stderr, "quell-capture: the module '%s' is damaged (%s); playing it all the same\n",
                         run.options.module.c_str(), playerLoadDamage());
        if (playHandle == 0 && !run.options.frames && !run.options.untilKey) {
            run.neverEnds = true;
            requestStop();
            return;
        }
        // The song was read by the show's own loader; its length sets the progress display's goal.
        run.songSeconds = playerSongSeconds();
        double seconds = run.songSeconds;
        if (playHandle != 0 && (!std::isfinite(seconds) || seconds <= 0 || seconds > kLongestPassSeconds)) {
            seconds =
                std::isfinite(seconds) && seconds > kLongestPassSeconds ? kLongestPassSeconds : kUnknownPassSeconds;
            run.passCapped = true;
        }
        run.passFrames = static_cast<uint64_t>(seconds * kMusicSampleRate + 0.5);
        double expected = std::max(0.0, seconds * run.options.fps - static_cast<double>(frame));
        if (run.options.frames)
            expected = expected > 0 ? std::min<double>(expected, *run.options.frames) : *run.options.frames;
        progressExpect(expected);
    }
    std::string error;
    if (run.hashes.file != nullptr && frame % run.options.hashEvery == 0) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld %04x %d %u %016llx\n", static_cast<long long>(frame),
                                    songKey, timelineIndex, paletteState,
                                    static_cast<unsigned long long>(offlineFrameHash(pixels, pitch, palette)));
        outputWrite(run.hashes, line, static_cast<size_t>(n));
    }
    if (!run.options.pngDir.empty())
        writeFrame(frame, pixels, pitch, palette);
    if (!videoFrame(pixels, pitch, palette, error))
        fail(error);
    // Each entry's first frame starts its chapter and its thumbnail; the show's return to its
    // opening entry on its last frame starts neither.
    const int entry = timelineIndex;
    if (run.entryFirstFrame[entry] < 0) {
        run.entryFirstFrame[entry] = frame;
        videoChapter(frame - run.firstShown, kTimeline[entry].name);
        if (!run.options.sheetPath.empty()) {
            char label[64];
            std::snprintf(label, sizeof label, "%d:%d  %s", kTimeline[entry].startKey >> 8,
                          kTimeline[entry].startKey & 0xFF, kTimeline[entry].name);
            run.sheet[entry].label = label;
        }
    }
    if (!run.options.sheetPath.empty()) {
        if (frame - run.entryFirstFrame[entry] <= run.sheetDelay)
            convertFrame(pixels, pitch, palette, 1, run.sheet[entry].rgb);
    }
    if (run.options.untilKey && songKey >= *run.options.untilKey) {
        run.untilReached = true;
        requestStop();
    }
    if (run.options.frames && run.options.fromKey && frame - run.firstShown + 1 >= *run.options.frames)
        requestStop();
    // The show ends when the song comes back to its start. A song that goes on elsewhere (a restart
    // position, a jump back to a later order, one order on its own) never does; it ends here
    // once it has played through as libopenmpt counts it. The slack keeps the show's own end first
    // for a song that does come back, whose return libopenmpt may place a little after its count.
    if (!quitRequested && run.passFrames > 0 && playerFramesRendered() >= run.passFrames + kPassSlackFrames) {
        run.passEnded = true;
        requestStop();
    }
    progressShow(frame, false);
}

void onAudio(const int16_t* samples, uint32_t frames)
{
    wavWrite(run.wav, samples, frames);
    videoAudio(samples, frames);
}

// The song as the demo finds it when none is named: here, beside the program, then in the
// installed data folder; the first that loads. None loads: the name as ever, for the show's own messages.
std::string findSong(const Options& o)
{
    if (o.moduleGiven)
        return o.module;
    const std::string folder = programFolder();
    std::vector<std::string> places{o.module};
    if (!folder.empty()) {
        places.push_back(folder + o.module);
        if (kDataFolderFromProgram[0] != '\0')
            places.push_back(folder + kDataFolderFromProgram + "/" + o.module);
    }
    for (const std::string& place : places) {
        MusicModule* module = playerLoad(place.c_str());
        playerFree(module);
        if (module != nullptr)
            return place;
    }
    return o.module;
}

bool isFrameName(const std::string& name)
{
    return name.size() == 15 && name.rfind("frame", 0) == 0 && name.compare(11, 4, ".png") == 0 &&
           std::all_of(name.begin() + 5, name.begin() + 11, [](char c) { return c >= '0' && c <= '9'; });
}

// Every output checked before anything is written: a path that cannot take a file, one that is the
// song or another output, or a --png folder that holds an earlier run's frames (without --force).
bool checkOutputs(const std::string& song, std::string& error)
{
    const Options& o = run.options;
    const std::pair<const char*, const std::string*> files[] = {
        {"--wav", &o.wavPath}, {"--video", &o.videoPath}, {"--sheet", &o.sheetPath}, {"--hashes", &o.hashesPath}};
    std::vector<RunPath> outputs;
    for (const auto& [option, path] : files) {
        if (path->empty())
            continue;
        if (!outputCheck(*path, error)) {
            error = std::string(option) + ": " + error;
            return false;
        }
        outputs.push_back({*path, option});
    }
    if (!o.pngDir.empty()) {
        if (!outputFolderCheck(o.pngDir, error)) {
            error = "--png: " + error;
            return false;
        }
        for (const std::string& name : folderEntries(run.options.pngDir + "/")) {
            if (isFrameName(name) && !o.force) {
                error = "--png '" + o.pngDir + "' holds the frames of an earlier run (" + name +
                        "); give --force to replace them, or an empty folder";
                return false;
            }
        }
    }
    return outputsDistinct({{song, "--module"}}, outputs, error);
}

// The temporary files of the outputs, before the show starts.
bool openOutputs(std::string& error)
{
    const Options& o = run.options;
    run.hashes.path = o.hashesPath;
    run.wav.out.path = o.wavPath;
    run.video.path = o.videoPath;
    run.sheetFile.path = o.sheetPath;
    if ((!o.hashesPath.empty() && !outputOpen(run.hashes, error)) || (!o.wavPath.empty() && !wavOpen(run.wav, error)))
        return false;
    if (!o.videoPath.empty()) {
        // The two passes' files beside the video, named after it behind a word of their own (the
        // temporary names cut a long name's end, never its start); ffmpeg writes the temporary
        // files that were made for it.
        std::string folder = o.videoPath;
        while (!folder.empty() && !isPathSeparator(folder.back()))
            folder.pop_back();
        const std::string name = o.videoPath.substr(folder.size());
        run.videoEncoded.path = folder + "encoded-" + name;
        run.videoMetadata.path = folder + "chapters-" + name;
        for (OutputFile* out : {&run.video, &run.videoEncoded, &run.videoMetadata}) {
            if (!outputOpen(*out, error))
                return false;
            std::fclose(out->file);
            out->file = nullptr;
        }
        VideoJob job;
        job.encodedPath = run.videoEncoded.temp;
        job.metadataPath = run.videoMetadata.temp;
        job.videoPath = run.video.temp;
        job.scale = o.scale;
        job.fps = o.fps;
        job.quality = o.videoQuality;
        if (!videoStart(job, error))
            return false;
    }
    return o.sheetPath.empty() || outputOpen(run.sheetFile, error);
}

void discardOutputs()
{
    outputDiscard(run.hashes);
    outputDiscard(run.wav.out);
    outputDiscard(run.video);
    outputDiscard(run.videoEncoded);
    outputDiscard(run.videoMetadata);
    outputDiscard(run.sheetFile);
}

// Every output that was made takes its place; false with the first failure.
bool commitOutputs(std::string& error)
{
    outputDiscard(run.videoEncoded);
    outputDiscard(run.videoMetadata);
    for (OutputFile* out : {&run.hashes, &run.wav.out, &run.sheetFile, &run.video}) {
        if (!out->temp.empty() && !outputCommit(*out, error)) {
            discardOutputs();
            return false;
        }
    }
    return true;
}

// With --force, the frames an earlier run left outside this run's go (past its last, or before its
// first after --from), so that the folder holds one run.
void removeOlderFrames()
{
    for (const std::string& name : folderEntries(run.options.pngDir + "/")) {
        const long long n = std::atoll(name.c_str() + 5);
        if (isFrameName(name) && (n >= run.framesDone || n < run.firstShown))
            removeFile(run.options.pngDir + "/" + name);
    }
}

// Checks and opens the outputs, runs the show, finishes the outputs; the process's exit code.
int capture()
{
    const Options& o = run.options;
    std::string error;
    const std::string song = findSong(o);
    if (!checkOutputs(song, error)) {
        std::fprintf(stderr, "quell-capture: %s\n", error.c_str());
        return 2;
    }
    if (!openOutputs(error)) {
        std::fprintf(stderr, "quell-capture: %s\n", error.c_str());
        return 1;
    }
    run.sheet.resize(kTimelineLength);
    run.entryFirstFrame.assign(kTimelineLength, -1);
    run.sheetDelay = o.fps / 3;

    OfflineSettings settings;
    settings.moduleFile = song.c_str();
    settings.framesPerSecond = o.fps;
    // From a start part-way the count of frames begins there; onFlip keeps it.
    settings.stopAfterFrames = o.frames && !o.fromKey ? *o.frames : -1;
    settings.stopKind = OfflineStopKind::keyPress;
    settings.onFlip = onFlip;
    // Without --wav or --video nobody hears the song, and the offline backend renders it cheaply.
    if (!o.wavPath.empty() || !o.videoPath.empty())
        settings.onAudio = onAudio;
    offlineReset(settings);

    showStartKey = o.fromKey ? *o.fromKey : 0;
    progressStart(o.quiet);
    const int showExit = demoMain();
    const double wall = progressSeconds();
    showBoxes();
    if (run.framesDone > 0)
        progressShow(run.framesDone - 1, true);

    // Every output is finished in its temporary file; they take their places only when all are whole.
    const bool ran = run.failure.empty() && !run.neverEnds && showExit == 0 && interruptSignal() == 0;
    bool ok = true;
    if (run.hashes.error != 0)
        ok = false, error = writeFailure(o.hashesPath, run.hashes.error);
    if (ok && !wavFinish(run.wav, error))
        ok = false;
    if (!videoFinish(ran && ok, error) && ran)
        ok = false, error = "--video '" + o.videoPath + "': " + error;
    if (ran && ok && !o.sheetPath.empty() && !writeSheet(run.sheetFile, run.sheet, error))
        ok = false;
    if (ran && ok && interruptSignal() == 0) {
        ok = commitOutputs(error);
        if (ok && o.force && !o.pngDir.empty())
            removeOlderFrames();
    } else {
        discardOutputs();
    }

    if (interruptSignal() != 0) {
        std::fprintf(stderr, "quell-capture: stopped by %s after %lld frames\n", interruptName(),
                     static_cast<long long>(run.framesDone));
        return 1;
    }
    if (run.passEnded && run.passCapped)
        std::fprintf(stderr, "quell-capture: libopenmpt gives the song a length of %g s; stopping after %.0f s\n",
                     run.songSeconds, static_cast<double>(run.passFrames) / kMusicSampleRate);
    else if (run.passEnded)
        std::fprintf(stderr, "quell-capture: the song ended without returning to its start; stopping after one pass\n");
    if (startMissed) {
        std::fprintf(stderr, "quell-capture: --from %d:%d: the song %s\n", showStartKey >> 8, showStartKey & 0xFF,
                     playHandle == 0 ? "did not play" : "does not reach that position");
        return 2;
    }
    if (o.untilKey && !run.untilReached && !run.neverEnds && ran)
        std::fprintf(stderr, "quell-capture: the show ended before the song reached --until %u:%u\n", *o.untilKey >> 8,
                     *o.untilKey & 0xFF);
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
    const int64_t written = run.firstShown < 0 ? 0 : run.framesDone - run.firstShown;
    const double shown = static_cast<double>(run.framesDone) / o.fps;
    std::fprintf(stderr, "quell-capture: %lld frames, %.2f s of show in %.2f s wall time, real-time factor %.1f\n",
                 static_cast<long long>(written), shown, wall, wall > 0 ? shown / wall : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    filesStart("quell-capture");
    run.options = parseOptions(toolArguments(argc, argv));
    interruptInstall();
    int code = 1;
    std::string error;
    try {
        code = capture();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quell-capture: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quell-capture: stopped by an unknown failure\n");
    }
    // Whatever the way out, the encoder is stopped and no temporary file stays.
    videoFinish(false, error);
    discardOutputs();
    return code;
}
