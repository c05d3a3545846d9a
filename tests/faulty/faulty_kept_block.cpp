// Deliberately faulty: on_project_load keeps the host's block instead of a
// copy, and the save reads it after the host has taken it back. Built only
// for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty kept block"
#define FAULTY_BUTTON "note"

static const volatile char* kept;
static int32_t kept_size;

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    kept = data && size > 0 ? (const char*)data : nullptr;   // the fault: no copy
    kept_size = kept ? size : 0;
    return TRUE;
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    if (!data) {
        *size = kept_size;
        return TRUE;
    }
    if (!kept || *size < kept_size) return FALSE;
    for (int32_t i = 0; i < kept_size; ++i) ((char*)data)[i] = kept[i];
    *size = kept_size;
    return TRUE;
}

#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save
#include "button_plugin.h"
