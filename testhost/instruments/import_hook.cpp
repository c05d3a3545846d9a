/*
 * Redirects a loaded module's calls by swapping the function pointer in its import table. Hooking
 * and unhooking both look the slot up by DLL and function name, then write it through the same
 * helper. The caller keeps the former pointer that hooking returns and hands it back to unhook.
 */
#include "import_hook.h"

namespace testhost {

namespace {

void** find_import_slot(HMODULE module, const char* dll, const char* function)
{
    if (!module || !dll || !function) return nullptr;
    BYTE* base = (BYTE*)module;
    IMAGE_DOS_HEADER* dos = (IMAGE_DOS_HEADER*)base;
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    for (IMAGE_IMPORT_DESCRIPTOR* d = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress);
         d->Name; ++d) {
        // DLL names match in any letter case, function names below only exactly.
        if (lstrcmpiA((const char*)(base + d->Name), dll) != 0) continue;
        DWORD names_rva = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + names_rva);
        // The loader fills this array with addresses. It runs parallel to the names, so entry n of
        // one belongs to entry n of the other.
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries a number instead of the RVA of a name, so following it
            // would read a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* by_name = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (lstrcmpA((const char*)by_name->Name, function) == 0) return (void**)&slots->u1.Function;
        }
    }
    return nullptr;
}

bool write_slot(void** slot, void* value)
{
    DWORD old;
    // The table's page may be read-only after loading, so it is made writable for the store and
    // then gets its old protection back.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
    *slot = value;
    DWORD ignored;
    VirtualProtect(slot, sizeof *slot, old, &ignored);
    return true;
}

}  // namespace

void* hook_import(HMODULE module, const char* dll, const char* function, void* replacement)
{
    void** slot = find_import_slot(module, dll, function);
    if (!slot) return nullptr;
    void* original = *slot;
    // Null also means that the slot was found but could not be made writable; nothing is replaced
    // then.
    return write_slot(slot, replacement) ? original : nullptr;
}

bool unhook_import(HMODULE module, const char* dll, const char* function, void* original)
{
    void** slot = find_import_slot(module, dll, function);
    return slot && write_slot(slot, original);
}

}  // namespace testhost
