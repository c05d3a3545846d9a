// Deliberately faulty: it copies the edited file's times onto each output, but when the
// edited file cannot be opened it returns with the output still open. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty save end handle"
#include "save_end_plugin.h"

static BOOL save_end(FilterTable* table, EditHandle edit) {
    HostInfo hi;
    ZeroMemory(&hi, sizeof hi);
    if (!table->host_functions->read_host_info(edit, &hi) || !hi.output_path) return TRUE;

    HANDLE out = CreateFileA(hi.output_path, FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return TRUE;

    HANDLE src = CreateFileA(hi.source_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (src == INVALID_HANDLE_VALUE) return TRUE;

    FILETIME c, a, w;
    if (GetFileTime(src, &c, &a, &w)) SetFileTime(out, &c, &a, &w);
    CloseHandle(src);
    CloseHandle(out);
    return TRUE;
}
