// Deliberately faulty: after each output it looks into the output's folder by making
// it the current folder, and never puts the host's back. Built only for the filter-check test.
#include <string.h>
#define FAULTY_TITLE "faulty save end folder"
#include "save_end_plugin.h"

static BOOL save_end(FilterTable* table, EditHandle edit) {
    HostInfo hi;
    ZeroMemory(&hi, sizeof hi);
    if (!table->host_functions->read_host_info(edit, &hi) || !hi.output_path) return TRUE;
    int len = lstrlenA(hi.output_path);
    if (len <= 0 || len >= MAX_PATH) return TRUE;
    char dir[MAX_PATH];
    memcpy(dir, hi.output_path, (size_t)len + 1);
    char* slash = strrchr(dir, '\\');
    if (!slash) return TRUE;
    *slash = '\0';
    if (!SetCurrentDirectoryA(dir)) return TRUE;
    BOOL cover = GetFileAttributesA("cover.jpg") != INVALID_FILE_ATTRIBUTES;
    OutputDebugStringA(cover ? "cover check: cover.jpg found" : "cover check: no cover.jpg");
    return TRUE;
}
