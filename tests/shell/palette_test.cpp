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
        fillRampPaletteEntries(*c.ramp, entries);
        const HardwareColour got = entries[c.entry];
        EXPECT_TRUE(sameColour(got, c.expected))
            << "palette " << c.name << " entry " << c.entry << ": (" << int(got.red) << ", " << int(got.green) << ", "
            << int(got.blue) << ", " << int(got.flags) << ")";
    }
}

TEST(RampPalette, SpriteHalfIsSharedByAllThree)
{
    HardwareColour a[256], b[256], c[256];
    fillRampPaletteEntries(palRampA, a);
    fillRampPaletteEntries(palRampB, b);
    fillRampPaletteEntries(palRampC, c);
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

// Each state of the palette step: which ramp is shown afterwards (null: none applied) and the new state.
TEST(RampPalette, PendingStateIsAppliedOnceAndLeftOdd)
{
    struct Case {
        uint8_t state;
        const PaletteFile* applied;
        uint8_t next;
    };
    const Case cases[] = {{0, &palRampB, 1}, {1, nullptr, 1},   {2, &palRampA, 3},
                          {3, nullptr, 3},   {4, &palRampC, 5}, {5, nullptr, 5}};
    for (const Case& c : cases) {
        startDisplayAndEffects();
        const int64_t created = offlineCounters.palettesCreated;
        paletteState = c.state;
        applyPendingPalette();
        applyPendingPalette();  // a second step in the same state changes nothing more
        EXPECT_EQ(paletteState, c.next) << "state " << int(c.state);
        EXPECT_EQ(offlineCounters.palettesCreated - created, c.applied != nullptr ? 1 : 0) << "state " << int(c.state);
        // One palette object is alive at a time: the replaced one is released.
        EXPECT_EQ(offlinePalettesAlive(), 1) << "state " << int(c.state);
        releaseDisplay();
    }
}

// A request made between two frames (as a scene makes it during one) is shown by the next frame's
// flip, is created exactly once, and later requests of the same value change nothing.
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
    fillRampPaletteEntries(palRampB, expectedB);
    fillRampPaletteEntries(palRampA, expectedA);
    // The blue-grey palette comes twice at the start: at set-up and again on the first frame.
    EXPECT_EQ(offlineCounters.palettesCreated, 1);
    renderFrame();
    EXPECT_EQ(offlineCounters.palettesCreated, 2);
    renderFrame();
    requestPalette(2);
    renderFrame();
    requestPalette(2);
    renderFrame();
    requestPalette(2);
    renderFrame();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(offlineCounters.palettesCreated, 3);
    EXPECT_EQ(offlineCounters.palettesAttached, 3);
    EXPECT_EQ(paletteState, 3);
    const HardwareColour* expected[] = {expectedB, expectedB, expectedA, expectedA, expectedA};
    for (size_t frame = 0; frame < shown.size(); ++frame)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(sameColour(shown[frame][i], expected[frame][i])) << "frame " << frame << " entry " << i;
}

// Creation or attachment failing is not reported; the display keeps the palette it has.
TEST(RampPalette, FailedCreationKeepsThePaletteShown)
{
    startDisplayAndEffects();
    DisplayPalette* before = currentPalette;
    ASSERT_NE(before, nullptr);
    offlineSettings.failPaletteCreate = true;
    paletteState = 2;
    applyPendingPalette();
    EXPECT_EQ(paletteState, 3);
    EXPECT_EQ(currentPalette, before);
    EXPECT_TRUE(offlineMessageBoxes.empty());
}

}  // namespace
