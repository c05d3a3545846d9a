// Deliberately faulty: it copies the edited file's times onto each output, but when the
// edited file cannot be opened it returns with the output still open. Built only for the
// filter-check test.
#include "../../host/filter.h"

static BOOL on_save_end(FilterTable* table, EditHandle edit) {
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

static FilterTable g_table = {
    .flags = 0x00048000,
    .title = "Keep Dates",
    .info_text = "Keep Dates ver 0.1",
    .on_save_end = on_save_end,
};

extern "C" __declspec(dllexport) FilterTable* __cdecl GetFilterTable() { return &g_table; }
