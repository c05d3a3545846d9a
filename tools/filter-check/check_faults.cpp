// host faults: every command, once for each host call it makes with that
// one call failing.
#include "check.h"

#include <algorithm>

namespace filter_check {

namespace {

// Services whose refusal tells the caller the action cannot be done at all:
// no project, no frames, no selection, no host record. A refused
// current_frame is frame 0 and cannot be told apart; a refused per-frame read
// or push_undo leaves only that step undone.
bool is_precondition(Service s)
{
    switch (s) {
    case SVC_HAS_PROJECT:
    case SVC_FRAME_TOTAL:
    case SVC_READ_SELECTION:
    case SVC_READ_HOST_INFO:
    case SVC_READ_SOURCE_INFO:
    case SVC_FILTER_ENABLED:
        return true;
    default:
        return false;
    }
}

bool changes_project(Service s)
{
    switch (s) {
    case SVC_JUMP_TO_FRAME:
    case SVC_SET_FRAME_TOTAL:
    case SVC_DUPLICATE_FRAME:
    case SVC_DUPLICATE_PICTURE:
    case SVC_WRITE_FRAME_STATE:
    case SVC_WRITE_SELECTION:
        return true;
    default:
        return false;
    }
}

const int MAX_FAULTS_PER_COMMAND = 64;

}  // namespace

CheckResult check_faults(CheckContext& context)
{
    const std::string& path = context.path;
    int* figures = context.figures;
    CheckResult r;
    Plugin* p = start_for_check(path, r);
    if (!p) return r;
    settle();
    std::vector<Command> commands = commands_of(p);
    if (commands.empty()) return not_applicable(p, "no push buttons, numbered labels or shortcuts");
    std::vector<std::string> findings;
    int runs = 0, refused = 0;
    for (const Command& c : commands) {
        standard_project();
        run_command(p, c);
        std::vector<LoggedCall> clean = host().log;
        int n = std::min((int)clean.size(), MAX_FAULTS_PER_COMMAND);
        bool changed_before = false;   // a change was made before call k in the clean run
        for (int k = 0; k < n; ++k) {
            standard_project();
            std::string original = project_fingerprint();
            host().fail_call_index = k;
            run_command(p, c);
            host().fail_call_index = -1;
            ++runs;
            std::string now = project_fingerprint();
            std::string what = format("%s with call %d (%s) failing", c.label.c_str(), k + 1,
                                      service_name(clean[k].service));
            if (host().outside_frame_calls)
                findings.push_back(what + format(": %d calls named a frame outside the project",
                                                    host().outside_frame_calls));
            if (!changed_before && is_precondition(clean[k].service)) {
                ++refused;
                if (now != original) findings.push_back(what + ": the project changed");
            }
            changed_before |= changes_project(clean[k].service);
        }
    }
    figures[FIG_FAULT_RUNS] += runs;
    unload_plugin(p);
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d commands, %d runs with one host call failing (%d of them a "
                            "refused precondition); project kept, no frame outside it",
                            (int)commands.size(), runs, refused)
                   : join_capped(findings);
    return r;
}

}  // namespace filter_check
