// The size and import budget of the plug-in DLLs, and dll-budget, the tool
// that makes `make bench` fail when a DLL breaks it: run on real copies of a
// built DLL, grown, padded and patched.
#include <gtest/gtest.h>

#include "plugin_budget.h"
#include "testhost.h"

#include <windows.h>
#include <stdio.h>

#include <string>
#include <vector>

using namespace testhost;

namespace {

// Builds variants of the finished blacken DLL in memory and judges them in two ways: by calling
// check_budget directly and by running dll-budget as a separate process. SetUp loads the DLL's
// bytes and makes an empty temporary folder; sized and importing derive altered copies without
// touching those bytes, and put writes a copy into the folder for the checker to read. Files have
// to go before their folder, so put keeps a list of what it wrote for TearDown.
std::vector<char> bytes_of(const std::string& path)
{
    std::string bytes;
    read_file(path, bytes);
    return std::vector<char>(bytes.begin(), bytes.end());
}

// Runs dll-budget (built beside this program) over a folder; its exit code,
// or -1 when it could not be run.
int run_budget_tool(const std::string& dir)
{
    // Both paths are quoted, since a space in either would otherwise split it into two arguments.
    std::string command = "\"" + exe_folder() + "dll-budget.exe\" \"" + dir + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = INVALID_HANDLE_VALUE;  // the table is not ours to print
    si.hStdError = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
    // terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // -1 stands for a tool that did not finish within 30 seconds or gave no code, apart from the 0
    // and 1 the tests expect. The exit code is asked for only once the wait has succeeded, as a
    // running process would report STILL_ACTIVE.
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(pi.hProcess, &code))
        code = (DWORD)-1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (int)code;
}

class PluginBudget : public testing::Test {
protected:
    void SetUp() override
    {
        original = bytes_of(plugin_path("blacken"));
        ASSERT_FALSE(original.empty()) << plugin_path("blacken");
        dir = temp_path("dlls");
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
    }
    void TearDown() override
    {
        // A path can be listed twice or be deleted already; DeleteFileA then just fails, and its
        // result is ignored.
        for (const std::string& f : written) DeleteFileA(f.c_str());
        RemoveDirectoryA(dir.c_str());
    }
    std::string put(const char* name, const std::vector<char>& bytes)
    {
        std::string path = dir + "\\" + name;
        EXPECT_TRUE(write_file(path, std::string(bytes.begin(), bytes.end()))) << path;
        written.push_back(path);
        return path;
    }
    void remove(const std::string& path) { DeleteFileA(path.c_str()); }

    std::vector<char> original;
    std::string dir;
    std::vector<std::string> written;
};

// Only pads when size is at least the length of bytes; a smaller size would cut into the image.
std::vector<char> sized(std::vector<char> bytes, size_t size)
{
    bytes.resize(size, 0);  // an overlay after the image: still a readable PE
    return bytes;
}

// The built DLL with one imported library's name replaced by one of the same length.
std::vector<char> importing(std::vector<char> bytes, const std::string& from, const std::string& to)
{
    std::string all(bytes.begin(), bytes.end());
    // The terminator is part of the search, so the name matches only where it ends. Just the first
    // match is patched, and without one the bytes come back unchanged.
    size_t at = all.find(from + '\0');
    if (at != std::string::npos) std::copy(to.begin(), to.end(), bytes.begin() + at);
    return bytes;
}

struct BudgetCase {
    const char* name;
    std::vector<char> bytes;
    bool readable;
    bool within;
    std::vector<std::string> foreign;
};

TEST_F(PluginBudget, SizeBelowTwentyKibAndSystemImportsOnly)
{
    // Guarantees that sized pads in the cases below. The limit itself is exclusive: 20479 bytes
    // pass, 20480 do not.
    ASSERT_LT(original.size(), (size_t)PLUGIN_SIZE_BUDGET - 1) << "the built DLL is the small case";
    const BudgetCase cases[] = {
        {"as built", original, true, true, {}},
        {"one byte under the budget", sized(original, PLUGIN_SIZE_BUDGET - 1), true, true, {}},
        {"exactly 20 KiB", sized(original, PLUGIN_SIZE_BUDGET), true, false, {}},
        {"imports a C runtime of its own", importing(original, "msvcrt.dll", "msvcrx.dll"), true, false,
         {"msvcrx.dll"}},
        {"imports a system DLL in other letters", importing(original, "msvcrt.dll", "MSVCRT.DLL"), true,
         true, {}},
        {"not a PE file", std::vector<char>(100, 'x'), false, false, {}},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = put("case.dll", c.bytes);
        BudgetCheck check = check_budget(path);
        EXPECT_EQ(c.readable, check.readable);
        EXPECT_EQ((long long)c.bytes.size(), check.size);
        EXPECT_EQ(c.foreign, check.foreign);
        EXPECT_EQ(c.within, check.within());
        if (c.readable) {
            EXPECT_FALSE(check.imports.empty());
        }
        remove(path);
    }
}

TEST_F(PluginBudget, ToolFailsOnAnyDllOutsideTheBudgetOrOnAnEmptyFolder)
{
    EXPECT_EQ(1, run_budget_tool(dir)) << "no DLL at all";
    // Written b before a, so the sorted list expected below cannot come from the order of
    // creation.
    put("b.dll", original);
    put("a.dll", original);
    // A folder whose name ends in .dll must be neither listed nor counted against the budget.
    CreateDirectoryA((dir + "\\folder.dll").c_str(), nullptr);
    EXPECT_EQ(std::vector<std::string>({dir + "\\a.dll", dir + "\\b.dll"}), plugin_files(dir));
    EXPECT_EQ(0, run_budget_tool(dir));
    std::string big = put("c.dll", sized(original, PLUGIN_SIZE_BUDGET + 1));
    EXPECT_EQ(1, run_budget_tool(dir)) << "one DLL over the size budget";
    remove(big);
    put("c.dll", importing(original, "msvcrt.dll", "msvcrx.dll"));
    EXPECT_EQ(1, run_budget_tool(dir)) << "one DLL importing a foreign library";
    // This folder is not in written, and TearDown could not remove dir while it is still inside.
    RemoveDirectoryA((dir + "\\folder.dll").c_str());
}

}  // namespace
