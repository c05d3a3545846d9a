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

// A hook that puts itself back when it goes out of scope, so a failed
// assertion cannot leave it in place for the rest of a test program.
class ScopedImportHook {
public:
    ScopedImportHook(HMODULE module, const char* dll, const char* function, void* replacement)
        : module_(module), dll_(dll), function_(function),
          original_(hook_import(module, dll, function, replacement))
    {
    }
    ~ScopedImportHook() { release(); }
    ScopedImportHook(const ScopedImportHook&) = delete;
    ScopedImportHook& operator=(const ScopedImportHook&) = delete;
    void* original() const { return original_; }   // null when the module has no such import
    void release()
    {
        if (original_) unhook_import(module_, dll_, function_, original_);
        original_ = nullptr;
    }

private:
    HMODULE module_;
    const char* dll_;
    const char* function_;
    void* original_;
};

}  // namespace testhost
