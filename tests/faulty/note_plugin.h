// A test plug-in with one push button that keeps a note in the project:
// its load copies the block, NUL-terminated, and answers NOTE_LOAD_RESULT
// (1 unless defined), or NOTE_EMPTY_RESULT (1 unless defined) for no block;
// its save stores the note and its NUL, unless the
// including file defines NOTE_OWN_SAVE and project_save(). The including
// file defines FAULTY_TITLE.
#include "../../host/filter.h"

#include <string.h>

#define FAULTY_BUTTON "note"

static char note[8192] = "a note";

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    note[0] = '\0';
#ifdef NOTE_EMPTY_RESULT
    if (!data || size <= 0) return NOTE_EMPTY_RESULT;
#else
    if (!data || size <= 0) return TRUE;
#endif
    int32_t n = size < (int32_t)sizeof note - 1 ? size : (int32_t)sizeof note - 1;
    memcpy(note, data, n);
    note[n] = '\0';
#ifdef NOTE_LOAD_RESULT
    return NOTE_LOAD_RESULT;
#else
    return TRUE;
#endif
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size);

#ifndef NOTE_OWN_SAVE
static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    int32_t n = (int32_t)strlen(note) + 1;
    if (!data) {
        *size = n;
        return TRUE;
    }
    if (*size < n) return FALSE;
    memcpy(data, note, n);
    *size = n;
    return TRUE;
}
#endif

#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save
#include "button_plugin.h"
