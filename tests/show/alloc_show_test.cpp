// The whole show with the real soundtrack allocates nothing while its frames are rendered.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "tests/support/counting_allocator.h"
#include "timeline/timeline.h"

namespace {

// The main loop's passes, with the count on from the palette step to the flip of every frame.
TEST(WholeShowAllocation, NoneWhileFramesAreRendered)
{
    const std::string module = std::string(QUELL_RUN_DIR) + "/question.xm";
    std::FILE* file = std::fopen(module.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "the soundtrack " << module << " has not been built";
    std::fclose(file);

    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.framesPerSecond = 60;
    settings.stopAfterFrames = 6 * 60 * 60;  // only if the song never wrapped
    offlineReset(settings);
    resetShowState();
    ASSERT_EQ(initWindowAndDisplay(), 1);
    initEffectsAndEngine();
    startMusic();
    ASSERT_NE(playHandle, 0u);

    countingalloc::count = 0;
    int exitCode = -1;
    int maxEntry = 0;
    while (quitRequested == 0) {
        musicPoll();
        if (messagePeek()) {
            WindowMessage message{};
            if (!messageGet(&message)) {
                exitCode = static_cast<int>(message.wParam);
                break;
            }
            messageDispatch(message);
            continue;
        }
        if (appActive == 0) {
            messageWait();
            continue;
        }
        countingalloc::counting = true;
        renderFrame();
        countingalloc::counting = false;
        maxEntry = timelineIndex > maxEntry ? timelineIndex : maxEntry;
    }
    shutDown();
    EXPECT_EQ(countingalloc::count, 0) << "allocations while frames were rendered";
    EXPECT_EQ(quitRequested, 1) << "the song's wrap ends the show (exit " << exitCode << ")";
    EXPECT_EQ(maxEntry, kTimelineLength - 1);
    EXPECT_GT(offlineCounters.framesShown, 10000);
}

}  // namespace
