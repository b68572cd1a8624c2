// The converter's checks and stored forms.
#include "convert.h"

#include <cstdio>
#include <cstring>

namespace {

// Checks source pictures and the shared palette against the catalogue's rules and lays them out as
// the bytes to be stored. A picture's entry comes from findAsset, checkPicture compares the
// picture with it, and storedForm then copies the pixels without checking again, so it must follow
// a check that added no errors. The palette likewise goes through parseSharedPalette and
// checkSharedPalette before sprites are compared with it. Problems are appended to the caller's
// error list rather than thrown, so one run can report several.
std::string format(const char* pattern, auto... values)
{
    // A longer message is cut to 511 characters. Values go through C varargs, so strings must be
    // passed as const char*.
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Intensity and Sprite test just the upper bound, so the value must not be negative. For sprites
// 191 passes and 192 fails, which also keeps out 255.
bool valueAllowed(const AssetEntry& entry, int value)
{
    switch (entry.rule) {
    case ValueRule::Intensity:
        return value <= entry.maxValue;
    case ValueRule::Text:
        return value == 0 || value == 32 || value == 63;
    case ValueRule::TwoLevel:
        return value == 0 || value == entry.maxValue;
    case ValueRule::Sprite:
        return value < kSpriteColours;
    }
    return false;
}

// Puts into words what valueAllowed tests; a change to one needs the same change in the other.
std::string ruleText(const AssetEntry& entry)
{
    switch (entry.rule) {
    case ValueRule::Intensity:
        return format("%s holds intensities 0..%d", entry.name, entry.maxValue);
    case ValueRule::Text:
        return format("%s is a text image: only 0 (shadow), 32 (transparent) and 63 (ink)", entry.name);
    case ValueRule::TwoLevel:
        return format("%s holds only 0 and %d", entry.name, entry.maxValue);
    case ValueRule::Sprite:
        return format("%s is a sprite: colours 0..191 of palShared, never 255", entry.name);
    }
    return {};
}

// "pixel (x, y) is v" for the first offender, with the number of further offenders.
struct Offence {
    int count = 0;  // offending pixels
    int x = 0;      // first offender, column
    int y = 0;      // first offender, row
    int value = 0;  // first offender's value
    void note(int px, int py, int v)
    {
        // The count rises for each offender, but the position is taken while it was still 0.
        // checkPicture scans row by row, so that is the topmost offender, and the leftmost in its
        // row.
        if (count++ == 0) {
            x = px;
            y = py;
            value = v;
        }
    }
    // Meaningful once note has been called; with a count of 3 it ends in "(and 2 more pixels)".
    std::string text() const
    {
        std::string t = format("pixel (%d, %d) is %d", x, y, value);
        if (count > 1)
            t += format(" (and %d more pixels)", count - 1);
        return t;
    }
};

}  // namespace

// The match is exact, including case. The result points into the constant catalogue, so it stays
// valid and is not to be freed; an unknown name gives nullptr.
const AssetEntry* findAsset(const std::string& name)
{
    for (const AssetEntry& entry : kCatalogue)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

bool parseSharedPalette(const std::string& path, const std::string& text, SharedPalette& palette,
                        std::vector<std::string>& errors)
{
    palette = {};
    // The list may already hold errors from other files, so success means that this call added
    // none.
    size_t errorsBefore = errors.size();
    int entry = 0;
    int lineNumber = 0;
    size_t start = 0;
    // The last line needs no line break: its end is the text's size, and start then moves past it.
    // A final line break gives one more, empty line, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        int r, g, b, used = 0;
        // %n stores how many characters were read and does not add to the result of 3. For "1 2 3
        // 4" it stores 6, and the 4 found from there on makes the line an error.
        if (std::sscanf(line.c_str(), " %d %d %d %n", &r, &g, &b, &used) != 3 ||
            line.find_first_not_of(" \t\r", used) != std::string::npos) {
            errors.push_back(format("%s: line %d: expected \"red green blue\"", path.c_str(), lineNumber));
            continue;
        }
        if (entry >= kPaletteEntries) {
            errors.push_back(format("%s: line %d: more than %d entries", path.c_str(), lineNumber, kPaletteEntries));
            break;
        }
        // An entry out of range still counts below, so the entries after it keep their right
        // numbers in later messages.
        if (r < 0 || r > 63 || g < 0 || g > 63 || b < 0 || b > 63)
            errors.push_back(format("%s: line %d: entry %d is (%d, %d, %d); components are 6-bit, 0..63", path.c_str(),
                                    lineNumber, entry, r, g, b));
        else
            palette[entry] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        ++entry;
    }
    // A malformed line is not counted as an entry, so the total is reported only when no other
    // error explains the shortage.
    if (entry < kPaletteEntries && errors.size() == errorsBefore)
        errors.push_back(format("%s: %d entries, a palette file has %d", path.c_str(), entry, kPaletteEntries));
    return errors.size() == errorsBefore;
}

void checkSharedPalette(const std::string& path, const SharedPalette& palette, std::vector<std::string>& errors)
{
    // Each of the three fixed entries is compared and reported by itself, whereas the loop below
    // stops at its first offender.
    for (int k = 0; k < 3; ++k) {
        const auto& e = palette[kSharedFixedFirst + k];
        const uint8_t* want = kSharedFixed[k];
        if (e[0] != want[0] || e[1] != want[1] || e[2] != want[2])
            errors.push_back(format("%s: entry %d is (%d, %d, %d); palShared entry %d must be (%d, %d, %d)",
                                    path.c_str(), kSharedFixedFirst + k, e[0], e[1], e[2], kSharedFixedFirst + k,
                                    want[0], want[1], want[2]));
    }
    for (int i = kSpriteColours; i < kPaletteEntries; ++i) {
        const auto& e = palette[i];
        if (e[0] || e[1] || e[2]) {
            errors.push_back(format("%s: entry %d is (%d, %d, %d); palShared entries 192..255 must be 0", path.c_str(),
                                    i, e[0], e[1], e[2]));
            break;
        }
    }
}

// parseSharedPalette can read this text back: the heading and the number after each entry are
// comments to it.
std::string sharedPaletteText(const SharedPalette& palette)
{
    std::string text = "# palShared: red green blue (0..63) for entries 0..255; 0..191 are the sprite colours\n";
    for (int i = 0; i < kPaletteEntries; ++i)
        text += format("%d %d %d  # %d\n", palette[i][0], palette[i][1], palette[i][2], i);
    return text;
}

void checkPicture(const AssetEntry& entry, const std::string& path, const PngPicture& picture,
                  const SharedPalette& shared, std::vector<std::string>& errors)
{
    const char* file = path.c_str();
    bool sprite = entry.rule == ValueRule::Sprite;
    PngKind wanted = sprite ? PngKind::Indexed : PngKind::Grey;
    // Pixels of the wrong kind cannot be judged by the value rule, so this check comes first and
    // ends the others.
    if (picture.kind != wanted) {
        errors.push_back(format("%s: the file is %s; %s needs an %s PNG that holds the stored values as they are", file,
                                picture.description.c_str(), entry.name, sprite ? "8-bit paletted" : "8-bit grey"));
        return;
    }
    // storedForm copies by the entry's size, not the picture's, so the two must agree exactly.
    if (picture.width != entry.width || picture.height != entry.height) {
        errors.push_back(format("%s: the picture is %d x %d; %s is %d x %d", file, picture.width, picture.height,
                                entry.name, entry.width, entry.height));
        return;
    }
    Offence badValue, notBlack;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            int v = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            // A pixel is noted under one heading at most. In imgCaption07, a 5 on row 2 is within
            // 0..7 but must be black there, while a 9 counts as a bad value. Where blackFromRow
            // equals the height, the second test never applies.
            if (!valueAllowed(entry, v))
                badValue.note(x, y, v);
            else if (y >= entry.blackFromRow && v != 0)
                notBlack.note(x, y, v);
        }
    if (badValue.count)
        errors.push_back(format("%s: %s; %s", file, badValue.text().c_str(), ruleText(entry).c_str()));
    if (notBlack.count)
        errors.push_back(format("%s: %s; %s is black from row %d down", file, notBlack.text().c_str(), entry.name,
                                entry.blackFromRow));
    if (!sprite)
        return;
    // A PNG palette may be short; this keeps the loop below inside it.
    if (static_cast<int>(picture.palette.size()) < kSpriteColours) {
        errors.push_back(format("%s: the palette has %d entries; a sprite's palette holds the %d colours of palShared",
                                file, static_cast<int>(picture.palette.size()), kSpriteColours));
        return;
    }
    for (int i = 0; i < kSpriteColours; ++i) {
        const auto& p = picture.palette[i];
        const auto& s = shared[i];
        // The PNG has 8-bit components and palShared 6-bit ones, so the low two bits are ignored:
        // 252 to 255 all match 63.
        if (p[0] >> 2 != s[0] || p[1] >> 2 != s[1] || p[2] >> 2 != s[2]) {
            errors.push_back(format("%s: palette entry %d is (%d, %d, %d); shifted right by 2 it must equal palShared "
                                    "entry %d (%d, %d, %d)",
                                    file, i, p[0], p[1], p[2], i, s[0], s[1], s[2]));
            return;
        }
    }
}

std::vector<uint8_t> storedForm(const AssetEntry& entry, const PngPicture& picture)
{
    size_t pixelCount = static_cast<size_t>(entry.width) * entry.height;
    if (entry.form != AssetForm::Image)
        return std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.begin() + pixelCount);
    // For imgLogo that is 4 + 1024 + 320 * 142 = 46468 bytes. The zero fill also supplies the
    // fourth byte of each palette entry, which is not written below.
    std::vector<uint8_t> record(4 + 4 * kPaletteEntries + pixelCount, 0);
    // Low byte first: a width of 640 (0x0280) is stored as 0x80, 0x02.
    record[0] = static_cast<uint8_t>(entry.width);
    record[1] = static_cast<uint8_t>(entry.width >> 8);
    record[2] = static_cast<uint8_t>(entry.height);
    record[3] = static_cast<uint8_t>(entry.height >> 8);
    uint8_t* block = record.data() + 4;
    for (int i = 0; i < kPaletteEntries; ++i) {
        uint8_t* e = block + 4 * i;
        if (entry.rule == ValueRule::Sprite) {
            // Entries beyond the end of a shorter palette stay 0.
            if (i < static_cast<int>(picture.palette.size())) {
                e[0] = picture.palette[i][2];  // blue
                e[1] = picture.palette[i][1];  // green
                e[2] = picture.palette[i][0];  // red
            }
        } else {
            // A grey ramp, so intensity 15 has the colour (15, 15, 15).
            e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
        }
    }
    std::memcpy(record.data() + 4 + 4 * kPaletteEntries, picture.pixels.data(), pixelCount);
    return record;
}

// Three bytes per entry in the order red, green, blue, still 6-bit, unlike the four-byte,
// blue-first entries that storedForm writes.
std::vector<uint8_t> storedPalette(const SharedPalette& palette)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(kPaletteFileBytes);
    for (const auto& e : palette)
        bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}
