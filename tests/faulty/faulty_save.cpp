// Deliberately faulty: its save fills in the whole text it holds, whatever
// size the host's block has. Built only for the filter-check test.
#include "../../host/filter.h"

#include <string.h>

#define FAULTY_TITLE "faulty save"
#define FAULTY_BUTTON "note"

static char note[8192] = "a note";

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    note[0] = '\0';
    if (!data || size <= 0) return TRUE;
    int32_t n = size < (int32_t)sizeof note - 1 ? size : (int32_t)sizeof note - 1;
    memcpy(note, data, n);
    note[n] = '\0';
    return TRUE;
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    int32_t n = (int32_t)strlen(note) + 1;
    if (!data) {
        *size = n;
        return TRUE;
    }
    memcpy(data, note, n);   // the fault: *size may be smaller than n
    *size = n;
    return TRUE;
}

#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save
#include "button_plugin.h"
