// dll-budget DIR: a table of every DLL in DIR with its size and the DLLs it
// imports, against the budget every plug-in must keep. Exits nonzero when a
// DLL is over the size budget, imports a library that is not the system's,
// cannot be read, or when DIR holds no DLL at all.
#include "plugin_budget.h"
#include "testhost.h"

#include <stdio.h>

#include <string>
#include <vector>

using namespace testhost;

const char* verdict_of(const BudgetCheck& c)
{
    if (!c.readable) return "UNREAD";
    if (c.size >= PLUGIN_SIZE_BUDGET) return "OVER";
    if (!c.foreign.empty()) return "FOREIGN";
    return "ok";
}

std::string joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        printf("usage: dll-budget DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::string> paths = plugin_files(dir);
    printf("DLL budget: under %lld bytes each, importing system DLLs only\n\n", PLUGIN_SIZE_BUDGET);
    printf("%-16s %8s %8s  %-7s %s\n", "DLL", "bytes", "budget", "verdict", "imports");
    int failures = 0;
    for (const std::string& path : paths) {
        const std::string name = file_name(path);
        BudgetCheck c = check_budget(path);
        if (!c.within()) ++failures;
        printf("%-16s %8lld %8lld  %-7s %s\n", name.c_str(), c.size, PLUGIN_SIZE_BUDGET, verdict_of(c),
               joined(c.imports).c_str());
        if (!c.foreign.empty()) printf("%-16s not system DLLs: %s\n", "", joined(c.foreign).c_str());
    }
    if (paths.empty()) {
        printf("no DLL in %s\n", dir.c_str());
        return 1;
    }
    printf("\n%d DLL(s), %d outside the budget\n", (int)paths.size(), failures);
    return failures ? 1 : 0;
}
