// Deliberately faulty: on_save_end reads the source file's times and never
// closes the source. Built only for the filter-check test.
#define FAULTY_TITLE "faulty save end"
#include "save_end_plugin.h"
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.source_path || !info.output_path) return TRUE;
    HANDLE src = CreateFileA(info.source_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (src == INVALID_HANDLE_VALUE) return TRUE;
    FILETIME c, a, w;
    GetFileTime(src, &c, &a, &w);
    HANDLE out = CreateFileA(info.output_path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return TRUE;   // src never closed, either way
    SetFileTime(out, &c, &a, &w);
    CloseHandle(out);
    return TRUE;
}
