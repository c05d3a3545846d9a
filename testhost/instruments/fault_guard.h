// Every call from the test host into a plug-in runs inside guarded_call. A
// processor fault in the plug-in (an access violation, a division by zero)
// ends that call at once and is logged as a violation that names the
// callback and the message: Wine's dispatch of a window procedure swallows
// such a fault, so without this a crash on a message would go unseen.
#pragma once

#include <windows.h>

namespace testhost {

// What the host was calling when a fault came.
struct PluginCall {
    const char* callback;   // "on_window_message", "on_init", ...
    const char* plugin;     // the plug-in's title, or null
    bool has_message;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Calls run(argument) as the call described. Returns false when a fault
// ended it (the fault is then logged); run's effects up to the fault stay.
bool guarded_call(const PluginCall& call, void (*run)(void*), void* argument);

// Calls of a lambda or any callable, with the same meaning.
template <class F>
bool guarded(const PluginCall& call, F&& f)
{
    return guarded_call(call, [](void* a) { (*(F*)a)(); }, (void*)&f);
}

// Switches the guard on for this process (the test programs do, at start).
// Until then guarded_call only calls.
void install_fault_guard();

// The name of a window message, for the reports ("WM_COMMAND", "0x0abc").
const char* message_name(UINT message, char* buffer, int size);

}  // namespace testhost
