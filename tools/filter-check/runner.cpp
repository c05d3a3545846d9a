// The runner: the child's report protocol and crash handler, and the
// parent's scheduler that starts a child per plug-in and carries on past a
// crash or a hang.
#include "runner.h"

#include "timeline_standin.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace filter_check {

namespace {

// --- The child's report -------------------------------------------------------
//
// The child writes one line per event straight to a file, so that whatever
// it wrote before a crash is still there for the parent.

HANDLE report_file = INVALID_HANDLE_VALUE;

void report(const std::string& line)
{
    std::string l = line + "\n";
    DWORD written;
    if (report_file != INVALID_HANDLE_VALUE)
        WriteFile(report_file, l.data(), (DWORD)l.size(), &written, nullptr);
}

std::string module_offset(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)address, &module))
        return format("%p", address);
    return format("%s+0x%x", file_name(module_path(module)).c_str(),
                  (unsigned)((BYTE*)address - (BYTE*)module));
}

// What the check is doing now, for a crash or a stuck plug-in to name.
std::string current_step;
int calls_in_step = 0;

// More host calls than any one command of a sound plug-in makes: it is
// looping, and the bounded log would hide it.
const int STUCK_CALLS = 1000000;

LONG WINAPI report_crash(EXCEPTION_POINTERS* e)
{
    const EXCEPTION_RECORD* x = e->ExceptionRecord;
    std::string what = current_step;
    if (x->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && x->NumberParameters >= 2) {
        std::string note = fault_address_note((const void*)x->ExceptionInformation[1]);
        if (!note.empty()) what += (what.empty() ? "" : ": ") + note;
    }
    report(format("crash\t%08X\t%s\t", (unsigned)x->ExceptionCode,
                  module_offset(x->ExceptionAddress).c_str()) +
           what);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void watch_call(const LoggedCall& call)
{
    if (++calls_in_step < STUCK_CALLS) return;
    report(format("stuck\t%d\t%s\t", calls_in_step, service_name(call.service)) + current_step);
    TerminateProcess(GetCurrentProcess(), 5);
}

// What the host itself saw the plug-in do against its contract. Frames
// outside the project the checks count themselves, and edit handles the
// guard reports with the step they came in. Input the timeline stand-in
// cannot take breaks no contract of the host's: our own tests hold the
// tools to it, a plug-in author's run does not fail on it.
std::string host_breaches()
{
    std::vector<std::string> seen;
    for (const Violation& v : take_violations())
        if (v.kind != VIOLATION_FRAME_OUTSIDE && v.kind != VIOLATION_FOREIGN_EDIT_HANDLE &&
            v.kind != VIOLATION_TIMELINE_INPUT)
            seen.push_back(v.sentence);
    return seen.empty() ? std::string()
                        : format("the host saw %d breaches of its contract (", (int)seen.size()) +
                              join_capped(seen) + ")";
}

void add_finding_if(std::string& findings, const std::string& finding)
{
    if (!finding.empty()) add_finding(findings, finding);
}

}  // namespace

const std::string& step_name() { return current_step; }

void step(const std::string& what)
{
    current_step = what;
    std::replace(current_step.begin(), current_step.end(), '\n', ' ');
    std::replace(current_step.begin(), current_step.end(), '\t', ' ');
    calls_in_step = 0;
}

// --- The child: one plug-in, from one check on --------------------------------------------

int run_child(const std::string& plugin, int first_check, const std::string& report_path,
              const Options& o)
{
    report_file = CreateFileA(report_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (report_file == INVALID_HANDLE_VALUE) return 2;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(report_crash);
    host().call_watch = watch_call;
    // The host's own timeline component is always loaded; the timeline
    // tools find it by its title.
    install_timeline();
    install_host_guard();
    for (int c = first_check; c < check_count(); ++c) {
        CheckContext context;
        context.path = plugin;
        context.options = o;
        report(format("begin\t%s", checks()[c].name));
        step("");
        take_violations();
        CheckResult r = checks()[c].run(context);
        std::string breaches = take_bad_edit_handles();
        add_finding_if(breaches, host_breaches());
        if (!breaches.empty()) {
            if (r.verdict != VERDICT_FAIL) r.detail.clear();
            r.verdict = VERDICT_FAIL;
            add_finding(r.detail, breaches);
        }
        for (int f = 0; f < FIG_COUNT; ++f)
            if (context.figures[f])
                report(format("figure\t%s\t%d", FIGURE_NAMES[f], context.figures[f]));
        std::string detail = r.detail;
        std::replace(detail.begin(), detail.end(), '\n', ' ');
        std::replace(detail.begin(), detail.end(), '\t', ' ');
        report(format("result\t%s\t%s\t", checks()[c].name, VERDICT_NAMES[r.verdict]) + detail);
    }
    CloseHandle(report_file);
    return 0;
}


namespace {

// --- The parent: one child per plug-in, carried on past a crash or hang -------------------

Verdict verdict_named(const std::string& name)
{
    for (Verdict v : {VERDICT_PASS, VERDICT_FAIL, VERDICT_NOT_APPLICABLE})
        if (name == VERDICT_NAMES[v]) return v;
    return VERDICT_NONE;
}

std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t cut = line.find(sep, start);
        out.push_back(line.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) return out;
        start = cut + 1;
    }
}

// One child process at work on one plug-in.
struct Child {
    PluginReport* rep = nullptr;
    int first_check = 0;
    HANDLE process = nullptr;
    DWORD started = 0;
    std::string report_path;
};

bool start_child(PluginReport& rep, const Options& o, Child& child)
{
    child.rep = &rep;
    child.first_check = rep.next_check;
    char dir[MAX_PATH], file[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "fck", 0, file)) {
        rep.results[rep.next_check] = {VERDICT_FAIL, "no temporary file for the report"};
        ++rep.next_check;
        return false;
    }
    child.report_path = file;
    std::string cmd = format("\"%s\" --cycles %d --max-size %lld --child \"%s\" \"%s\" \"%s\"",
                             module_path().c_str(), o.cycles, o.max_size,
                             checks()[rep.next_check].name, file, rep.path.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        rep.results[rep.next_check] = {VERDICT_FAIL, format("the child did not start (error %lu)",
                                                            GetLastError())};
        ++rep.next_check;
        DeleteFileA(file);
        return false;
    }
    CloseHandle(pi.hThread);
    child.process = pi.hProcess;
    child.started = GetTickCount();
    rep.running = true;
    return true;
}

// Reads what the child reported. A check it began and did not finish
// failed; the next child starts after it.
void finish_child(Child& child, bool hung, const Options& o)
{
    PluginReport& rep = *child.rep;
    if (hung) {
        TerminateProcess(child.process, 4);
        WaitForSingleObject(child.process, 10000);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    CloseHandle(child.process);
    int current = child.first_check;
    std::string crash, stuck;
    std::string lines;
    read_file(child.report_path, lines);
    for (const std::string& l : split(lines, '\n')) {
        std::vector<std::string> f = split(l, '\t');
        if (f[0] == "begin" && f.size() >= 2) {
            if (find_check(f[1]) >= 0) current = find_check(f[1]);
        } else if (f[0] == "figure" && f.size() >= 3) {
            for (int i = 0; i < FIG_COUNT; ++i)
                if (f[1] == FIGURE_NAMES[i]) rep.figures[i] += atoll(f[2].c_str());
        } else if (f[0] == "result" && f.size() >= 4) {
            int c = find_check(f[1]);
            if (c < 0) continue;
            rep.results[c].verdict = verdict_named(f[2]);
            rep.results[c].detail = f[3];
            current = c + 1;
        } else if (f[0] == "crash" && f.size() >= 3) {
            crash = format("crashed: exception 0x%s at %s", f[1].c_str(), f[2].c_str());
            if (f.size() >= 4 && !f[3].empty()) crash += ", " + f[3];
        } else if (f[0] == "stuck" && f.size() >= 4) {
            stuck = format("hung: %s host calls, the last to %s, without returning", f[1].c_str(),
                           f[2].c_str());
            if (!f[3].empty()) stuck += ", " + f[3];
        }
    }
    DeleteFileA(child.report_path.c_str());
    rep.running = false;
    if (current >= check_count()) {
        rep.next_check = check_count();
        return;
    }
    CheckResult& r = rep.results[current];
    r.verdict = VERDICT_FAIL;
    if (hung) r.detail = format("hung: no answer within %d s", o.timeout_seconds);
    else if (!crash.empty()) r.detail = crash;
    else if (!stuck.empty()) r.detail = stuck;
    else r.detail = format("the process ended with code 0x%lx", (unsigned long)code);
    rep.next_check = current + 1;
}

}  // namespace

void check_all(std::vector<PluginReport>& reps, const Options& o,
               void (*done)(const PluginReport&))
{
    std::vector<Child> running;
    size_t printed = 0;
    const DWORD timeout_ms = (DWORD)o.timeout_seconds * 1000;
    for (;;) {
        for (PluginReport& rep : reps) {
            if ((int)running.size() >= o.jobs) break;
            if (rep.done() || rep.running) continue;
            Child c;
            if (start_child(rep, o, c)) running.push_back(c);
        }
        while (printed < reps.size() && reps[printed].done()) done(reps[printed++]);
        if (running.empty()) {
            if (printed == reps.size()) return;
            continue;   // a child failed to start; its plug-in moved on
        }
        std::vector<HANDLE> handles;
        DWORD wait = timeout_ms;
        DWORD now = GetTickCount();
        for (const Child& c : running) {
            handles.push_back(c.process);
            DWORD elapsed = now - c.started;
            wait = std::min(wait, elapsed >= timeout_ms ? 0 : timeout_ms - elapsed);
        }
        WaitForMultipleObjects((DWORD)handles.size(), handles.data(), FALSE, wait);
        now = GetTickCount();
        for (size_t i = 0; i < running.size();) {
            bool ended = WaitForSingleObject(running[i].process, 0) == WAIT_OBJECT_0;
            bool hung = !ended && now - running[i].started >= timeout_ms;
            if (ended || hung) {
                finish_child(running[i], hung, o);
                running.erase(running.begin() + i);
            } else {
                ++i;
            }
        }
    }
}

Tally tally(const PluginReport& rep)
{
    Tally t;
    for (const CheckResult& r : rep.results) {
        if (r.verdict != VERDICT_NOT_APPLICABLE) ++t.run;
        if (r.verdict == VERDICT_FAIL) ++t.failed;
    }
    return t;
}

std::string verdict_line(const PluginReport& rep)
{
    Tally t = tally(rep);
    return format("%s: %d checks run, %d failed", t.failed ? "FAILED" : "passed", t.run, t.failed);
}

}  // namespace filter_check
