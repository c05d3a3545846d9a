// The table of checks. Each check adds itself from its own file (RegisterCheck);
// the output, the child's report and the tests take their names from here.
#include "check.h"

#include <algorithm>

namespace filter_check {

// Filled during static initialisation, before main; a function-local table so
// that the registrations of every file find it built, whatever their order.
static std::vector<Check>& registry()
{
    static std::vector<Check> table;
    return table;
}

RegisterCheck::RegisterCheck(int order, const char* name, CheckFunction run, int parts)
{
    std::vector<Check>& table = registry();
    Check check = {order, name, run, order < HOST_CHECKS_FROM ? 1 : std::max(1, parts)};
    table.insert(std::upper_bound(table.begin(), table.end(), check,
                                  [](const Check& a, const Check& b) { return a.order < b.order; }),
                 check);
}

const std::vector<Check>& checks() { return registry(); }

int check_count() { return (int)registry().size(); }

int find_check(const std::string& name)
{
    for (int c = 0; c < check_count(); ++c)
        if (name == checks()[c].name) return c;
    return -1;
}

const char* const VERDICT_NAMES[] = {"", "pass", "FAIL", "n/a"};
const char* const FIGURE_NAMES[FIG_COUNT] = {"messages", "fault-runs", "cycles", "frames"};

}  // namespace filter_check
