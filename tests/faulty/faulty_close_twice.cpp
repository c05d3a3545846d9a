// Deliberately faulty: on_save_end closes the source's handle a second time
// when the output cannot be opened, which may close a handle of the host
// that took the same value meanwhile. Built only for the filter-check test.
#define FAULTY_TITLE "faulty close twice"
#include "save_end_plugin.h"
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.source_path || !info.output_path)
        return TRUE;
    HANDLE source = CreateFileA(info.source_path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE) return TRUE;
    FILETIME written;
    BOOL got = GetFileTime(source, nullptr, nullptr, &written);
    CloseHandle(source);
    HANDLE output = CreateFileA(info.output_path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        CloseHandle(source);   // the fault: closed already
        return TRUE;
    }
    if (got) SetFileTime(output, nullptr, nullptr, &written);
    CloseHandle(output);
    return TRUE;
}
