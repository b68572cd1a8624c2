// The loop builds: which run, what selecting one does, and the start state's build.
#include "effects_fixture.h"

namespace {

using LoopBuildTest = EffectsTest;

TEST_F(LoopBuildTest, SelectingABuildPointsTheSlotsAtItsOwnCompilations)
{
    EXPECT_TRUE(loopBuildRuns(LoopBuild::plain));
    EXPECT_TRUE(loopBuildRuns(fastestLoopBuild()));
    EXPECT_EQ(loopBuild, fastestLoopBuild()) << "the fixture starts where the start-up does";
    // Each build that runs has slots of its own, so that the tests over every build run
    // different code; plain and v2 share only the loops whose instruction set gains nothing.
    selectLoopBuild(LoopBuild::plain);
    const BoxBlurPass plainBlur = boxBlurLoop;
    const ZoomPass plainZoom = zoomLoop;
    const RenderPass plainRender = renderFogLoop;
    for (LoopBuild build : {LoopBuild::v2, LoopBuild::wide}) {
        SCOPED_TRACE(loopBuildName(build));
        if (!loopBuildRuns(build)) {
            EXPECT_EXIT(selectLoopBuild(build), ::testing::ExitedWithCode(1),
                        std::string("the ") + loopBuildName(build) + " loop build does not run on this processor");
            continue;
        }
        selectLoopBuild(build);
        EXPECT_EQ(loopBuild, build);
        EXPECT_NE(boxBlurLoop, plainBlur);
        EXPECT_NE(zoomLoop, plainZoom);
        EXPECT_NE(renderFogLoop, plainRender);
    }
    // The start state is the plain build, which every processor runs.
    resetEffectsState();
    EXPECT_EQ(loopBuild, LoopBuild::plain);
    EXPECT_EQ(boxBlurLoop, plainBlur);
}

}  // namespace
