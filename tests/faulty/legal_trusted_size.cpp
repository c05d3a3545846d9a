// Correct: its save's fill writes the whole text it holds, the size it
// reported in the size query that the host always makes just before.
// filter-check must pass it (a fill without that query is only noted).
// Built only for the filter-check test.
#define FAULTY_TITLE "legal trusted size"
#define NOTE_OWN_SAVE
#include "note_plugin.h"

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    int32_t n = (int32_t)strlen(note) + 1;
    if (!data) {
        *size = n;
        return TRUE;
    }
    memcpy(data, note, n);   // the size it reported a moment ago
    *size = n;
    return TRUE;
}
