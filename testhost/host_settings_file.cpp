#include "host_settings_file.h"

namespace testhost {

std::string host_settings_path()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return std::string();
    std::string s(path, n);
    size_t dot = s.find_last_of('.');
    size_t slash = s.find_last_of("\\/");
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

FilterTable* get_filter_table(HMODULE module)
{
    typedef FilterTable* (*GetTable)(void);
    GetTable get = (GetTable)(void*)GetProcAddress(module, "GetFilterTable");
    return get ? get() : nullptr;
}

}  // namespace testhost
