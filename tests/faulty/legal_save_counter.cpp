// Correct: every save stores a revision one higher than the block it loaded,
// so no save gives back the bytes loaded. filter-check must pass it. Built
// only for the filter-check test.
#include "../../host/filter.h"

#include <stdio.h>
#include <string.h>

#define FAULTY_TITLE "legal save counter"
#define FAULTY_BUTTON "note"

static unsigned revision;
static char text[256] = "";

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

// "rev 12 text", as the block holds it.
static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    revision = 0;
    text[0] = '\0';
    if (!data || size <= 0) return TRUE;
    char block[300];
    int32_t n = size < (int32_t)sizeof block - 1 ? size : (int32_t)sizeof block - 1;
    memcpy(block, data, n);
    block[n] = '\0';
    int used = 0;
    if (sscanf(block, "rev %u %n", &revision, &used) < 1) used = 0;
    snprintf(text, sizeof text, "%s", block + used);
    return TRUE;
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    char block[300];
    int n = snprintf(block, sizeof block, "rev %u %s", revision + 1, text) + 1;
    if (!data) {
        *size = n;
        return TRUE;
    }
    if (*size < n) return FALSE;
    memcpy(data, block, n);
    *size = n;
    ++revision;
    return TRUE;
}

#define FAULTY_PROJECT_LOAD project_load
#define FAULTY_PROJECT_SAVE project_save
#include "button_plugin.h"
