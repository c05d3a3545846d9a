// Deliberately faulty: its button adds the current frame to a list kept in
// the project, and the save's size query answers the number of frames in
// the list where the fill then writes four bytes for each. Built only for
// the filter-check test.
#include "../../host/filter.h"

#include <string.h>

#define FAULTY_TITLE "faulty count size"
#define FAULTY_BUTTON "remember frame"
#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size);
static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size);

#include "button_plugin.h"

static int32_t frames[8];
static int32_t count;

static void on_message(UINT m)
{
    if (m == MSG_PROJECT_CLOSED) count = 0;
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit) || count == 8) return FALSE;
    frames[count++] = host->current_frame(edit);
    return FALSE;
}

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    if (!data || size <= 0) return TRUE;
    if (size % 4 || size > (int32_t)sizeof frames) return FALSE;
    memcpy(frames, data, size);
    count = size / 4;
    return TRUE;
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    if (!data) {
        *size = count;   // the fault: entries, not bytes
        return TRUE;
    }
    if (!count) return FALSE;
    memcpy(data, frames, count * sizeof frames[0]);
    return TRUE;
}
