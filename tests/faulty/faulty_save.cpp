// Deliberately faulty: its save's size query leaves out the text's NUL,
// which the fill then writes one byte past the block. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty save"
#define NOTE_OWN_SAVE
#include "note_plugin.h"

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    int32_t n = (int32_t)strlen(note);   // the fault: no room for the NUL
    if (!data) {
        *size = n;
        return TRUE;
    }
    if (*size < n) return FALSE;
    strcpy((char*)data, note);
    *size = n;
    return TRUE;
}
