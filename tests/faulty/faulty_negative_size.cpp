// Deliberately faulty: with no note its save's size query answers -1 for
// "nothing", where the host expects 0. Built only for the filter-check test.
#define FAULTY_TITLE "faulty negative size"
#define NOTE_OWN_SAVE
#include "note_plugin.h"

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    int32_t n = note[0] ? (int32_t)strlen(note) + 1 : -1;   // the fault: -1 is no size
    if (!data) {
        *size = n;
        return TRUE;
    }
    if (n < 0 || *size < n) return FALSE;
    memcpy(data, note, n);
    *size = n;
    return TRUE;
}
