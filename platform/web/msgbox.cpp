// The web message box: the page shows the caption and the text; without the page's help, standard error.
#include "platform/msgbox.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, webShowMessage, (const char* text, const char* caption), {
    var shownText = UTF8ToString(text);
    var shownCaption = UTF8ToString(caption);
    if (typeof Module['showMessage'] === 'function') {
        Module['showMessage'](shownCaption, shownText);
    } else {
        err(shownCaption + ': ' + shownText);
    }
});
// clang-format on

// The page's box does not hold the show up: a browser cannot wait for a click inside a frame's work.
void messageBoxShow(const char* text, const char* caption)
{
    webShowMessage(text != nullptr ? text : "", caption != nullptr ? caption : "");
}
