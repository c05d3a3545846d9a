// Correct: appends each output's name to a journal beside it, opening and
// closing the journal in every on_save_end. filter-check must pass it.
// Built only for the filter-check test.
#define FAULTY_TITLE "legal output journal"
#include "save_end_plugin.h"
#include "journal_path.h"
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    char path[MAX_PATH];
    if (!journal_path(info.output_path, path)) return TRUE;
    HANDLE journal = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 0, nullptr);
    if (journal == INVALID_HANDLE_VALUE) return TRUE;
    DWORD written;
    WriteFile(journal, info.output_path, lstrlenA(info.output_path), &written, nullptr);
    CloseHandle(journal);
    DeleteFileA(path);   // a test plug-in leaves no file behind
    return TRUE;
}
