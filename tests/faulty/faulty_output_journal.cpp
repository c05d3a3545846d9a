// Deliberately faulty: keeps a journal beside the first output open for the
// rest of the session, and has no on_exit to close it. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty output journal"
#include "save_end_plugin.h"
#include "journal_path.h"
static HANDLE journal = INVALID_HANDLE_VALUE;
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    if (journal == INVALID_HANDLE_VALUE) {
        char path[MAX_PATH];
        if (!journal_path(info.output_path, path)) return TRUE;
        journal = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
        if (journal == INVALID_HANDLE_VALUE) return TRUE;
    }
    DWORD written;
    WriteFile(journal, info.output_path, lstrlenA(info.output_path), &written, nullptr);
    return TRUE;
}
