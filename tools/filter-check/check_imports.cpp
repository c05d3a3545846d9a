// size and imports: read from the file, without loading it, so that a DLL
// which loads on its author's machine only because a runtime is installed
// there is still reported.
#include "check.h"

#include "plugin_budget.h"

#include <ctype.h>
#include <string.h>

namespace filter_check {

namespace {

bool starts_with(const std::string& name, const char* prefix)
{
    size_t n = strlen(prefix);
    return name.size() >= n && name.compare(0, n, prefix) == 0;
}

std::string lower(std::string s)
{
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// A C or C++ runtime that a user's machine may lack; msvcrt.dll is the
// system's own.
bool is_runtime(const std::string& dll)
{
    std::string n = lower(dll);
    if (n == "msvcrt.dll") return false;
    for (const char* p : {"msvcr", "msvcp", "vcruntime", "ucrtbase", "api-ms-win-crt-", "concrt",
                          "libstdc++", "libgcc", "libwinpthread", "cygwin", "msys-"})
        if (starts_with(n, p)) return true;
    return false;
}

// A library every Windows machine has: one of ours, or one in the system
// folder that is not a runtime.
bool is_system(const std::string& dll)
{
    if (is_system_library(dll)) return true;
    if (is_runtime(dll) || dll.find_first_of("\\/:") != std::string::npos) return false;
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    if (n == 0 || n >= sizeof dir) return false;
    std::string path = std::string(dir) + "\\" + dll;
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

static CheckResult check_imports(CheckContext& c)
{
    FileProblem file = file_problem(c.path);
    if (file.fault == FILE_DAMAGED) return {VERDICT_FAIL, file.text};
    if (file.fault == FILE_NOT_FOR_THIS_HOST) return {VERDICT_NOT_APPLICABLE, "skipped: " + file.text};
    BudgetCheck b = check_budget(c.path);
    if (!b.readable) return {VERDICT_FAIL, "not a PE file that can be read"};
    std::string findings, all;
    for (const std::string& dll : b.imports) {
        if (!all.empty()) all += ", ";
        all += dll;
        if (!is_system(dll))
            add_finding(findings, format("imports %s, %s", dll.c_str(),
                                         is_runtime(dll) ? "a runtime a user's machine may lack"
                                                         : "which is not a system DLL"));
    }
    long long max = c.options.max_size;
    if (max > 0 && b.size >= max)
        add_finding(findings, format("%lld bytes, not under the budget of %lld", b.size, max));
    if (!findings.empty()) return {VERDICT_FAIL, findings};
    std::string size = max > 0 ? format("%lld bytes (under %lld)", b.size, max)
                               : format("%lld bytes", b.size);
    return {VERDICT_PASS, size + "; imports " + (all.empty() ? std::string("nothing") : all)};
}

static const RegisterCheck registered(30, "size and imports", check_imports);

}  // namespace filter_check
