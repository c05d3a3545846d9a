// Deliberately faulty: its command puts a text on the clipboard and returns without
// closing it when the text is empty. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty clipboard"
#define FAULTY_BUTTON "copy"

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle)
{
    if (!OpenClipboard(nullptr)) return FALSE;
    EmptyClipboard();
    const char* text = "";
    if (!*text) return FALSE;   // the fault: the clipboard stays open
    CloseClipboard();
    return FALSE;
}

#include "button_plugin.h"
