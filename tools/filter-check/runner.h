// Runs the checks of each plug-in in child processes of its own, so that a
// crash or a hang is reported against the check it happened in and the run
// goes on with the next check in a new child.
#pragma once

#include "check.h"

#include <string>
#include <vector>

namespace filter_check {

struct PluginReport {
    std::string path;
    std::vector<CheckResult> results = std::vector<CheckResult>(check_count());
    long long figures[FIG_COUNT] = {};
    int next_check = 0;       // where the next child starts
    bool running = false;
    bool done() const { return next_check >= check_count(); }
};

// The child: runs the checks of one plug-in from first_check on, reporting
// each to the file at report_path as it goes. Returns the exit code.
int run_child(const std::string& plugin, int first_check, const std::string& report_path,
              const Options& o);

// The parent: runs the children, up to o.jobs at a time, and hands each
// plug-in's report to done() in the order the plug-ins were named.
void check_all(std::vector<PluginReport>& reps, const Options& o,
               void (*done)(const PluginReport&));

// What a plug-in's checks came to.
struct Tally {
    int run = 0;       // checks that applied
    int failed = 0;
};
Tally tally(const PluginReport& rep);
// "passed: 5 checks run, 0 failed" or "FAILED: ...".
std::string verdict_line(const PluginReport& rep);

}  // namespace filter_check
