// Deliberately faulty: on_save_end copies the output path into a buffer
// that holds the paths its author tried, not one near MAX_PATH. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty long path"
#include "save_end_plugin.h"

#include <string.h>

static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    char side[128];
    strcpy(side, info.output_path);   // the fault: no bound
    strcat(side, ".log");
    HANDLE f = CreateFileA(side, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    return TRUE;
}
