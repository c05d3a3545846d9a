/*
 * Writes and deletes a settings file whose path is the running program's with its extension
 * replaced by ".ini". When that path is unknown, writing reports false and removing does nothing.
 */
#include "host_settings_file.h"

#include "files.h"

namespace testhost {

std::string host_settings_path()
{
    std::string s = module_path();
    if (s.empty()) return s;
    size_t dot = s.find_last_of('.');
    size_t slash = s.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: "C:\a.b\host" becomes
    // "C:\a.b\host.ini", not "C:\a.ini".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
    return s + ".ini";
}

bool write_host_settings(const std::string& contents)
{
    std::string path = host_settings_path();
    if (path.empty()) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, contents.data(), (DWORD)contents.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == contents.size();
}

void remove_host_settings()
{
    std::string path = host_settings_path();
    if (!path.empty()) DeleteFileA(path.c_str());
}

}  // namespace testhost
