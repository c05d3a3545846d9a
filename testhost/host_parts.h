// What the parts of the test host share and nobody else sees: the services
// table, the settings window's value display, and small project queries.
#pragma once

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

}  // namespace parts
}  // namespace testhost
