// The timeline's name column: every entry names its scene function, one name per function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "timeline/timeline.h"

namespace {

TEST(TimelineNames, EveryEntryNamesItsSceneAndEachSceneHasOneName)
{
    for (int i = 0; i < kTimelineLength; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const TimelineEntry& entry = kTimeline[i];
        ASSERT_NE(entry.name, nullptr);
        EXPECT_EQ(std::strncmp(entry.name, "scene", 5), 0) << entry.name;
        EXPECT_GT(std::strlen(entry.name), 5u) << entry.name;
        // Entries sharing a scene function share its name; different functions have different names.
        for (int j = 0; j < i; ++j) {
            const bool sameScene = kTimeline[j].scene == entry.scene;
            const bool sameName = std::strcmp(kTimeline[j].name, entry.name) == 0;
            EXPECT_EQ(sameScene, sameName)
                << "entries " << j << " and " << i << ": " << kTimeline[j].name << ", " << entry.name;
        }
    }
}

}  // namespace
