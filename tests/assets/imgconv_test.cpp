// The converter's rules on small fixtures: what it refuses and what its messages name; the stored forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "convert.h"

namespace {

// Feeds the asset converter small pictures, palette texts and PNG files and compares the messages
// or bytes it gives back. The fixtures build on each other: testShared makes a valid shared
// palette, grey and sprite make plain pictures, fitting picks one to suit a catalogue entry, and
// set changes one pixel. The refusal tests start from accepted input, break one thing and demand
// exactly one message. The PNG tests write into a scratch folder that belongs to the process and
// goes away at exit. In testShared the fixed entries must be written after the loop, which fills
// their places with other values; the entries past the sprite colours stay zero.
SharedPalette testShared()
{
    SharedPalette p{};
    for (int i = 0; i < kSpriteColours; ++i)
        p[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7) % 64), static_cast<uint8_t>((i / 3) % 64)};
    for (int k = 0; k < 3; ++k)
        p[kSharedFixedFirst + k] = {kSharedFixed[k][0], kSharedFixed[k][1], kSharedFixed[k][2]};
    return p;
}

// Rows are stored without padding, so the pixel vector holds exactly w * h bytes. The palette
// stays empty, and the cast makes the product a size_t calculation.
PngPicture grey(int w, int h, uint8_t fill = 0)
{
    PngPicture p;
    p.width = w;
    p.height = h;
    p.kind = PngKind::Grey;
    p.description = "8-bit grey";
    p.pixels.assign(static_cast<size_t>(w) * h, fill);
    return p;
}

// Starts from a grey picture and turns it into a paletted one. The palette ends after
// kSpriteColours entries, and each 6-bit component of testShared goes through spriteComponent, so
// the colours agree with the shared palette that check hands to the converter.
PngPicture sprite(int w, int h, uint8_t fill = 0)
{
    PngPicture p = grey(w, h, fill);
    p.kind = PngKind::Indexed;
    p.description = "8-bit paletted";
    SharedPalette s = testShared();
    for (int i = 0; i < kSpriteColours; ++i)
        p.palette.push_back({spriteComponent(s[i][0]), spriteComponent(s[i][1]), spriteComponent(s[i][2])});
    return p;
}

// Gives a picture that checkPicture accepts for this entry, with a single value throughout. Text
// pictures are filled with 32, their transparent value; 0 is allowed in the other classes,
// including the sprites.
PngPicture fitting(const AssetEntry& entry)
{
    uint8_t fill = entry.rule == ValueRule::Text ? 32 : 0;
    return entry.rule == ValueRule::Sprite ? sprite(entry.width, entry.height, fill)
                                           : grey(entry.width, entry.height, fill);
}

// Returns the picture it was given, so a lambda can change a pixel and return the result in one
// expression. x and y must lie inside the picture, because the index is used as it is.
PngPicture& set(PngPicture& p, int x, int y, uint8_t v)
{
    p.pixels[static_cast<size_t>(y) * p.width + x] = v;
    return p;
}

// Uses EXPECT because ASSERT returns without a value and can't stand in a function that returns
// one. An unknown asset therefore records a failure and gives an empty list. The made-up path is
// what the messages are expected to name.
std::vector<std::string> check(const char* asset, const PngPicture& picture)
{
    const AssetEntry* entry = findAsset(asset);
    EXPECT_NE(entry, nullptr) << asset;
    std::vector<std::string> errors;
    if (entry)
        checkPicture(*entry, std::string("art/") + asset + ".png", picture, testShared(), errors);
    return errors;
}

// An empty list becomes an empty string, so comparing the result with "" both tests for no
// messages and prints them all on failure.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// The refusal test rests on this one: since an untouched fitting picture gives no message, a
// message there must come from the change made to it.
TEST(Converter, AcceptsAFittingPictureOfEveryAsset)
{
    for (const AssetEntry& entry : kCatalogue)
        EXPECT_EQ(joined(check(entry.name, fitting(entry))), "") << entry.name;
}

// spoil takes its picture by value and each case gets a new one, so no case can affect another.
struct Refusal {
    const char* what;
    const char* asset;
    std::function<PngPicture(PngPicture)> spoil;  // from a fitting picture of the asset
    std::vector<std::string> mentions;            // every message must name these
};

TEST(Converter, RefusesEachBrokenRuleAndNamesFilePixelAndRule)
{
    const Refusal cases[] = {
        {"logo above 31",
         "imgLogo",
         [](PngPicture p) { return set(p, 5, 7, 32); },
         {"art/imgLogo.png", "pixel (5, 7) is 32", "intensities 0..31"}},
        {"caption 7 above 7",
         "imgCaption07",
         [](PngPicture p) { return set(p, 0, 0, 8); },
         {"art/imgCaption07.png", "pixel (0, 0) is 8", "0..7"}},
        {"caption 7 lit below row 1",
         "imgCaption07",
         [](PngPicture p) { return set(p, 10, 2, 3); },
         {"pixel (10, 2) is 3", "black from row 2"}},
        {"backdrop D at 15",
         "imgBackdropD",
         [](PngPicture p) { return set(p, 639, 199, 15); },
         {"pixel (639, 199) is 15", "0..14"}},
        {"caption at 16",
         "imgCaption03",
         [](PngPicture p) { return set(p, 1, 2, 16); },
         {"pixel (1, 2) is 16", "0..15"}},
        {"corner mark at 12",
         "rawCornerLogo",
         [](PngPicture p) { return set(p, 119, 52, 12); },
         {"pixel (119, 52) is 12", "0..11"}},
        {"text image with a grey",
         "imgTextPanel2",
         [](PngPicture p) { return set(p, 282, 0, 31); },
         {"pixel (282, 0) is 31", "only 0 (shadow), 32 (transparent) and 63 (ink)"}},
        {"blocks with a middle level",
         "texBlocks",
         [](PngPicture p) { return set(p, 255, 255, 7); },
         {"pixel (255, 255) is 7", "only 0 and 15"}},
        {"mottled at 16", "texMottled", [](PngPicture p) { return set(p, 0, 0, 16); }, {"pixel (0, 0) is 16"}},
        {"sprite with the key",
         "imgSprite2",
         [](PngPicture p) { return set(p, 3, 4, 255); },
         {"art/imgSprite2.png", "pixel (3, 4) is 255", "colours 0..191"}},
        {"sprite past its colours",
         "imgSprite1",
         [](PngPicture p) { return set(p, 0, 311, 192); },
         {"pixel (0, 311) is 192"}},
        {"several offenders",
         "imgLogo",
         [](PngPicture p) {
             set(p, 9, 1, 40);
             set(p, 10, 1, 41);
             // Row 2 comes after row 1 although this x is smaller, so the first offender in row
             // order is (9, 1) and the other two make up the count.
             return set(p, 0, 2, 255);
         },
         {"pixel (9, 1) is 40 (and 2 more pixels)"}},
        {"grey asset as paletted PNG",
         "imgCaption01",
         [](PngPicture p) {
             // Only the declared form changes; the pixels would still pass, so the single message
             // must be about the PNG's kind.
             p.kind = PngKind::Indexed;
             p.description = "8-bit paletted";
             return p;
         },
         {"8-bit paletted", "8-bit grey PNG"}},
        {"sprite as grey PNG",
         "imgSprite3",
         [](PngPicture p) {
             p.kind = PngKind::Grey;
             p.description = "8-bit grey";
             return p;
         },
         {"8-bit paletted PNG"}},
        {"16-bit file",
         "texMottled",
         [](PngPicture p) {
             p.kind = PngKind::Other;
             p.description = "16-bit grey";
             // Width and height stay while the pixels go, so the checker has to refuse the format
             // before it looks at a pixel.
             p.pixels.clear();
             return p;
         },
         {"16-bit grey", "8-bit grey PNG"}},
        {"wrong size",
         "imgCaption05",
         [](PngPicture) { return grey(641, 400); },
         {"641 x 400", "imgCaption05 is 640 x 400"}},
        {"sprite palette off palShared",
         "imgSprite1",
         [](PngPicture p) {
             // Flips a bit among the top six, which the comparison uses: the 6-bit green of entry
             // 17 turns from 55 into 39. A change in the lowest two bits would be accepted.
             p.palette[17][1] ^= 0x40;
             return p;
         },
         {"palette entry 17", "palShared entry 17"}},
        {"sprite palette too short",
         "imgSprite2",
         [](PngPicture p) {
             // The 100 entries left are still right and the pixels use only index 0, so the length
             // alone causes the refusal.
             p.palette.resize(100);
             return p;
         },
         {"100 entries", "192 colours"}},
    };
    for (const Refusal& c : cases) {
        const AssetEntry* entry = findAsset(c.asset);
        ASSERT_NE(entry, nullptr) << c.asset;
        std::vector<std::string> errors = check(c.asset, c.spoil(fitting(*entry)));
        // Exactly one message shows that one fault doesn't set off further complaints. It also has
        // to stop the test before errors[0] is read from an empty list.
        ASSERT_EQ(errors.size(), 1u) << c.what << ":\n" << joined(errors);
        for (const std::string& m : c.mentions)
            EXPECT_NE(errors[0].find(m), std::string::npos)
                << c.what << ": \"" << errors[0] << "\" lacks \"" << m << "\"";
    }
}

TEST(Converter, SpritePaletteNeedsOnlyTheTopSixBits)
{
    // Any 8-bit component whose top six bits match palShared is accepted (v << 2 plus 0..3).
    PngPicture p = sprite(160, 160);
    // Sets the low two bits of each component and keeps the upper six, so a 6-bit 61 becomes 247,
    // the highest byte that still stands for it.
    for (auto& e : p.palette)
        for (uint8_t& c : e)
            c = static_cast<uint8_t>((c & 0xFC) | 3);
    EXPECT_EQ(joined(check("imgSprite3", p)), "");
}

std::string paletteText(const std::function<void(std::vector<std::string>&)>& edit)
{
    SharedPalette s = testShared();
    std::vector<std::string> lines;
    for (int i = 0; i < kPaletteEntries; ++i)
        lines.push_back(std::to_string(s[i][0]) + " " + std::to_string(s[i][1]) + " " + std::to_string(s[i][2]));
    edit(lines);
    std::string text = "# test palette\n";
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

TEST(Converter, SharedPaletteFileRules)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        const char* mention;  // null: accepted
    };
    const Case cases[] = {
        {"as generated", [](std::vector<std::string>&) {}, nullptr},
        {"comments and blank lines",
         [](std::vector<std::string>& l) {
             // Neither the comment nor the blank line may use up an entry number. The comparison
             // with testShared below would show a shift of the later entries.
             l[3] += "  # a comment";
             l.insert(l.begin() + 5, "");
         },
         nullptr},
        {"189 changed", [](std::vector<std::string>& l) { l[189] = "1 2 3"; },
         "entry 189 is (1, 2, 3); palShared entry 189 must be (61, 32, 20)"},
        {"190 changed", [](std::vector<std::string>& l) { l[190] = "55 10 3"; }, "entry 190 is (55, 10, 3)"},
        {"191 not white", [](std::vector<std::string>& l) { l[191] = "63 63 62"; }, "entry 191"},
        {"tail not zero", [](std::vector<std::string>& l) { l[200] = "0 1 0"; },
         "entry 200 is (0, 1, 0); palShared entries 192..255 must be 0"},
        {"component too large", [](std::vector<std::string>& l) { l[4] = "64 0 0"; },
         "line 6: entry 4 is (64, 0, 0); components are 6-bit"},
        {"not three numbers", [](std::vector<std::string>& l) { l[1] = "12 13"; },
         "line 3: expected \"red green blue\""},
        {"trailing junk", [](std::vector<std::string>& l) { l[1] = "12 13 14 15"; }, "line 3: expected"},
        {"too few entries", [](std::vector<std::string>& l) { l.pop_back(); }, "255 entries, a palette file has 256"},
        {"too many entries", [](std::vector<std::string>& l) { l.push_back("0 0 0"); },
         "line 258: more than 256 entries"},
    };
    for (const Case& c : cases) {
        SharedPalette parsed;
        std::vector<std::string> errors;
        // The rules about content run only on a text that could be parsed, so a malformed line is
        // not followed by complaints about a half-filled palette.
        if (parseSharedPalette("art/palShared.txt", paletteText(c.edit), parsed, errors))
            checkSharedPalette("art/palShared.txt", parsed, errors);
        if (!c.mention) {
            EXPECT_EQ(joined(errors), "") << c.what;
            // Acceptance alone isn't enough: the parsed values must equal the palette the text was
            // made from.
            EXPECT_EQ(parsed, testShared()) << c.what;
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << c.what << ":\n" << joined(errors);
        EXPECT_NE(errors[0].find("art/palShared.txt: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.mention), std::string::npos) << c.what << ": " << errors[0];
    }
}

TEST(Converter, SharedPaletteTextReadsBack)
{
    SharedPalette s = testShared();
    SharedPalette back;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseSharedPalette("p", sharedPaletteText(s), back, errors)) << joined(errors);
    EXPECT_EQ(back, s);
    // The stored form has three bytes per entry in the order red, green, blue, so 256 entries take
    // 768 bytes and entry 189 starts at byte 567.
    std::vector<uint8_t> stored = storedPalette(s);
    ASSERT_EQ(stored.size(), 768u);
    EXPECT_EQ(stored[3 * 189 + 0], 61);
    EXPECT_EQ(stored[3 * 189 + 1], 32);
    EXPECT_EQ(stored[3 * 189 + 2], 20);
}

TEST(Converter, ImageRecordOfAnOddWidthPanelHasUnpaddedRows)
{
    const AssetEntry* entry = findAsset("imgTextPanel2");
    ASSERT_NE(entry, nullptr);
    // The fill of 32 differs from the marked pixels, so a mark that lands one byte off is noticed.
    PngPicture p = grey(283, 118, 32);
    set(p, 0, 1, 63);
    set(p, 282, 0, 0);
    set(p, 282, 117, 63);
    std::vector<uint8_t> r = storedForm(*entry, p);
    ASSERT_EQ(r.size(), 1028u + 283 * 118);
    // 283 is 256 + 27, so the low byte is 27 and the high byte 1. A width above 255 is needed to
    // show the byte order.
    EXPECT_EQ(r[0], 283 & 0xFF);
    EXPECT_EQ(r[1], 283 >> 8);
    EXPECT_EQ(r[2], 118);
    EXPECT_EQ(r[3], 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(r[4 + 4 * i] == i && r[5 + 4 * i] == i && r[6 + 4 * i] == i && r[7 + 4 * i] == 0) << i;
    // Row 1 starts right after the 283 bytes of row 0, at 1311; with rows padded to 284 it would
    // be at 1312.
    EXPECT_EQ(r[1028 + 283], 63);            // pixel (0, 1)
    EXPECT_EQ(r[1028 + 282], 0);             // pixel (282, 0)
    EXPECT_EQ(r[1028 + 283 * 118 - 1], 63);  // the last pixel
    EXPECT_EQ(r[1028 + 1], 32);
}

TEST(Converter, SpriteRecordTurnsItsPaletteToBlueGreenRed)
{
    const AssetEntry* entry = findAsset("imgSprite2");
    ASSERT_NE(entry, nullptr);
    PngPicture p = sprite(160, 160, 7);
    std::vector<uint8_t> r = storedForm(*entry, p);
    for (int i = 0; i < kSpriteColours; ++i) {
        // The PNG palette is red, green, blue and the record blue, green, red, so the components
        // at 0 and 2 change places and green stays.
        ASSERT_EQ(r[4 + 4 * i], p.palette[i][2]) << i;
        ASSERT_EQ(r[5 + 4 * i], p.palette[i][1]) << i;
        ASSERT_EQ(r[6 + 4 * i], p.palette[i][0]) << i;
        ASSERT_EQ(r[7 + 4 * i], 0) << i;
    }
    // The picture brings no colours for these entries, and the record must hold zeros there. The
    // OR is zero only if all four bytes are.
    for (int i = kSpriteColours; i < 256; ++i)
        ASSERT_EQ(r[4 + 4 * i] | r[5 + 4 * i] | r[6 + 4 * i] | r[7 + 4 * i], 0) << i;
    EXPECT_EQ(r[1028], 7);
}

TEST(Converter, RawFormsAreThePixelsAlone)
{
    for (const char* name : {"texMottled", "rawCornerLabel"}) {
        const AssetEntry* entry = findAsset(name);
        ASSERT_NE(entry, nullptr);
        PngPicture p = grey(entry->width, entry->height);
        // Gives 0, 5, 10, 3, 8, 1 and so on, which stays within 0..11. Neighbours differ, so a
        // shifted or padded copy would not compare equal.
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<uint8_t>(i * 5 % 12);
        EXPECT_EQ(storedForm(*entry, p), p.pixels) << name;
    }
}

// The process id in the name keeps test runs going on at the same time out of each other's files.
// Each call in one process gives the same path.
std::filesystem::path scratchDir()
{
    return std::filesystem::temp_directory_path() / ("quell-imgconv-test-" + std::to_string(getpid()));
}

// Removes this process's scratch folder when the tests are done.
struct ScratchCleanup {
    // Runs when static objects are destroyed at normal exit, after the tests. The error_code
    // overload reports a failed removal instead of throwing, as an exception leaving a destructor
    // would end the program; a folder that was never made is no error.
    ~ScratchCleanup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(scratchDir(), ignored);
    }
} scratchCleanup;

// Creates the folder on each call, which does nothing if it exists, so any of the tests can run
// first or alone.
std::string scratchPath(const char* name)
{
    std::filesystem::create_directories(scratchDir());
    return (scratchDir() / name).string();
}

// A failed ASSERT leaves only this helper; the failure is recorded, but the calling test goes on.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    ASSERT_TRUE(writeFileIfChanged(path, bytes, error)) << error;
}

TEST(PngFiles, RoundTripKeepsValuesAndPalette)
{
    PngPicture g = grey(7, 3);
    // The 21 pixels get the values 0 to 220 in steps of 11, which fit a byte without wrapping, so
    // each pixel is different and a swapped row or column would show.
    for (size_t i = 0; i < g.pixels.size(); ++i)
        g.pixels[i] = static_cast<uint8_t>(i * 11);
    PngPicture s = sprite(5, 4, 191);
    std::string error;
    for (const PngPicture* p : {&g, &s}) {
        std::string path = scratchPath(p == &g ? "grey.png" : "sprite.png");
        ASSERT_TRUE(writePng(path, *p, error)) << error;
        PngPicture back;
        ASSERT_TRUE(readPng(path, back, error)) << error;
        EXPECT_EQ(back.kind, p->kind);
        EXPECT_EQ(back.width, p->width);
        EXPECT_EQ(back.height, p->height);
        EXPECT_EQ(back.pixels, p->pixels);
        // The grey picture has an empty palette, so this also checks that reading it back doesn't
        // invent one.
        EXPECT_EQ(back.palette, p->palette);
    }
}

TEST(PngFiles, BadFilesGiveAMessageNotACrash)
{
    std::string error;
    PngPicture p;
    std::string missing = scratchPath("missing.png");
    // Makes sure the file is absent, whatever earlier use of the folder left behind.
    std::filesystem::remove(missing);
    EXPECT_FALSE(readPng(missing, p, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    std::string junk = scratchPath("junk.png");
    writeBytes(junk, std::vector<uint8_t>(100, 0x5A));
    EXPECT_FALSE(readPng(junk, p, error));
    EXPECT_NE(error.find("junk.png: not a PNG file"), std::string::npos) << error;

    // A real PNG cut short in its pixel data.
    std::string whole = scratchPath("whole.png");
    ASSERT_TRUE(writePng(whole, grey(64, 64, 9), error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFile(whole, bytes, error)) << error;
    // The front half still begins with the PNG signature, so the reader can't refuse it as no PNG
    // at all and has to notice the damage further on.
    bytes.resize(bytes.size() / 2);
    std::string cut = scratchPath("cut.png");
    writeBytes(cut, bytes);
    EXPECT_FALSE(readPng(cut, p, error));
    EXPECT_NE(error.find("cut.png: damaged PNG"), std::string::npos) << error;
    // A failed read must not leave partly decoded pixels in the picture, where a caller could take
    // them for a result.
    EXPECT_TRUE(p.pixels.empty());
}

}  // namespace
