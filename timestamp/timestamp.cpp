// Output timestamp matcher: after each output, give the output file the
// creation, last-access and last-write times of the file being edited.
#include "../host/filter.h"

static BOOL on_save_end(FilterTable* table, EditHandle edit);

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS,
    .title = "タイムスタンプ合わせ",
    .info_text = "タイムスタンプ合わせ ver 0.1 by qiv",
    .on_save_end = on_save_end,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static int match_file_times(const char* source, const char* target);

static BOOL on_save_end(FilterTable* table, EditHandle edit)
{
    HostFunctions* host = table->host_functions;
    if (!host->filter_enabled(table)) return TRUE;
    HostInfo info = {};
    if (!host->read_host_info(edit, &info)) return TRUE;
    match_file_times(info.source_path, info.output_path);
    return TRUE;  // the host's output never fails because of us
}

static HANDLE open_existing(const char* path, DWORD access)
{
    // A null or empty path is no file. OPEN_EXISTING: never create or
    // truncate one.
    if (path == nullptr || path[0] == '\0') return INVALID_HANDLE_VALUE;
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static int match_file_times(const char* source, const char* target)
{
    HANDLE from = open_existing(source, GENERIC_READ);
    HANDLE to = open_existing(target, GENERIC_WRITE);
    int result = 0;
    if (from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE) {
        FILETIME created, accessed, written;
        if (GetFileTime(from, &created, &accessed, &written))
            result = SetFileTime(to, &created, &accessed, &written) ? 1 : 0;
    }
    if (from != INVALID_HANDLE_VALUE) CloseHandle(from);
    if (to != INVALID_HANDLE_VALUE) CloseHandle(to);
    return result;
}
