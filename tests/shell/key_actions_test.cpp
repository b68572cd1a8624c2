// What the key table's actions do to a running show: ignored keys and the full-screen switch leave it playing.
#include "tests/shell/shell_fixture.h"

namespace {

// Keys the table ignores or that switch full screen: the pass that reads one draws nothing, the
// window and the display stay, and the next pass draws the next frame; a key that ends ends it.
TEST(KeyActions, OnlyEndingKeysEndTheShow)
{
    struct Case {
        const char* name;
        WindowMessage key;
        bool ends;
        int64_t toggles;  // windowToggleFullScreen calls it makes
    };
    const Case cases[] = {
        {"Alt alone", {WindowMessageKind::keyDown, kKeyAlt, kModAlt}, false, 0},
        {"volume up", {WindowMessageKind::keyDown, kKeyVolumeUp, 0}, false, 0},
        {"Alt+Tab", {WindowMessageKind::keyDown, kKeyTab, kModAlt}, false, 0},
        {"Alt+Enter", {WindowMessageKind::keyDown, kKeyReturn, kModAlt}, false, 1},
        {"F11", {WindowMessageKind::keyDown, kKeyF11, 0}, false, 1},
        {"Enter", {WindowMessageKind::keyDown, kKeyReturn, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDisplayAndEffects();
        int exitCode = -1;
        ASSERT_TRUE(mainLoopPass(&exitCode));  // the activation
        ASSERT_TRUE(mainLoopPass(&exitCode));  // a frame
        messagePost(c.key);
        EXPECT_EQ(mainLoopPass(&exitCode), !c.ends);
        EXPECT_EQ(offlineCounters.fullScreenToggles, c.toggles);
        EXPECT_EQ(offlineWindowOpen(), !c.ends);
        EXPECT_EQ(offlineDisplayOpen(), !c.ends);
        if (!c.ends) {
            EXPECT_TRUE(mainLoopPass(&exitCode));
            EXPECT_EQ(offlineCounters.framesShown, 2) << "the show goes on after the key";
        }
    }
}

}  // namespace
