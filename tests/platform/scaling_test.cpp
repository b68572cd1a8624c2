// Where the picture goes on outputs of every common size, for each scaling, from the shared table of cases.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/common/scaling.h"

namespace {

// Each line of the table holds a scaling name, the output's width and height, then the expected
// scale, x, y, width, height and filtered flag. A malformed line or unknown name ends the test,
// while a wrong rectangle is reported and the remaining lines still run.
TEST(Scaling, OutputSizesGiveTheirRectangles)
{
    std::ifstream file(QUELL_SOURCE_DIR "/tests/platform/scaling_cases.txt");
    ASSERT_TRUE(file.good());
    int cases = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int32_t width = 0, height = 0;
        ScaledPicture expected{};
        int filtered = 0;
        fields >> name >> width >> height >> expected.scale >> expected.x >> expected.y >> expected.width >>
            expected.height >> filtered;
        // Catches missing or non-numeric fields; extra text after the last field goes unnoticed.
        ASSERT_FALSE(fields.fail()) << line;
        Scaling scaling{};
        ASSERT_TRUE(scalingFromName(name.c_str(), &scaling)) << line;
        const ScaledPicture got = scalePicture(scaling, width, height);
        SCOPED_TRACE(line);
        EXPECT_EQ(got.scale, expected.scale);
        EXPECT_EQ(got.x, expected.x);
        EXPECT_EQ(got.y, expected.y);
        EXPECT_EQ(got.width, expected.width);
        EXPECT_EQ(got.height, expected.height);
        EXPECT_EQ(got.filtered, filtered != 0);
        ++cases;
    }
    // Without a minimum, an emptied or cut-off table would pass with nothing checked.
    EXPECT_GE(cases, 18);
}

TEST(Scaling, NamesAreExact)
{
    // Starts at a value other than the expected one, so the check after the call proves that it
    // was written.
    Scaling scaling = Scaling::nearest;
    EXPECT_TRUE(scalingFromName("sharp", &scaling));
    EXPECT_EQ(scaling, Scaling::sharp);
    for (const char* bad : {"", "Sharp", "integer ", "linear"})
        EXPECT_FALSE(scalingFromName(bad, &scaling)) << bad;
    EXPECT_EQ(scaling, Scaling::sharp) << "a refused name leaves the scaling alone";
}

}  // namespace
