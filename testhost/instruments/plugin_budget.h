// What every plug-in DLL must stay within: its file size, and the libraries
// it may import (the system's own, so a user copies one file and nothing else).
#pragma once

#include <string>
#include <vector>

namespace testhost {

const long long PLUGIN_SIZE_BUDGET = 20 * 1024;  // bytes; a DLL must stay below

// True for the Windows system DLLs a plug-in may import, in any letter case.
bool is_system_library(const std::string& dll_name);

struct BudgetCheck {
    bool readable = false;              // a PE image we could read
    long long size = 0;                 // bytes on disk
    std::vector<std::string> imports;   // imported DLL names, as written
    std::vector<std::string> foreign;   // those that are not system DLLs
    bool within() const { return readable && size < PLUGIN_SIZE_BUDGET && foreign.empty(); }
};

BudgetCheck check_budget(const std::string& dll_path);

}  // namespace testhost
