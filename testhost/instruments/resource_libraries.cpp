// The run-time library part of the resource watch: every library a
// watched module loads is pinned, so that its own load and unload costs do
// not count against the module, and each reference it takes is counted
// until its FreeLibrary.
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

std::map<HMODULE, SharedEntry>& references()
{
    static std::map<HMODULE, SharedEntry>* m = new std::map<HMODULE, SharedEntry>();
    return *m;
}

// References a watched module took on itself (LoadLibrary of its own path,
// GetModuleHandleEx of its own address): its own to give back, and never pinned, so that the host's unload goes on.
std::map<HMODULE, int>& self_references()
{
    static std::map<HMODULE, int>* m = new std::map<HMODULE, int>();
    return *m;
}

HMODULE note_load(HMODULE module, const char* name)
{
    if (!module) return module;
    if (is_watched_module(module)) {
        ++self_references()[module];
        return module;
    }
    take_reference(references(), module, name);
    return pin(module);
}

struct Narrow {
    char text[MAX_PATH] = "";
    explicit Narrow(LPCWSTR name)
    {
        if (name) WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, nullptr, nullptr);
    }
};

HMODULE WINAPI hook_LoadLibraryA(LPCSTR name) { return note_load(LoadLibraryA(name), name); }
HMODULE WINAPI hook_LoadLibraryW(LPCWSTR name) { return note_load(LoadLibraryW(name), Narrow(name).text); }
HMODULE WINAPI hook_LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    return note_load(LoadLibraryExA(name, file, flags), name);
}
HMODULE WINAPI hook_LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    return note_load(LoadLibraryExW(name, file, flags), Narrow(name).text);
}

// GetModuleHandleEx takes a reference too, unless asked not to or to pin:
// one a plug-in takes on itself (to stay loaded while its thread ends, say)
// is its own to free.
BOOL note_module_handle(BOOL found, DWORD flags, HMODULE* module)
{
    const DWORD NO_REFERENCE =
        GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN;
    if (found && module && *module && !(flags & NO_REFERENCE) && is_watched_module(*module))
        ++self_references()[*module];
    return found;
}

BOOL WINAPI hook_GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module)
{
    return note_module_handle(GetModuleHandleExA(flags, name, module), flags, module);
}

BOOL WINAPI hook_GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    return note_module_handle(GetModuleHandleExW(flags, name, module), flags, module);
}

BOOL WINAPI hook_FreeLibrary(HMODULE module)
{
    // The host loaded the plug-in and unloads it: freed by itself once more
    // than it loaded itself, it would go while its own code still runs.
    if (module && is_watched_module(module)) {
        int& own = self_references()[module];
        if (own > 0) {
            --own;
            return FreeLibrary(module);
        }
        note_own_library_freed();
        return TRUE;
    }
    BOOL ok = FreeLibrary(module);
    if (ok) give_back_reference(references(), module);
    return ok;
}

const ImportReplacement LIBRARY_HOOKS[] = {
    {"kernel32.dll", "LoadLibraryA", (void*)hook_LoadLibraryA},
    {"kernel32.dll", "LoadLibraryW", (void*)hook_LoadLibraryW},
    {"kernel32.dll", "LoadLibraryExA", (void*)hook_LoadLibraryExA},
    {"kernel32.dll", "LoadLibraryExW", (void*)hook_LoadLibraryExW},
    {"kernel32.dll", "GetModuleHandleExA", (void*)hook_GetModuleHandleExA},
    {"kernel32.dll", "GetModuleHandleExW", (void*)hook_GetModuleHandleExW},
    {"kernel32.dll", "FreeLibrary", (void*)hook_FreeLibrary},
};

}  // namespace

Replacements watch::library_replacements() { return replacements(LIBRARY_HOOKS); }

HeldReferences held_libraries() { return by_name(references()); }

void pin_imports(const std::string& plugin_path)
{
    PeImage image = read_pe_image(plugin_path);
    for (const std::string& dll : image.imports) pin(LoadLibraryA(dll.c_str()));
}

}  // namespace testhost
