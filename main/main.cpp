// The demo's entry: takes the few options a viewer on a desktop may give, then runs the show.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/settings.h"
#include "shell/shell.h"

// Turns the command line into settings and hands control to demoMain, whose result becomes the
// process's exit status. main walks the arguments once, left to right, and stores each option in a
// variable that this code does not declare itself, so all of them are set before demoMain starts.
// The small parsers above main accept a value only if the whole text fits. A bad option or value
// prints the reason and this text on standard error and ends with status 2.
static const char kUsage[] =
    "Usage: quell-ostrin [--window] [--scaling sharp|integer|nearest] [--display N] [--viewer]\n"
    "                    [--from POS:ROW] [--volume DB] [--help]\n"
    "Plays the demo by Zarni over the whole screen; the end of the song or a key ends it.\n"
    "Alt+Enter, F11 and F switch between full screen and a window; the modifier keys alone,\n"
    "Print, the volume and media keys and chords with Ctrl, Alt or Super end nothing.\n"
    "The song question.xm is looked for in the current folder, then beside the program, then in\n"
    "the installed data folder.\n"
    "  --window           show it in a resizable window instead (its close button or a key ends\n"
    "                     it); it goes on playing while another window has the keyboard\n"
    "  --scaling MODE     how the 640 x 480 picture fills the screen: sharp (the default: the\n"
    "                     largest whole multiple, then smoothed to the largest 4:3 area, so that\n"
    "                     only the edges of the pixels blend), integer (the largest whole\n"
    "                     multiple, black around it) or nearest (the largest 4:3 area, pixels\n"
    "                     of uneven sizes)\n"
    "  --display N        open on monitor N (0 is the first; the list is below)\n"
    "  --viewer           Space pauses and resumes, Left and Right go to the previous and next\n"
    "                     part, Home starts again; every other key does as without it\n"
    "  --from POS:ROW     start at this order position and row of the song (0 to 255 each, e.g.\n"
    "                     6:0); the picture up to there is made first, unseen, in a few seconds\n"
    "  --volume DB        the song's volume in decibels, from -40 to +6 (default 0, as mixed)\n"
    "  --help             print this and the monitors, and exit\n";

// Both bounds are themselves accepted. The usage text and the message in parseVolume spell out the
// same figures, so change them together.
constexpr double kVolumeLowestDb = -40.0;  // quietest --volume
constexpr double kVolumeHighestDb = 6.0;   // loudest --volume

// The whole text of `text` as a monitor's number; false for anything else.
static bool displayNumber(const char* text, int* number)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol alone would skip leading blanks and take a sign, so the first character must be a
    // digit; that also refuses an empty text. A number too long for a long comes back as LONG_MAX
    // and fails the 255 limit.
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || value > 255)
        return false;
    *number = static_cast<int>(value);
    return true;
}

// Does not return, so the parsers can call it in the middle of a check and carry on below as if
// the value were good.
[[noreturn]] static void usageError(const char* what, const char* value)
{
    std::fprintf(stderr, "quell-ostrin: %s, not '%s'\n%s", what, value, kUsage);
    std::exit(2);
}

// A whole decimal number from 0 to 255, and nothing after it.
static bool parseByte(const char* text, const char* end, int* value)
{
    // At most three digits keeps v at 999 or less, so the sum below cannot overflow. "007" passes
    // as 7, "0255" is refused.
    if (text == end || end - text > 3)
        return false;
    int v = 0;
    for (const char* c = text; c < end; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + (*c - '0');
    }
    *value = v;
    // The value is stored even when it is too large: "300" leaves 300 behind and returns false, so
    // callers must test the result first.
    return v <= 255;
}

// Packs the position into the high byte and the row into the low one: "6:32" gives 6 * 256 + 32 =
// 1568.
static uint16_t parseSongKey(const char* text)
{
    const char* colon = std::strchr(text, ':');
    int position = 0;
    int row = 0;
    // The null test must come first, since the later operands compute from colon. Only the first
    // colon splits, so "6:0:1" fails on the row "0:1".
    if (colon == nullptr || !parseByte(text, colon, &position) ||
        !parseByte(colon + 1, colon + std::strlen(colon), &row))
        usageError("--from wants POS:ROW, each from 0 to 255", text);
    return static_cast<uint16_t>(position << 8 | row);
}

// Decibels to libopenmpt's 1/100 dB, rounded to nearest.
static int32_t parseVolume(const char* text)
{
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older error would otherwise
    // refuse a good value.
    errno = 0;
    const double db = std::strtod(text, &end);
    // The range test is negated as a whole so that "nan", which strtod accepts, is refused too:
    // each comparison with it is false.
    if (errno != 0 || end == text || *end != '\0' || !(db >= kVolumeLowestDb && db <= kVolumeHighestDb))
        usageError("--volume wants decibels from -40 to +6", text);
    // A plain cast would cut 0.29 dB, which multiplies to just under 29, down to 28.
    return static_cast<int32_t>(std::lround(db * 100.0));
}

// Without options the show runs as it always has; every option must be known before anything runs.
int main(int argc, char** argv)
{
    // Only noted here and acted on after the loop, so "--help" followed by an unknown option still
    // ends with status 2.
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;  // an option's value, where it takes one
        const bool valued = std::strcmp(argv[i], "--from") == 0 || std::strcmp(argv[i], "--volume") == 0;
        // Guarantees that the argv[++i] of these two options below reads a real argument.
        if (valued && value == nullptr) {
            std::fprintf(stderr, "quell-ostrin: %s wants a value\n%s", argv[i], kUsage);
            return 2;
        }
        if (std::strcmp(argv[i], "--window") == 0) {
            sdlWindowed = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            help = true;
        } else if (std::strcmp(argv[i], "--scaling") == 0) {
            if (value == nullptr || !scalingFromName(value, &sdlScaling)) {
                std::fprintf(stderr, "quell-ostrin: --scaling takes sharp, integer or nearest, not '%s'\n%s",
                             value != nullptr ? value : "", kUsage);
                return 2;
            }
            // Steps over the value, which the next round would otherwise reject as an unknown
            // option.
            ++i;
        } else if (std::strcmp(argv[i], "--display") == 0) {
            if (value == nullptr || !displayNumber(value, &sdlDisplayIndex)) {
                std::fprintf(stderr, "quell-ostrin: --display takes a monitor's number (0 is the first), not '%s'\n%s",
                             value != nullptr ? value : "", kUsage);
                return 2;
            }
            ++i;
        } else if (std::strcmp(argv[i], "--viewer") == 0) {
            viewerMode = true;
        } else if (std::strcmp(argv[i], "--from") == 0) {
            showStartKey = parseSongKey(argv[++i]);
        } else if (std::strcmp(argv[i], "--volume") == 0) {
            // The next argument is taken whatever it starts with, so "--volume -6" works. If an
            // option is repeated, the last one wins.
            songVolumeMillibel = parseVolume(argv[++i]);
        } else {
            std::fprintf(stderr, "quell-ostrin: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        sdlPrintDisplays();
        return 0;
    }
    const int code = demoMain();
    // The start key is split back into its two bytes for the message, 1568 into 6:32, and the code
    // is still returned as the exit status.
    if (code == kExitStartMissed)
        std::fprintf(stderr, "quell-ostrin: --from %d:%d: the song %s\n", showStartKey >> 8, showStartKey & 0xFF,
                     playHandle == 0 ? "did not play" : "does not reach that position");
    return code;
}
