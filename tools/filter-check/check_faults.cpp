// host faults: every command, once for each host call it makes with that
// one call failing.
#include "check.h"

#include "resource_watch.h"

#include <algorithm>

namespace filter_check {

namespace {

// Services whose refusal tells the caller the action cannot be done at all:
// no project, no selection, no host record. A refused current_frame is
// frame 0 and a refused frame_total an empty project, neither told apart
// from a real answer (a step clamped into an empty project lands on frame
// 0, which no host takes); a refused per-frame read or push_undo leaves only
// that step undone.
bool is_precondition(Service s)
{
    switch (s) {
    case SVC_HAS_PROJECT:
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

// A read the host refused, followed by a write of the same thing (a frame's
// status, the selection, the frame count): the plug-in wrote back what it
// was never given. Empty when there is none.
std::string rewrite_after_refusal(const std::vector<LoggedCall>& log, int refused)
{
    if (refused >= (int)log.size()) return "";
    const LoggedCall& read = log[refused];
    for (size_t i = refused + 1; i < log.size(); ++i) {
        const LoggedCall& c = log[i];
        if (read.service == SVC_READ_FRAME_STATE && c.service == SVC_WRITE_FRAME_STATE &&
            c.args[0] == read.args[0])
            return format("wrote the status of frame %d though reading it was refused",
                          c.args[0]);
        if (read.service == SVC_READ_SELECTION && c.service == SVC_WRITE_SELECTION)
            return format("wrote the selection (%d to %d) though reading it was refused",
                          c.args[0], c.args[1]);
        if (read.service == SVC_FRAME_TOTAL && c.service == SVC_SET_FRAME_TOTAL)
            return format("set the frame count to %d though reading it was refused", c.args[0]);
    }
    return "";
}

}  // namespace

static CheckResult check_faults(CheckContext& context)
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
    // Each command once as it is, so that what a plug-in makes once and
    // keeps does not count; after that, the fault runs must hold nothing more.
    watch_module(p->module);
    SharedHold shared0 = shared_hold();
    // Each run, and the allocations made before it.
    struct Run {
        std::string what;
        int allocations;
    };
    std::vector<Run> ran;
    auto begin_run = [&](const std::string& what) {
        step(what);
        ran.push_back({what, watch_tally().allocation_calls});
    };
    std::vector<std::vector<LoggedCall>> clean_logs;
    for (const Command& c : commands) {
        standard_project();
        begin_run(c.label + " on the standard project");
        run_command(p, c);
        clean_logs.push_back(host().log);
    }
    const size_t first_fault_run = ran.size();
    WatchTally held = watch_tally();
    std::vector<HWND> windows = process_windows();
    for (size_t ci = 0; ci < commands.size(); ++ci) {
        const Command& c = commands[ci];
        const std::vector<LoggedCall>& clean = clean_logs[ci];
        int n = std::min((int)clean.size(), MAX_FAULTS_PER_COMMAND);
        bool changed_before = false;   // a change was made before call k in the clean run
        for (int k = 0; k < n; ++k) {
            // A refused selection is tried with both answers the host may leave.
            // What a plug-in writes after the refusal counts only when it
            // follows the answer: a selection set from the current frame
            // alone, say, never used what the read left.
            int answers = clean[k].service == SVC_READ_SELECTION ? 2 : 1;
            std::string outcome[2];
            std::vector<std::string> followed[2];
            for (int answer = 0; answer < answers; ++answer) {
                standard_project();
                std::string original = project_fingerprint();
                std::string what = format("%s with call %d (%s) failing", c.label.c_str(), k + 1,
                                          service_name(clean[k].service));
                if (answer) what += ", its answer two frames near the start";
                begin_run(what);
                host().fail_call_index = k;
                host().refused_selection = answer;
                run_command(p, c);
                host().fail_call_index = -1;
                host().refused_selection = 0;
                ++runs;
                std::string now = project_fingerprint();
                outcome[answer] = now;
                std::string rewrite = rewrite_after_refusal(host().log, k);
                if (!rewrite.empty()) followed[answer].push_back(what + ": " + rewrite);
                if (host().outside_frame_calls)
                    findings.push_back(what + format(": %d calls named a frame outside the project",
                                                        host().outside_frame_calls));
                for (int w = 0; w < HOST_WINDOWS; ++w) {
                    HWND window = host_window(w, p->window);
                    if (!window || IsWindowEnabled(window)) continue;
                    findings.push_back(what + ": left " + HOST_WINDOW_NAMES[w] + " disabled");
                    EnableWindow(window, TRUE);
                }
                if (!changed_before && is_precondition(clean[k].service)) {
                    ++refused;
                    if (now != original) followed[answer].push_back(what + ": the project changed");
                }
            }
            if (answers == 1 || outcome[0] != outcome[1])
                for (int answer = 0; answer < answers; ++answer)
                    findings.insert(findings.end(), followed[answer].begin(), followed[answer].end());
            changed_before |= changes_project(clean[k].service);
        }
    }
    figures[FIG_FAULT_RUNS] += runs;
    WatchTally now = watch_tally();
    if (now.live_gdi_objects > held.live_gdi_objects)
        findings.push_back(format("GDI objects held grew from %d to %d over %d fault runs",
                                  held.live_gdi_objects, now.live_gdi_objects, runs) +
                           gdi_growth(held));
    std::string grown = new_windows(windows, format("over %d fault runs", runs));
    if (!grown.empty()) findings.push_back(grown);
    ran.push_back({"", now.allocation_calls});
    unload_plugin(p);
    // What a run leaves held after on_exit and the unload is lost for good;
    // what the plug-in keeps and gives back then (its heap destroyed, say)
    // is its state.
    int lost = 0;
    long long lost_bytes = 0;
    std::string first_lost;
    for (size_t i = first_fault_run; i + 1 < ran.size(); ++i) {
        long long bytes, later_bytes;
        int blocks = live_blocks_made_after(ran[i].allocations, &bytes) -
                     live_blocks_made_after(ran[i + 1].allocations, &later_bytes);
        if (blocks <= 0) continue;
        if (first_lost.empty())
            first_lost = format("%d (%lld bytes) from %s", blocks, bytes - later_bytes,
                                ran[i].what.c_str());
        lost += blocks;
        lost_bytes += bytes - later_bytes;
    }
    if (lost)
        findings.push_back(format("%d memory blocks (%lld bytes) made in the %d fault runs were "
                                  "still held after on_exit and the unload, the first %s",
                                  lost, lost_bytes, runs, first_lost.c_str()));
    std::vector<std::string> shared =
        shared_growth(shared0, format("over %d runs of the commands, after on_exit and the unload",
                                      (int)ran.size() - 1));
    findings.insert(findings.end(), shared.begin(), shared.end());
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d commands, %d runs with one host call failing (%d of them a "
                            "refused precondition); project kept, no frame outside it",
                            (int)commands.size(), runs, refused)
                   : join_capped(findings);
    return r;
}

static const RegisterCheck registered(80, "host faults", check_faults);

}  // namespace filter_check
