/*
 * Works out paths from the running module and the system's temporary folder, and moves whole files
 * in and out of strings. The path helpers build on module_path, so a module path that cannot be
 * had reaches them as an empty string and exe_folder falls back to ".\". Nothing here throws for a
 * failed system call; the result tells.
 */
#include "files.h"

#include <string>

namespace testhost {

std::string module_path(HMODULE module)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A path too long for the buffer is cut and reported as n == sizeof path, so it counts as
    // unknown.
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

std::string exe_folder()
{
    std::string path = module_path();
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? ".\\" : path.substr(0, cut + 1);
}

std::string file_name(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string file_stem(const std::string& path)
{
    std::string name = file_name(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool read_file(const std::string& path, std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char chunk[65536];
    DWORD got = 0;
    // A successful read of 0 bytes is the end of the file, a failed read is an error; ok tells
    // them apart after the loop. After an error, bytes keeps what was read until then.
    BOOL ok;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr)) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return ok != FALSE;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    BOOL closed = CloseHandle(file);
    return ok && closed && written == bytes.size();
}

std::string temp_folder()
{
    char dir[MAX_PATH];
    DWORD n = GetTempPathA(sizeof dir, dir);
    // For a buffer that is too small, n is the size needed, so the upper test catches that case.
    return n > 0 && n < sizeof dir ? std::string(dir, n) : std::string(".\\");
}

std::string temp_path(const std::string& name)
{
    std::string program = file_stem(module_path());
    return temp_folder() + program + "_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

}  // namespace testhost
