// The checks, in the order they run. The output, the child's report and the
// tests take their names from here.
#include "check.h"

namespace filter_check {

const Check CHECKS[] = {
    {"export", check_export},
    {"record", check_record},
    {"size and imports", check_imports},
    {"life cycle", check_life_cycle},
    {"message storm", check_storm},
    {"frame extremes", check_frames},
    {"inputs", check_inputs},
    {"host faults", check_faults},
    {"project data", check_project_data},
    {"resources", check_resources},
};
const int CHECK_COUNT = sizeof CHECKS / sizeof CHECKS[0];

int find_check(const std::string& name)
{
    for (int c = 0; c < CHECK_COUNT; ++c)
        if (name == CHECKS[c].name) return c;
    return -1;
}

const char* const VERDICT_NAMES[] = {"", "pass", "FAIL", "n/a"};
const char* const FIGURE_NAMES[FIG_COUNT] = {"messages", "fault-runs", "cycles", "frames"};

}  // namespace filter_check
