// The offline message box: collects text and caption instead of showing them.
#include "platform/msgbox.h"

#include "platform/offline/internal.h"

void messageBoxShow(const char* text, const char* caption)
{
    offlineMessageBoxes.push_back(
        OfflineMessageBox{text != nullptr ? text : "", caption != nullptr ? caption : "", offlineWindowOpen()});
}
