// A test plug-in with one push button that keeps a note in the project:
// its load copies the block, NUL-terminated. The including file defines
// FAULTY_TITLE and project_save().
#include "../../host/filter.h"

#include <string.h>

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

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size);

#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save
#include "button_plugin.h"
