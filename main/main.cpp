// The demo's entry: takes the few options a viewer on a desktop may give, then runs the show.
#include <cstdio>
#include <cstring>

#include "platform/sdl/settings.h"
#include "shell/shell.h"

static const char kUsage[] =
    "Usage: quell-ostrin [--window] [--help]\n"
    "Plays the demo by Zarni over the whole screen; any key or the end of the song ends it.\n"
    "The song question.xm is looked for in the current folder, then beside the program, then in\n"
    "the installed data folder.\n"
    "  --window  show it in a resizable window instead (its close button or any key ends it)\n"
    "  --help    print this and exit\n";

// Without options the show runs as it always has; every option must be known before anything runs.
int main(int argc, char** argv)
{
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            sdlWindowed = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            help = true;
        } else {
            std::fprintf(stderr, "quell-ostrin: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return demoMain();
}
