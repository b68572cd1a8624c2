// The three ramp palettes and the palette state machine that shows a scene's request at the next frame.
#include <array>

#include "assets/assets.h"
#include "tests/shell/shell_fixture.h"

namespace {

struct EntryCase {
    const PaletteFile* ramp;  // palRampA, palRampB or palRampC
    const char* name;         // for the failure message
    int entry;                // hardware entry
    HardwareColour expected;  // its colour
};

bool sameColour(const HardwareColour& a, const HardwareColour& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.flags == b.flags;
}

TEST(RampPalette, EntriesOfTheThreePalettes)
{
    const HardwareColour black{0, 0, 0, 0};
    const HardwareColour white{252, 252, 252, 0};
    const PaletteEntry firstSprite = palShared.entries[0];
    const HardwareColour sprite0{static_cast<uint8_t>(firstSprite.red * 4), static_cast<uint8_t>(firstSprite.green * 4),
                                 static_cast<uint8_t>(firstSprite.blue * 4), 0};
    const EntryCase cases[] = {
        {&palRampA, "A", 0, black},
        {&palRampB, "B", 0, black},
        {&palRampC, "C", 0, black},
        {&palRampA, "A", 63, white},
        {&palRampB, "B", 63, white},
        {&palRampC, "C", 63, white},
        {&palRampA, "A", 40, {160, 196, 144, 0}},
        {&palRampB, "B", 40, {132, 164, 180, 0}},
        {&palRampC, "C", 40, {212, 164, 168, 0}},
        {&palRampB, "B", 8, {32, 44, 56, 0}},
        {&palRampA, "A", 56, {212, 232, 212, 0}},
        {&palRampC, "C", 32, {168, 124, 148, 0}},
        // The sprite colours: palShared entry 0 at 64, the white entry 191 at 255, in every palette.
        {&palRampA, "A", 64, sprite0},
        {&palRampB, "B", 64, sprite0},
        {&palRampC, "C", 64, sprite0},
        {&palRampA, "A", 255, white},
        {&palRampB, "B", 255, white},
        {&palRampC, "C", 255, white},
    };
    for (const EntryCase& c : cases) {
        HardwareColour entries[256];
        buildRampPalette(*c.ramp, entries);
        const HardwareColour got = entries[c.entry];
        EXPECT_TRUE(sameColour(got, c.expected))
            << "palette " << c.name << " entry " << c.entry << ": (" << int(got.red) << ", " << int(got.green) << ", "
            << int(got.blue) << ", " << int(got.flags) << ")";
    }
}

TEST(RampPalette, SpriteHalfIsSharedByAllThree)
{
    HardwareColour a[256], b[256], c[256];
    buildRampPalette(palRampA, a);
    buildRampPalette(palRampB, b);
    buildRampPalette(palRampC, c);
    for (int i = 64; i < 256; ++i) {
        const PaletteEntry& shared = palShared.entries[i - 64];
        const HardwareColour expected{static_cast<uint8_t>(shared.red * 4), static_cast<uint8_t>(shared.green * 4),
                                      static_cast<uint8_t>(shared.blue * 4), 0};
        EXPECT_TRUE(sameColour(a[i], expected) && sameColour(b[i], expected) && sameColour(c[i], expected))
            << "entry " << i;
    }
}

TEST(RampPalette, RequestOnlyRaisesTheState)
{
    struct Case {
        uint8_t state, request, expected;
    };
    const Case cases[] = {{0, 2, 2}, {1, 2, 2}, {2, 2, 2}, {3, 2, 3}, {3, 4, 4}, {5, 2, 5}, {5, 4, 5}, {4, 0, 4}};
    for (const Case& c : cases) {
        paletteState = c.state;
        requestPalette(c.request);
        EXPECT_EQ(paletteState, c.expected) << "state " << int(c.state) << ", request " << int(c.request);
    }
}

// Each state of the palette step: which ramp is in force afterwards and the new state.
TEST(RampPalette, PendingStateIsAppliedOnceAndLeftOdd)
{
    struct Case {
        uint8_t state;
        const PaletteFile* inForce;  // the ramp in force after the step
        uint8_t next;
    };
    // The state before is reached from the blue-grey palette, except where it asks for another.
    const Case cases[] = {{0, &palRampB, 1}, {1, &palRampB, 1}, {2, &palRampA, 3},
                          {3, &palRampB, 3}, {4, &palRampC, 5}, {5, &palRampB, 5}};
    for (const Case& c : cases) {
        startDisplayAndEffects();
        paletteState = c.state;
        applyPendingPalette();
        applyPendingPalette();  // a second step in the same state changes nothing more
        EXPECT_EQ(paletteState, c.next) << "state " << int(c.state);
        HardwareColour expected[256];
        buildRampPalette(*c.inForce, expected);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(sameColour(currentPalette[i], expected[i])) << "state " << int(c.state) << " entry " << i;
    }
}

// A request made between two frames (as a scene makes it during one) is shown by the next frame's
// flip and by every later one.
TEST(RampPalette, RequestShowsFromTheNextFrameOn)
{
    std::vector<std::array<HardwareColour, 256>> shown;
    OfflineSettings settings;
    settings.onFlip = [&](int64_t, const uint8_t*, int32_t, const HardwareColour* palette) {
        std::array<HardwareColour, 256> copy;
        std::copy(palette, palette + 256, copy.begin());
        shown.push_back(copy);
    };
    startDisplayAndEffects(settings);
    HardwareColour expectedB[256], expectedA[256];
    buildRampPalette(palRampB, expectedB);
    buildRampPalette(palRampA, expectedA);
    renderFrame();
    renderFrame();
    requestPalette(2);
    renderFrame();
    requestPalette(2);
    renderFrame();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(paletteState, 3);
    const HardwareColour* expected[] = {expectedB, expectedB, expectedA, expectedA};
    for (size_t frame = 0; frame < shown.size(); ++frame)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(sameColour(shown[frame][i], expected[frame][i])) << "frame " << frame << " entry " << i;
}

}  // namespace
