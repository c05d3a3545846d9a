// Correct: on_save_end loads the version library to read the output's
// version block and frees it on every path. filter-check must pass it.
// Built only for the filter-check test.
#define FAULTY_TITLE "legal save library"
#include "save_end_plugin.h"

typedef DWORD(WINAPI* VersionSizeFn)(LPCSTR, LPDWORD);

static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    HMODULE version = LoadLibraryA("version.dll");
    if (!version) return TRUE;
    VersionSizeFn size_of = (VersionSizeFn)(void*)GetProcAddress(version, "GetFileVersionInfoSizeA");
    DWORD ignored = 0;
    if (size_of) size_of(info.output_path, &ignored);
    FreeLibrary(version);
    return TRUE;
}
