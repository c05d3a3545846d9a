// Deliberately faulty: on_save_end cuts the extension off the host's own
// output path text, in place, to find its side file. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty path write"
#include "save_end_plugin.h"

#include <string.h>

static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    char* dot = (char*)strrchr(info.output_path, '.');
    if (!dot) return TRUE;
    *dot = '\0';   // the fault: the text is the host's
    HANDLE side = CreateFileA(info.output_path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    *dot = '.';
    if (side != INVALID_HANDLE_VALUE) CloseHandle(side);
    return TRUE;
}
