// The SDL message box, with standard error in its place where no box can be shown.
#include "platform/msgbox.h"

#include <cstdio>

#include "platform/sdl/internal.h"

void messageBoxShow(const char* text, const char* caption)
{
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "";
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, shownCaption, shownText, sdlMainWindow) != 0) {
        std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
        std::fflush(stderr);
    }
}
