// Deliberately faulty: on_save_end loads the version library into a handle
// kept for on_exit, each time anew, so only the last reference is ever
// freed. Built only for the filter-check test.
#define FAULTY_TITLE "faulty library"
#define FAULTY_ON_EXIT stop
#include "save_end_plugin.h"

typedef DWORD(WINAPI* VersionSizeFn)(LPCSTR, LPDWORD);
static HMODULE version;

static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    version = LoadLibraryA("version.dll");   // the fault: the last one is lost
    if (!version) return TRUE;
    VersionSizeFn size_of = (VersionSizeFn)(void*)GetProcAddress(version, "GetFileVersionInfoSizeA");
    DWORD ignored = 0;
    if (size_of) size_of(info.output_path, &ignored);
    return TRUE;
}

static BOOL stop(FilterTable*)
{
    if (version) FreeLibrary(version);
    version = nullptr;
    return TRUE;
}
