// The run-time library part of the resource watch: every library a
// watched module loads is pinned, so that its own load and unload costs do
// not count against the module.
#include "resource_watch_parts.h"

#include "pe_image.h"

namespace testhost {

HMODULE watch::pin(HMODULE module)
{
    HMODULE pinned;
    if (module)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           (LPCSTR)module, &pinned);
    return module;
}

namespace {

using namespace watch;

HMODULE WINAPI hook_LoadLibraryA(LPCSTR name) { return pin(LoadLibraryA(name)); }
HMODULE WINAPI hook_LoadLibraryW(LPCWSTR name) { return pin(LoadLibraryW(name)); }
HMODULE WINAPI hook_LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    return pin(LoadLibraryExA(name, file, flags));
}
HMODULE WINAPI hook_LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    return pin(LoadLibraryExW(name, file, flags));
}

const ImportReplacement LIBRARY_HOOKS[] = {
    {"kernel32.dll", "LoadLibraryA", (void*)hook_LoadLibraryA},
    {"kernel32.dll", "LoadLibraryW", (void*)hook_LoadLibraryW},
    {"kernel32.dll", "LoadLibraryExA", (void*)hook_LoadLibraryExA},
    {"kernel32.dll", "LoadLibraryExW", (void*)hook_LoadLibraryExW},
};

}  // namespace

Replacements watch::library_replacements() { return replacements(LIBRARY_HOOKS); }

void pin_imports(const std::string& plugin_path)
{
    PeImage image = read_pe_image(plugin_path);
    for (const std::string& dll : image.imports) pin(LoadLibraryA(dll.c_str()));
}

}  // namespace testhost
