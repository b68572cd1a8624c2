// Scale tables and whole-picture fades: exact entries, every byte through its table, decay, fade level, spare rows.
#include "effects_fixture.h"

namespace {

using FadeTest = EffectsTest;

// Multiplying before dividing leaves a single truncation, done in whole numbers: entry 63 of
// scaleTable60 is 189 / 5 = 37.
TEST_F(FadeTest, ScaleTablesHoldTheExactIntegerFormulas)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(scaleTable75[i], 3 * i / 4) << i;
        EXPECT_EQ(scaleTable60[i], 3 * i / 5) << i;
        EXPECT_EQ(scaleTable90[i], 9 * i / 10) << i;
    }
    // Entries that a floating-point product would truncate one too low, and the ends.
    EXPECT_EQ(scaleTable60[5], 3);
    EXPECT_EQ(scaleTable90[10], 9);
    EXPECT_EQ(scaleTable75[63], 47);
    EXPECT_EQ(scaleTable60[63], 37);
    EXPECT_EQ(scaleTable90[63], 56);
    // The largest byte, with the fractions dropped: 765 / 4 = 191, 765 / 5 = 153 and 2295 / 10 =
    // 229.
    EXPECT_EQ(scaleTable75[255], 191);
    EXPECT_EQ(scaleTable60[255], 153);
    EXPECT_EQ(scaleTable90[255], 229);
}

// Every byte value 0..255 at many places, then each fade: byte i must become
// table[old byte i] (or the subtraction), and the spare rows stay as they were.
TEST_F(FadeTest, FadesTakeEveryByteValueThroughTheirFormula)
{
    // run also serves as the key that picks the expected formula below; name only labels failures.
    struct Fade {
        const char* name;
        void (*run)();
        int8_t level;  // fadeLevel for subtractFadeLevel
    };
    const Fade fades[] = {
        {"scaleWork75", scaleWork75, 0},
        {"scaleWork60", scaleWork60, 0},
        {"subtractFadeLevel 0", subtractFadeLevel, 0},
        {"subtractFadeLevel 10", subtractFadeLevel, 10},
        {"subtractFadeLevel 63", subtractFadeLevel, 63},
        {"subtractFadeLevel -4 (never set; subtracts nothing)", subtractFadeLevel, -4},
    };
    std::vector<uint8_t> before(kWorkBufferBytes);
    // Since 7 is odd, each run of 256 bytes holds every value once; i / 256 shifts the order from
    // one run to the next.
    for (int i = 0; i < kPictureBytes; ++i)
        before[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // 0x5A is 90, which the tables would turn into 67 or 54, so a fade that ran on into the spare
    // rows would show.
    std::memset(before.data() + kPictureBytes, 0x5A, kWorkBufferBytes - kPictureBytes);
    for (const Fade& fade : fades) {
        SCOPED_TRACE(fade.name);
        // The fades work in place, so the first lambda puts the input back.
        forEveryLoopBuild([&] { std::memcpy(workBuffer, before.data(), kWorkBufferBytes); },
                          [&] {
                              fadeLevel = fade.level;
                              fade.run();
                              // A negative level counts as 0: with -4 taken as it is, a byte of 10
                              // would be expected to become 14.
                              const int level = fade.level < 0 ? 0 : fade.level;
                              for (int i = 0; i < kWorkBufferBytes; ++i) {
                                  const uint8_t v = before[i];
                                  int expected = v;
                                  if (i < kPictureBytes) {
                                      if (fade.run == scaleWork75)
                                          expected = scaleTable75[v];
                                      else if (fade.run == scaleWork60)
                                          expected = scaleTable60[v];
                                      else
                                          expected = v > level ? v - level : 0;
                                  }
                                  // Reports the first wrong byte only; the return leaves just this
                                  // lambda.
                                  if (workBuffer[i] != expected) {
                                      ADD_FAILURE() << "byte " << i << " was " << int(v) << ", is "
                                                    << int(workBuffer[i]) << ", expected " << expected;
                                      return;
                                  }
                              }
                          });
    }
}

// Truncation is what lets the decay finish: 5 gives 15 / 4 = 3, then 2, 1 and 0. Rounding to
// nearest would hold a 1 at 1.
TEST_F(FadeTest, RepeatedDecayTakesSixtyThreeToZeroInTwelvePasses)
{
    const int expected[] = {47, 35, 26, 19, 14, 10, 7, 5, 3, 2, 1, 0};
    std::memset(workBuffer, 63, kPictureBytes);
    for (int pass = 0; pass < 12; ++pass) {
        scaleWork75();
        // Checked after every pass, since a wrong step in the middle could still end at 0.
        for (int i = 0; i < kPictureBytes; ++i)
            if (workBuffer[i] != expected[pass])
                FAIL() << "pass " << pass + 1 << ", byte " << i << ": " << int(workBuffer[i]);
    }
}

}  // namespace
