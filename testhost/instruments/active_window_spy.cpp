/*
 * Replaces a module's GetActiveWindow import with a counter that can answer null before it passes
 * calls on; one static spy holds the counts and settings.
 */
#include "active_window_spy.h"

#include "import_hook.h"

namespace testhost {

namespace {

ActiveWindowSpy the_spy;
void* real_get_active_window = nullptr;

HWND WINAPI spied_get_active_window()
{
    ++the_spy.looks;
    // looks already includes this call: with blind_looks 2, calls 1 and 2 get null and call 3
    // reaches the real function.
    if (the_spy.blind || the_spy.looks <= the_spy.blind_looks) return nullptr;
    return ((HWND(WINAPI*)())real_get_active_window)();
}

}  // namespace

ActiveWindowSpy* spy_active_window(HMODULE module)
{
    the_spy = ActiveWindowSpy();
    // Already hooked: only the counts and settings start over, since hooking again would save the
    // spy as its own target.
    if (real_get_active_window) return &the_spy;
    real_get_active_window =
        hook_import(module, "user32.dll", "GetActiveWindow", (void*)spied_get_active_window);
    return real_get_active_window ? &the_spy : nullptr;
}

void unspy_active_window(HMODULE module)
{
    if (!real_get_active_window) return;
    unhook_import(module, "user32.dll", "GetActiveWindow", real_get_active_window);
    real_get_active_window = nullptr;
}

}  // namespace testhost
