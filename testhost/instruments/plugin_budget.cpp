/*
 * Checks a DLL file against the plug-in limits: its size and imports come from the PE reader, and
 * each import missing from a fixed list of system libraries is recorded as foreign.
 */
#include "plugin_budget.h"

#include "pe_image.h"

#include <windows.h>

#include <algorithm>

namespace testhost {

bool is_system_library(const std::string& dll_name)
{
    static const char* const system_libraries[] = {
        "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll",
        "shlwapi.dll",  "winmm.dll",  "msvcrt.dll",
    };
    for (const char* name : system_libraries)
        if (lstrcmpiA(dll_name.c_str(), name) == 0) return true;
    return false;
}

BudgetCheck check_budget(const std::string& dll_path)
{
    BudgetCheck check;
    PeImage image = read_pe_image(dll_path);
    // An unreadable image yields no imports and so no foreign ones; this flag is what keeps
    // within() from accepting it.
    check.readable = image.ok;
    check.size = image.file_size;
    check.imports = image.imports;
    for (const std::string& dll : image.imports)
        if (!is_system_library(dll)) check.foreign.push_back(dll);
    return check;
}

}  // namespace testhost
