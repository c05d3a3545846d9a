// Runs the checks of each plug-in in child processes of its own, so that a
// crash or a hang is reported against the check it happened in and the run
// goes on with the next check in a new child.
#pragma once

#include "check.h"

#include <string>
#include <vector>

namespace filter_check {

enum CheckState { CHECK_WAITING, CHECK_RUNNING, CHECK_DONE };

// One child's worth of work: a check, or one part of a check.
struct Piece {
    int check = 0;
    int part = 0;
    int parts = 1;
    CheckState state = CHECK_WAITING;
    CheckResult result;
    bool unused = false;   // a part the plug-in has too little work for
};
// Every check's pieces, in the order of the checks.
std::vector<Piece> all_pieces();

struct PluginReport {
    std::string path;
    std::vector<CheckResult> results = std::vector<CheckResult>(check_count());   // by check
    std::vector<Piece> pieces = all_pieces();
    long long figures[FIG_COUNT] = {};
    // Whether the host can use it, once the first checks found out: empty
    // when it can, else the reason the later checks skip.
    bool usable_known = false;
    std::string unusable;
    std::string load_failure;   // the load itself crashed or hung
    int parts = 0;              // into how many parts its long checks divide
    long long used_ms = 0;      // time during which a child of it ran
    // A child of it crashed or hung: what it did may have corrupted its
    // process (a heap, a stack), so each later check gets a child of its own.
    bool died = false;
    bool printed = false;
    bool done() const;
};

// The child: runs count checks of one plug-in from first_check on (or one
// part of one), reporting each to the file at report_path as it goes.
// Returns the exit code.
struct ChildOptions {
    std::string plugin;
    int first_check = 0;
    int count = 1;
    int part = 0;
    int parts = 1;
    std::string report_path;
    std::string stop_event;     // set by the parent to cut the child short
    std::string load_failure;   // the load crashed or hung in an earlier child
};
int run_child(const ChildOptions& child, const Options& o);

// The parent: runs the children, up to o.jobs at a time, and hands each
// plug-in's report to done() as soon as all its checks are in.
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
