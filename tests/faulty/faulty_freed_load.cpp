// Deliberately faulty: on_project_load copies the host's block, then frees
// it, as if it were handed over to keep: the host frees it again. Built only
// for the filter-check test.
#include "../../host/filter.h"

#include <string.h>

#define FAULTY_TITLE "faulty freed load"
#define FAULTY_BUTTON "note"

static char kept[64];
static int32_t kept_size;

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    if (!data || size <= 0) {
        kept_size = 0;
        return TRUE;
    }
    if (size > (int32_t)sizeof kept) return FALSE;
    memcpy(kept, data, (size_t)size);
    kept_size = size;
    GlobalFree(data);   // the fault: the block is the host's
    return TRUE;
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    if (!data) {
        *size = kept_size;
        return TRUE;
    }
    if (*size < kept_size) return FALSE;
    memcpy(data, kept, (size_t)kept_size);
    *size = kept_size;
    return TRUE;
}

#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save
#include "button_plugin.h"
