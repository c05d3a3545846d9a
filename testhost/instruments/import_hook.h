// Patches one entry of a loaded module's import table, for the few effects
// that cannot be observed here or must not leave the sandbox (a wave device
// made to fail, a web address opened by the shell, a counted allocation).
#pragma once

#include <windows.h>

namespace testhost {

// Points module's import of dll!function at replacement. Returns the entry's
// former target, or null when the module does not import that function.
void* hook_import(HMODULE module, const char* dll, const char* function, void* replacement);

// Puts back what hook_import replaced.
bool unhook_import(HMODULE module, const char* dll, const char* function, void* original);

}  // namespace testhost
