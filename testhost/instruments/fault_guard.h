// Every call from the test host into a plug-in runs inside guarded_call. A
// processor fault in the plug-in (an access violation, a division by zero)
// ends that call at once and is reported, with the callback and the message,
// to the host that started the guard: Wine's dispatch of a window procedure
// swallows such a fault, so without this a crash on a message would go
// unseen. The guard knows nothing of the host beyond what it is given.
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

// A fault the guard caught.
struct PluginFault {
    DWORD code;
    void* address;
    const PluginCall* call;   // null: plug-in code the system dispatched itself
};

// What the guard needs of the host that starts it.
struct FaultGuardHost {
    void (*report)(const PluginFault& fault);
    bool (*is_plugin_module)(HMODULE module);   // a loaded plug-in's DLL
};

// Calls run(argument) as the call described. Returns false when a fault
// ended it (the fault is then reported); run's effects up to the fault stay.
bool guarded_call(const PluginCall& call, void (*run)(void*), void* argument);

// Calls of a lambda or any callable, with the same meaning.
template <class F>
bool guarded(const PluginCall& call, F&& f)
{
    return guarded_call(call, [](void* a) { (*(F*)a)(); }, (void*)&f);
}

// Switches the guard on for this thread's calls, reporting to host. Until
// then guarded_call only calls.
void start_fault_guard(const FaultGuardHost& host);

// The name of a window message, for the reports ("WM_COMMAND", "0x0abc").
const char* message_name(UINT message, char* buffer, int size);

}  // namespace testhost
