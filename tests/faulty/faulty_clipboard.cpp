// Deliberately faulty: its first copy registers its clipboard format and
// returns on that path without closing the clipboard. Built only for the
// filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty clipboard"
#define FAULTY_BUTTON "copy"

static void on_message(UINT) {}

static UINT format;

static BOOL on_press(HostFunctions*, EditHandle)
{
    // Another program may hold it for a moment.
    bool open = false;
    for (int tries = 0; !open && tries < 100; ++tries)
        if (!(open = OpenClipboard(nullptr) != FALSE)) Sleep(10);
    if (!open) return FALSE;
    if (!format) {
        format = RegisterClipboardFormatA("faulty clipboard note");
        return FALSE;   // the fault: the clipboard stays open
    }
    CloseClipboard();
    return FALSE;
}

#include "button_plugin.h"
