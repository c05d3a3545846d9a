// Correct: on_save_end reads the first bytes of both files, which may move
// their access times, and sets no time itself; a missing file or a path near
// MAX_PATH is taken as it comes. filter-check must pass it. Built only for
// the filter-check test.
#define FAULTY_TITLE "legal save peek"
#include "save_end_plugin.h"

static char head[2][16];

static void peek(const char* path, char* into)
{
    if (!path) return;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD read = 0;
    ReadFile(f, into, sizeof head[0], &read, nullptr);
    CloseHandle(f);
}

static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info)) return TRUE;
    peek(info.source_path, head[0]);
    peek(info.output_path, head[1]);
    return TRUE;
}
