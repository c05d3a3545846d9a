// Deliberately faulty: on_save_end gives the output the source's times, but
// hands SetFileTime the access and write times the wrong way round. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty swapped times"
#include "save_end_plugin.h"

static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.source_path || !info.output_path)
        return TRUE;
    HANDLE src = CreateFileA(info.source_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (src == INVALID_HANDLE_VALUE) return TRUE;
    FILETIME c, a, w;
    BOOL read = GetFileTime(src, &c, &a, &w);
    CloseHandle(src);
    if (!read) return TRUE;
    HANDLE out = CreateFileA(info.output_path, FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return TRUE;
    SetFileTime(out, &c, &w, &a);   // the fault: access and write swapped
    CloseHandle(out);
    return TRUE;
}
