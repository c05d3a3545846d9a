// What the parts of the test host share and nobody else sees: the services
// table, the settings window's value display, and small project queries.
#pragma once

#include "fault_guard.h"
#include "testhost.h"

namespace testhost {
namespace parts {

// services.cpp
void install_services(HostFunctions& f);

// host_windows.cpp
bool build_settings_window(Plugin* p, const LoadOptions& options);
void show_value(Plugin* p, size_t n);   // slider n's value box
void show_values(Plugin* p);            // every control, from the current values

// host_state.cpp
bool inside(int frame);   // a frame number of the project
Plugin* plugin_of(const FilterTable* table);
// A frame the project never had, with its picture and status, at the end.
void append_new_frame(Project& p);
// After a callback: a write past slider_values or checkbox_values is a
// violation, as filter-check counts it.
void check_values(Plugin* p, const char* callback);

// A call into p inside the fault guard, its value arrays checked after it.
template <class F>
void run_guarded(Plugin* p, const PluginCall& call, F f)
{
    guarded(call, static_cast<F&&>(f));
    check_values(p, call.callback);
}

}  // namespace parts
}  // namespace testhost
