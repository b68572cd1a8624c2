// The frame the loop renders: side borders, corner marks, the copy to the screen, the order of the
// steps, and the reactions to the surface results.
#include <algorithm>

#include "assets/assets.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr int kW = kPictureWidth;

void fillWorkBuffer(uint8_t value) { std::fill(workBuffer, workBuffer + kWorkBufferBytes, value); }

class Presentation : public ::testing::Test {
protected:
    void SetUp() override { startDisplayAndEffects(); }
};

TEST_F(Presentation, SideBordersClearTwentyBytesPerRow)
{
    fillWorkBuffer(42);
    clearSideBorders();
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool border = x >= 630 || (x < 10 && y > 0);
            ASSERT_EQ(workBuffer[y * kW + x], border ? 0 : 42) << "x " << x << ", y " << y;
        }
    }
    // The last run reaches 10 bytes into the spare room; the rest of it stays as it was.
    for (int i = kPictureBytes; i < kPictureBytes + 10; ++i)
        EXPECT_EQ(workBuffer[i], 0) << "byte " << i;
    for (int i = kPictureBytes + 10; i < kWorkBufferBytes; ++i)
        ASSERT_EQ(workBuffer[i], 42) << "byte " << i;
}

// Every mark pixel becomes min(63, pixel + mark), without wrap-around for a pixel above 63.
TEST_F(Presentation, CornerMarksAddWithSaturation)
{
    struct Mark {
        const uint8_t* data;
        int top, height;
    };
    const Mark marks[] = {{rawCornerLabel, 8, 28}, {rawCornerLogo, 340, 53}};
    for (const int base : {0, 30, 63, 255}) {
        fillWorkBuffer(static_cast<uint8_t>(base));
        addCornerMarks();
        for (const Mark& mark : marks) {
            for (int y = -1; y <= mark.height; ++y) {
                for (int x = -1; x <= kRawMarkWidth; ++x) {
                    const uint8_t got = workBuffer[(mark.top + y) * kW + 500 + x];
                    const bool inside = y >= 0 && y < mark.height && x >= 0 && x < kRawMarkWidth;
                    const int expected = inside ? std::min(63, base + mark.data[y * kRawMarkWidth + x]) : base;
                    ASSERT_EQ(got, expected)
                        << "base " << base << ", mark at row " << mark.top << ", x " << x << ", y " << y;
                }
            }
        }
    }
    // Over a black picture the marks show their own values, so they are not blank.
    fillWorkBuffer(0);
    addCornerMarks();
    EXPECT_GT(*std::max_element(workBuffer + 8 * kW, workBuffer + 36 * kW), 0);
    EXPECT_GT(*std::max_element(workBuffer + 340 * kW, workBuffer + 393 * kW), 0);
}

// Rows 1..397 land on screen rows 41..437 at the surface's pitch; nothing else of the screen is written.
TEST_F(Presentation, CopyPlacesRowsAtThePitch)
{
    for (const int32_t pitch : {640, 704}) {
        std::vector<uint8_t> screen(static_cast<size_t>(pitch) * kDisplayHeight, 0xEE);
        for (int i = 0; i < kWorkBufferBytes; ++i)
            workBuffer[i] = static_cast<uint8_t>((i / kW * 7 + i % kW) % 61 + 1);
        screenPixels = screen.data();
        screenPitch = pitch;
        copyPictureToScreen();
        for (int y = 0; y < kDisplayHeight; ++y) {
            for (int x = 0; x < pitch; ++x) {
                const bool copied = y >= 41 && y <= 437 && x < kW;
                const uint8_t expected = copied ? workBuffer[(y - 40) * kW + x] : 0xEE;
                ASSERT_EQ(screen[static_cast<size_t>(y) * pitch + x], expected)
                    << "pitch " << pitch << ", x " << x << ", y " << y;
            }
        }
    }
}

// A lost output that cannot be restored at once fails the next lock: that frame ends before the
// sequencer (the clock and the song are not read), the lock's restore lets the one after through.
TEST_F(Presentation, FailedLockSkipsTheFrame)
{
    offlineSettings.presentFault = OfflineFault{0, 1, DisplayResult::surfaceLost};
    offlineSettings.restoreFault = OfflineFault{0, 1, DisplayResult::failed};
    renderFrame();  // drawn, not shown: the flip finds the output lost and its restore fails
    EXPECT_EQ(offlineCounters.framesShown, 0);
    EXPECT_EQ(offlineCounters.clockReads, 1);
    EXPECT_TRUE(offlineOutputLost());
    requestPalette(kPaletteGreenGreyPending);
    renderFrame();  // skipped at the lock
    EXPECT_EQ(offlineCounters.clockReads, 1);
    EXPECT_EQ(offlineCounters.statusReads, 1);
    EXPECT_EQ(offlineCounters.presents, 1);
    EXPECT_EQ(paletteState, kPaletteGreenGreyShown);  // the palette step before the lock still ran
    EXPECT_EQ(offlineCounters.restores, 2);
    EXPECT_FALSE(offlineOutputLost());
    renderFrame();
    EXPECT_EQ(offlineCounters.clockReads, 2);
    EXPECT_EQ(offlineCounters.framesShown, 1);
}

TEST_F(Presentation, FlipResults)
{
    struct Case {
        const char* name;
        OfflineFault presentFault;
        int64_t presents, restores, shown;  // after one frame
    };
    const Case cases[] = {
        {"ok", {}, 1, 0, 1},
        {"still drawing 3 times", {0, 3, DisplayResult::stillDrawing}, 4, 0, 1},
        {"surface lost", {0, 1, DisplayResult::surfaceLost}, 1, 1, 0},
        {"failed", {0, 1, DisplayResult::failed}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        startDisplayAndEffects();
        offlineSettings.presentFault = c.presentFault;
        renderFrame();
        EXPECT_EQ(offlineCounters.presents, c.presents) << c.name;
        EXPECT_EQ(offlineCounters.restores, c.restores) << c.name;
        EXPECT_EQ(offlineCounters.framesShown, c.shown) << c.name;
        EXPECT_EQ(offlineFrame, 1) << c.name;  // the frame has passed, shown or not
        EXPECT_FALSE(chainLost) << c.name;
        renderFrame();  // the next frame is shown in every case
        EXPECT_EQ(offlineCounters.framesShown, c.shown + 1) << c.name;
    }
}

// What the overlay probe found: the copy already on the surface, the surface still locked.
std::vector<std::string> overlayFindings;

// An overlay that checks the frame so far and marks the screen outside the copied rows.
void probeOverlay()
{
    std::string finding;
    for (int y = 1; y <= 397; ++y)
        if (!std::equal(workBuffer + y * kW, workBuffer + (y + 1) * kW, screenPixels + (y + 40) * screenPitch))
            finding += " row " + std::to_string(y) + " not copied yet;";
    if (!surfaceLocked)
        finding += " already unlocked;";
    overlayFindings.push_back(finding);
    screenPixels[5 * screenPitch + 5] = 201;
    screenPixels[470 * screenPitch + 600] = 202;
}

// The steps of a frame in order: palette, lock, song status, clock, (scene and draw), borders and
// marks, copy, overlay, unlock, flip. Seen from inside the sequencer (the song script is called by
// the status read), from the overlay, and at the flip.
TEST_F(Presentation, StepsRunInOrder)
{
    overlayFindings.clear();
    struct AtStatus {
        int64_t presents, clockReads;
        uint8_t paletteState;
        bool screenIsBack;
    };
    std::vector<AtStatus> atStatus;
    std::vector<std::string> flipFindings;
    OfflineSettings settings;
    const std::string module = writeFixtureModule("order.xm");
    settings.moduleFile = module.c_str();
    settings.songScript = [&](int64_t, PlayStatus* status) {
        atStatus.push_back(AtStatus{offlineCounters.presents, offlineCounters.clockReads, paletteState,
                                    surfaceLocked && screenPixels == backSurface && screenPitch == kSurfacePitch});
        *status = PlayStatus{0, 0, 0};
        // The opening entry's scene leaves the overlay slot as it finds it.
        overlayRoutine = probeOverlay;
    };
    settings.onFlip = [&](int64_t, const uint8_t* pixels, int32_t pitch, const HardwareColour*) {
        std::string finding;
        if (surfaceLocked)
            finding += " not unlocked;";
        if (pixels[5 * pitch + 5] != 201 || pixels[470 * pitch + 600] != 202)
            finding += " overlay marks missing;";
        for (int y = 1; y <= 397; ++y)
            if (!std::equal(workBuffer + y * kW, workBuffer + (y + 1) * kW, pixels + (y + 40) * pitch))
                finding += " row " + std::to_string(y) + " not as copied;";
        for (int y = 1; y < kPictureHeight; ++y)
            for (int x = 0; x < 10; ++x)
                if (workBuffer[y * kW + x] != 0 || workBuffer[y * kW + 630 + x] != 0)
                    finding += " border of row " + std::to_string(y) + " set;";
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < kRawMarkWidth; ++x)
                if (workBuffer[(8 + y) * kW + 500 + x] < rawCornerLabel[y * kRawMarkWidth + x])
                    finding += " label below its mark;";
        flipFindings.push_back(finding);
    };
    startDisplayAndEffects(settings);
    startMusic();
    ASSERT_NE(playHandle, 0u);
    renderFrame();
    requestPalette(2);
    renderFrame();
    renderFrame();

    ASSERT_EQ(atStatus.size(), 3u);
    const uint8_t paletteBefore[] = {1, 3, 3};  // applied by the palette step of frames 0 and 1
    for (int64_t frame = 0; frame < 3; ++frame) {
        const AtStatus& s = atStatus[frame];
        EXPECT_EQ(s.presents, frame) << "frame " << frame;
        EXPECT_EQ(s.clockReads, frame) << "frame " << frame;
        EXPECT_EQ(s.paletteState, paletteBefore[frame]) << "frame " << frame;
        EXPECT_TRUE(s.screenIsBack) << "frame " << frame;
    }
    ASSERT_EQ(flipFindings.size(), 3u);
    ASSERT_EQ(overlayFindings.size(), 3u);
    for (size_t frame = 0; frame < flipFindings.size(); ++frame) {
        EXPECT_EQ(overlayFindings[frame], "") << "frame " << frame;
        EXPECT_EQ(flipFindings[frame], "") << "frame " << frame;
    }
}

}  // namespace
