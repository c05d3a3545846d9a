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

// The system's folder for temporary files, with its trailing backslash;
// ".\" when the system cannot say.
std::string temp_folder();
// temp_folder(), the running program's name and process id, then name: a
// path no other program of a parallel test run uses.
std::string temp_path(const std::string& name);

// A file that is removed when the object goes, however the case ended (a
// failed assertion returns through it too).
class ScopedTempFile {
public:
    // Only names the file: the case creates it, or checks that nothing does.
    explicit ScopedTempFile(const std::string& path) : path_(path) {}
    // Creates or empties it and writes bytes; written() says whether all were.
    ScopedTempFile(const std::string& path, const std::string& bytes)
        : path_(path), written_(write_file(path, bytes)) {}
    // A read-only file is made writable to be removed.
    ~ScopedTempFile()
    {
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path_.c_str());
    }
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;

    const std::string& path() const { return path_; }
    bool written() const { return written_; }

private:
    std::string path_;
    bool written_ = false;
};

}  // namespace testhost
