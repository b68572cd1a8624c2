// Shared set-up of the shell tests: a fresh offline run, the show at its start state, fixture files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "engine3d/engine3d.h"
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "tests/support/test_module.h"
#include "timeline/timeline.h"

// A new offline run with the given settings and the show at its start state.
inline void startRun(const OfflineSettings& settings = {})
{
    offlineReset(settings);
    resetShowState();
}

// The display and the effects up, as demoMain has them before the music start; no module plays.
inline void startDisplayAndEffects(const OfflineSettings& settings = {})
{
    startRun(settings);
    ASSERT_EQ(initWindowAndDisplay(), 1);
    initEffectsAndEngine();
}

// The fixture files this process made; removed when it ends.
struct FixtureFiles {
    std::vector<std::string> paths;
    ~FixtureFiles()
    {
        for (const std::string& path : paths)
            std::remove(path.c_str());
    }
};
inline FixtureFiles fixtureFiles;

// A file name of this test process in the temporary folder (ctest runs tests side by side).
inline std::string fixturePath(const std::string& name)
{
    const std::string path = ::testing::TempDir() + "quell_shell_" + std::to_string(getpid()) + "_" + name;
    fixtureFiles.paths.push_back(path);
    return path;
}

// Writes a small valid module of `orders` order positions of 16 rows each and returns its path.
inline std::string writeFixtureModule(const std::string& name, int orders = 4)
{
    const std::string path = fixturePath(name);
    EXPECT_TRUE(testmodule::writeFile(path, testmodule::buildXm(testmodule::distinctRowsSong(orders))));
    return path;
}

// The collected message boxes as (text, caption) pairs.
inline std::vector<std::pair<std::string, std::string>> collectedBoxes()
{
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const OfflineMessageBox& box : offlineMessageBoxes)
        boxes.emplace_back(box.text, box.caption);
    return boxes;
}
