// The host's own settings file: beside its executable, with the extension
// ".ini". Here the executable is the test program.
#pragma once

#include <windows.h>

#include <string>

struct FilterTable;

namespace testhost {

std::string host_settings_path();
// Writes the whole file; false when it cannot be written.
bool write_host_settings(const std::string& contents);
void remove_host_settings();
// Asks the module for its record again, as the host does after loading it.
FilterTable* get_filter_table(HMODULE module);

}  // namespace testhost
