// The demo's entry: takes the few options a viewer on a desktop may give, then runs the show.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/settings.h"
#include "shell/shell.h"

static const char kUsage[] =
    "Usage: quell-ostrin [--window] [--scaling sharp|integer|nearest] [--display N] [--help]\n"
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
    "  --help             print this and the monitors, and exit\n";

// The whole text of `text` as a monitor's number; false for anything else.
static bool displayNumber(const char* text, int* number)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || value > 255)
        return false;
    *number = static_cast<int>(value);
    return true;
}

// Without options the show runs as it always has; every option must be known before anything runs.
int main(int argc, char** argv)
{
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;  // an option's value, where it takes one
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
            ++i;
        } else if (std::strcmp(argv[i], "--display") == 0) {
            if (value == nullptr || !displayNumber(value, &sdlDisplayIndex)) {
                std::fprintf(stderr, "quell-ostrin: --display takes a monitor's number (0 is the first), not '%s'\n%s",
                             value != nullptr ? value : "", kUsage);
                return 2;
            }
            ++i;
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
    return demoMain();
}
