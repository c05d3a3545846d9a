// The host's own settings file: beside its executable, with the extension
// ".ini". Here the executable is the test program.
#pragma once

#include <windows.h>

#include <string>

namespace testhost {

std::string host_settings_path();
// Writes the whole file; false when it cannot be written.
bool write_host_settings(const std::string& contents);
void remove_host_settings();

}  // namespace testhost
