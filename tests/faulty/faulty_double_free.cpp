// Deliberately faulty: its button frees the buffer it made at start (once)
// without forgetting it, and on_exit frees the same buffer again. Built only for the
// filter-check test.
#include <stdlib.h>

#define FAULTY_TITLE "faulty double free"
#define FAULTY_BUTTON "clear"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop

#include "button_plugin.h"

static char* buffer;
static bool cleared;

static BOOL start(FilterTable*)
{
    buffer = (char*)malloc(48);
    cleared = false;
    return buffer != nullptr;
}

static BOOL stop(FilterTable*)
{
    free(buffer);
    buffer = nullptr;
    return TRUE;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    if (cleared) return FALSE;
    free(buffer);   // the fault: buffer still points at the freed block
    cleared = true;
    return FALSE;
}
