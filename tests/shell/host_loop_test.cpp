// A host that runs the loop's passes itself (demoStart, mainLoopPass, shutDown) gets demoMain's run.
#include <cstring>

#include "tests/shell/shell_fixture.h"
#include "tests/timeline/show_support.h"

namespace {

// What one run shows, hears and returns: a checksum per shown frame, the audio rendered, the boxes, the exit code.
struct RunRecord {
    std::vector<uint64_t> frames;
    int64_t audioFrames = 0;
    std::vector<std::pair<std::string, std::string>> boxes;
    int exitCode = -1;
};

std::vector<uint64_t>* frameSink = nullptr;  // where onFlip writes the run's frame checksums

OfflineSettings recordedSettings(const std::string& module, int64_t stopAfter)
{
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.stopAfterFrames = stopAfter;
    settings.onFlip = [](int64_t, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette) {
        uint64_t sum = 0;
        for (int y = 0; y < kDisplayHeight; ++y)
            for (int x = 0; x < kDisplayWidth; ++x)
                sum = sum * 31 + pixels[y * pitch + x];
        for (int i = 0; i < 256; ++i)
            sum = sum * 31 + palette[i].red + palette[i].green * 7 + palette[i].blue * 13;
        frameSink->push_back(sum);
    };
    return settings;
}

// A run as a fresh process starts it: the show's globals and the picture buffers as they begin.
void startFreshRun(const OfflineSettings& settings)
{
    startRun(settings);  // resetShowState: the picture buffers cleared too
}

RunRecord finishRecord(std::vector<uint64_t>& frames, int exitCode)
{
    return RunRecord{frames, offlineCounters.audioFrames, collectedBoxes(), exitCode};
}

RunRecord runDemoMain(const std::string& module, int64_t stopAfter)
{
    std::vector<uint64_t> frames;
    frameSink = &frames;
    startFreshRun(recordedSettings(module, stopAfter));
    const int exitCode = demoMain();
    return finishRecord(frames, exitCode);
}

// The passes in batches of three, as a host would run a few per animation frame.
RunRecord runByHand(const std::string& module, int64_t stopAfter)
{
    std::vector<uint64_t> frames;
    frameSink = &frames;
    startFreshRun(recordedSettings(module, stopAfter));
    if (!demoStart())
        return finishRecord(frames, 1);
    int exitCode = 0;
    bool running = true;
    while (running)
        for (int pass = 0; pass < 3 && running; ++pass)
            running = mainLoopPass(&exitCode);
    shutDown();
    return finishRecord(frames, exitCode);
}

TEST(HostLoop, PassesDrivenByTheHostGiveDemoMainsRun)
{
    const std::string module = writeFixtureModule("host.xm", 3);
    for (const std::string& song : {module, std::string("/nonexistent/question.xm")}) {
        SCOPED_TRACE(song);
        const RunRecord expected = runDemoMain(song, 40);
        const RunRecord actual = runByHand(song, 40);
        ASSERT_EQ(expected.frames.size(), 40u);
        EXPECT_EQ(actual.frames, expected.frames);
        EXPECT_EQ(actual.audioFrames, expected.audioFrames);
        EXPECT_EQ(actual.boxes, expected.boxes);
        EXPECT_EQ(actual.exitCode, expected.exitCode);
    }
}

// A display that cannot be set up: demoStart says so, after the failure box and with the window gone.
TEST(HostLoop, DemoStartReportsADisplayFailure)
{
    OfflineSettings settings;
    settings.failDisplayOpen = true;
    startRun(settings);
    EXPECT_FALSE(demoStart());
    EXPECT_FALSE(offlineWindowOpen());
    EXPECT_FALSE(offlineDisplayOpen());
    ASSERT_EQ(offlineMessageBoxes.size(), 1u);
    EXPECT_EQ(offlineMessageBoxes[0].text, "DirectDraw Init FAILED");
    EXPECT_EQ(offlineCounters.polls, 0);
}

}  // namespace
