// Paths and whole files, as the test host, its tools and the tests use them.
#pragma once

#include <windows.h>

#include <string>

namespace testhost {

// Full path of a loaded module (the running program for null); empty when
// the system cannot say.
std::string module_path(HMODULE module = nullptr);
// The running program's folder, with its trailing backslash; ".\" when unknown.
std::string exe_folder();
// "C:\x\memo.dll" -> "memo.dll".
std::string file_name(const std::string& path);
// "C:\x\memo.dll" -> "memo".
std::string file_stem(const std::string& path);
// Appends the whole file to bytes, also one another process still writes;
// false when it cannot be opened or read.
bool read_file(const std::string& path, std::string& bytes);
// Creates or empties the file and writes bytes; false unless all were written.
bool write_file(const std::string& path, const std::string& bytes);

}  // namespace testhost
