// The runner: the child's report protocol, crash handler and watchdog, and
// the parent's scheduler that starts children for each plug-in's checks,
// side by side, and carries on past a crash or a hang.
#include "runner.h"

#include "fault_guard.h"
#include "resource_watch.h"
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

// The name a DLL gives itself in its export table, read from memory: the
// loader's lock, which a crash in DllMain holds, is not needed.
std::string image_name(const BYTE* base)
{
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || !exports.VirtualAddress) return "";
    const IMAGE_EXPORT_DIRECTORY* dir =
        (const IMAGE_EXPORT_DIRECTORY*)(base + exports.VirtualAddress);
    return dir->Name ? std::string((const char*)base + dir->Name) : std::string();
}

std::string module_offset(const void* address)
{
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) != sizeof info || info.Type != MEM_IMAGE)
        return format("%p", address);
    const BYTE* base = (const BYTE*)info.AllocationBase;
    std::string name = base == (const BYTE*)GetModuleHandleA(nullptr) ? "filter-check.exe"
                                                                       : image_name(base);
    if (name.empty()) name = format("the module at %p", base);
    return format("%s+0x%x", name.c_str(), (unsigned)((const BYTE*)address - base));
}

// What the exception code means, for an author who does not know them by heart.
std::string exception_meaning(const EXCEPTION_RECORD* e)
{
    switch (e->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
        if (e->NumberParameters >= 2) {
            uintptr_t address = e->ExceptionInformation[1];
            bool unset = address >> 16 == STACK_PAINT >> 16;
            return format("an access violation %s address 0x%08lx%s",
                          e->ExceptionInformation[0] == 1   ? "writing"
                          : e->ExceptionInformation[0] == 8 ? "executing"
                                                            : "reading",
                          (unsigned long)address,
                          unset ? ", a pointer the plug-in never set: filter-check fills a "
                                  "callback's stack with 0xfeeefeee before the call"
                                : "");
        }
        return "an access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "an integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "an integer overflow";
    case EXCEPTION_STACK_OVERFLOW: return "a stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "a privileged instruction";
    case EXCEPTION_BREAKPOINT: return "a breakpoint";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "a floating-point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return "an invalid floating-point operation";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "an array bound exceeded";
    case EXCEPTION_IN_PAGE_ERROR: return "a page that could not be read in";
    case 0xC0000374: return "a corrupted heap";
    case 0xC0000409: return "a stack buffer overrun";
    case 0xE06D7363: return "a C++ exception not caught";
    default: return "";
    }
}

// --- What the child is doing now ---------------------------------------------------
//
// The step and the callback are read by the crash handler and by the
// watchdog thread, so they live under a lock, and in fixed buffers the
// watchdog can copy without allocating.

CRITICAL_SECTION state_lock;
std::string current_step;
char step_text[600];
LONG step_serial = 0;
int calls_in_step = 0;
const InCallback* innermost = nullptr;
struct StateLock {
    StateLock() { InitializeCriticalSection(&state_lock); }
} state_lock_made;

LONG crash_taken = 0;

struct State {
    char step[sizeof step_text];
    char callback[200];
};

void callback_text(const InCallback* c, char* out, size_t size)
{
    if (!c) {
        snprintf(out, size, "outside any callback");
        return;
    }
    char message[64];
    if (c->message || c->wparam || c->lparam)
        snprintf(out, size, "in %s (%s, wparam 0x%lx, lparam 0x%lx)", c->name,
                 message_name(c->message, message, sizeof message), (unsigned long)c->wparam,
                 (unsigned long)c->lparam);
    else
        snprintf(out, size, "in %s", c->name);
}

// A thread that crashed holding the lock never gives it back: after a
// second, the state goes unnamed.
State state_now()
{
    State s = {"", "in a step that could not be read"};
    for (int i = 0; i < 100; ++i, Sleep(10)) {
        if (!TryEnterCriticalSection(&state_lock)) continue;
        memcpy(s.step, step_text, sizeof s.step);
        callback_text(innermost, s.callback, sizeof s.callback);
        LeaveCriticalSection(&state_lock);
        break;
    }
    return s;
}

// "<step>, in <callback>" or "in <callback>".
std::string where_now()
{
    State s = state_now();
    if (!s.step[0]) return s.callback;
    if (strncmp(s.callback, "in ", 3) == 0 && strcmp(s.callback + 3, s.step) == 0) return s.step;
    return format("%s, %s", s.step, s.callback);
}

// More host calls than any one command of a sound plug-in makes: it is
// looping, and the bounded log would hide it.
const int STUCK_CALLS = 1000000;

// A crash is written up on the crashing thread, which may hold the heap's
// lock (a fault inside the allocator); a stack overflow, which leaves that
// thread no stack to do it with, by the watchdog thread.
EXCEPTION_RECORD crash_record;
HANDLE crashed = nullptr;

void write_crash()
{
    std::string meaning = exception_meaning(&crash_record);
    std::string where = where_now();
    // A fault in a page the host fenced says which of its buffers was hit.
    if (crash_record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && crash_record.NumberParameters >= 2) {
        std::string note = fault_address_note((const void*)crash_record.ExceptionInformation[1]);
        if (!note.empty()) where += (where.empty() ? "" : ": ") + note;
    }
    report(format("crash\t%08X\t%s\t%s\t", (unsigned)crash_record.ExceptionCode,
                  module_offset(crash_record.ExceptionAddress).c_str(), meaning.c_str()) +
           where);
    TerminateProcess(GetCurrentProcess(), 3);
}

LONG WINAPI report_crash(EXCEPTION_POINTERS* e)
{
    if (InterlockedExchange(&crash_taken, 1) != 0) Sleep(INFINITE);   // one report
    crash_record = *e->ExceptionRecord;
    if (crash_record.ExceptionCode != EXCEPTION_STACK_OVERFLOW) write_crash();
    SetEvent(crashed);
    Sleep(INFINITE);
    return EXCEPTION_EXECUTE_HANDLER;
}

void watch_call(const LoggedCall& call)
{
    if (++calls_in_step < STUCK_CALLS) return;
    report(format("stuck\t%d\t%s\t", calls_in_step, service_name(call.service)) + where_now());
    TerminateProcess(GetCurrentProcess(), 5);
}

// The watchdog: a step that goes on longer than the limit is a hang, named
// with the step and the callback it is in; the parent's event cuts the
// child short when the plug-in's time is up.
struct Watchdog {
    DWORD step_limit_ms = 0;
    HANDLE stop = nullptr;
};
Watchdog watchdog;

DWORD WINAPI watch_steps(void*)
{
    LONG seen = -1;
    DWORD since = GetTickCount();
    for (;;) {
        HANDLE events[] = {crashed, watchdog.stop};
        DWORD woke = WaitForMultipleObjects(watchdog.stop ? 2 : 1, events, FALSE, 100);
        if (woke == WAIT_OBJECT_0) write_crash();
        bool stopped = woke == WAIT_OBJECT_0 + 1;
        LONG serial = InterlockedCompareExchange(&step_serial, 0, 0);
        if (!stopped && serial != seen) {
            seen = serial;
            since = GetTickCount();
            continue;
        }
        if (!stopped && GetTickCount() - since < watchdog.step_limit_ms) continue;
        char line[1024];
        snprintf(line, sizeof line, "%s\t%lu\t%s\n", stopped ? "cut" : "hung",
                 (unsigned long)(watchdog.step_limit_ms / 1000), where_now().c_str());
        DWORD written;
        WriteFile(report_file, line, (DWORD)strlen(line), &written, nullptr);
        TerminateProcess(GetCurrentProcess(), 4);
    }
}

// What the host itself saw the plug-in do against its contract, the
// timeline component's included. Frames outside the project the checks
// count themselves, and edit handles the guard reports with the step they
// came in.
std::string host_breaches()
{
    std::vector<std::string> seen;
    for (const Violation& v : take_violations())
        if (v.kind != VIOLATION_FRAME_OUTSIDE && v.kind != VIOLATION_FOREIGN_EDIT_HANDLE)
            seen.push_back(v.sentence);
    return seen.empty() ? std::string()
                        : format("the host saw %d breach%s of its contract (", (int)seen.size(),
                                 seen.size() == 1 ? "" : "es") +
                              join_capped(seen) + ")";
}

void add_finding_if(std::string& findings, const std::string& finding)
{
    if (!finding.empty()) add_finding(findings, finding);
}

std::string one_line(std::string s)
{
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

}  // namespace

const std::string& step_name() { return current_step; }

void step(const std::string& what)
{
    EnterCriticalSection(&state_lock);
    current_step = one_line(what);
    snprintf(step_text, sizeof step_text, "%s", current_step.c_str());
    ++step_serial;
    LeaveCriticalSection(&state_lock);
    calls_in_step = 0;
}

InCallback::InCallback(const char* name, UINT message, WPARAM wparam, LPARAM lparam)
    : name(name), message(message), wparam(wparam), lparam(lparam)
{
    EnterCriticalSection(&state_lock);
    outer = innermost;
    innermost = this;
    LeaveCriticalSection(&state_lock);
}

InCallback::~InCallback()
{
    EnterCriticalSection(&state_lock);
    innermost = outer;
    LeaveCriticalSection(&state_lock);
}

// --- The child: some checks of one plug-in ------------------------------------------------

// Into how many parts a long check of this plug-in is worth dividing: its
// inputs (each setting at both ends) times its commands (each button and
// label), in shares of about what a part does in a second or two.
static int parts_for(const std::string& path)
{
    RawLoad raw = raw_load(path);
    int parts = 1;
    if (raw.table) {
        int settings = raw.table->slider_count + raw.table->checkbox_count;
        int work = (2 * settings + 6) * (settings + 1);
        parts = std::max(1, std::min(8, (work + 149) / 150));
    }
    if (raw.module) FreeLibrary(raw.module);
    return parts;
}

int run_child(const ChildOptions& child, const Options& o)
{
    report_file = CreateFileA(child.report_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (report_file == INVALID_HANDLE_VALUE) return 2;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(report_crash);
    // The host has no console: a plug-in that opens one is seen to.
    FreeConsole();
    watchdog.step_limit_ms = (DWORD)o.step_timeout_seconds * 1000;
    if (!child.stop_event.empty())
        watchdog.stop = OpenEventA(SYNCHRONIZE, FALSE, child.stop_event.c_str());
    crashed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE dog = CreateThread(nullptr, 0, watch_steps, nullptr, 0, nullptr);
    if (dog) CloseHandle(dog);
    host().call_watch = watch_call;
    watch_context(where_now);
    // The host's own timeline component is always loaded; the timeline
    // tools find it by its title.
    install_timeline();
    install_host_guard();
    if (!child.load_failure.empty()) cannot_load(child.load_failure);
    int end = std::min(check_count(), child.first_check + child.count);
    // The first checks' child also finds whether the host can use the
    // plug-in, and whether its long checks are worth dividing; a crash or
    // hang in that load is the load's.
    int parts = 1;
    if (child.first_check < end && checks()[child.first_check].order < HOST_CHECKS_FROM) {
        report("begin\t(load)");
        std::string why = skip_reason(child.plugin);
        if (why.empty()) parts = parts_for(child.plugin);
        report(format("parts\t%d", parts));
        report("usable\t" + one_line(why));
    }
    // What a process sets up once, on the first start of a plug-in, is not
    // the plug-in's to answer for: a child that runs a later check alone
    // starts and stops it once before.
    else if (skip_reason(child.plugin).empty()) {
        step("a first start and stop, before the check");
        if (Plugin* p = load_for_check(child.plugin)) {
            settle();
            unload_plugin(p);
        }
        take_bad_edit_handles();
        take_violations();
    }
    for (int c = child.first_check; c < end; ++c) {
        // Worth dividing: the parent runs the later checks side by side.
        if (parts > 1 && checks()[c].order >= HOST_CHECKS_FROM) {
            report("stop");
            break;
        }
        CheckContext context;
        context.path = child.plugin;
        context.options = o;
        context.parts = child.count == 1 ? std::max(1, std::min(child.parts, checks()[c].parts)) : 1;
        context.part = std::min(child.part, context.parts - 1);
        report(format("begin\t%s", checks()[c].name));
        step("");
        take_violations();
        DWORD started = GetTickCount();
        CheckResult r = checks()[c].run(context);
        DWORD ms = GetTickCount() - started;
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
        report(format("result\t%s\t%s\t%lu\t", checks()[c].name, VERDICT_NAMES[r.verdict],
                      (unsigned long)ms) +
               one_line(r.detail));
    }
    CloseHandle(report_file);
    return 0;
}


namespace {

// --- The parent: children for each plug-in, carried on past a crash or hang -------------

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

// Where the checks that find whether the host can use a plug-in end; their
// pieces are the checks themselves.
int first_host_check()
{
    int c = 0;
    while (c < check_count() && checks()[c].order < HOST_CHECKS_FROM) ++c;
    return c;
}

// One child process at work on some checks of one plug-in, or on one part
// of one check.
struct Child {
    PluginReport* rep = nullptr;
    int first_check = 0;
    int count = 0;
    int part = 0;
    HANDLE process = nullptr;
    HANDLE stop = nullptr;
    DWORD started = 0;
    DWORD cut_at = 0;   // when the parent told it to stop; 0 while it runs on
    std::string report_path;
};

int children_started = 0;

int piece_index(const PluginReport& rep, int check, int part)
{
    for (int i = 0; i < (int)rep.pieces.size(); ++i)
        if (rep.pieces[i].check == check && rep.pieces[i].part == part) return i;
    return -1;
}

// The pieces a child works on, in order.
std::vector<int> pieces_of(const Child& child)
{
    std::vector<int> out;
    for (int c = child.first_check; c < child.first_check + child.count; ++c)
        out.push_back(piece_index(*child.rep, c, child.count == 1 ? child.part : 0));
    return out;
}

// A check is done when all its parts are: FAIL when one failed, with the
// findings of each; the parts of a check that passed describe it alike.
void merge_when_done(PluginReport& rep, int check)
{
    CheckResult out;
    std::vector<std::string> details[4];
    for (const Piece& piece : rep.pieces) {
        if (piece.check != check || piece.unused) continue;
        if (piece.state != CHECK_DONE) return;
        out.seconds += piece.result.seconds;
        std::vector<std::string>& d = details[piece.result.verdict];
        if (std::find(d.begin(), d.end(), piece.result.detail) == d.end())
            d.push_back(piece.result.detail);
    }
    out.verdict = !details[VERDICT_FAIL].empty()   ? VERDICT_FAIL
                  : !details[VERDICT_PASS].empty() ? VERDICT_PASS
                                                   : VERDICT_NOT_APPLICABLE;
    for (const std::string& d : details[out.verdict]) add_finding(out.detail, d);
    rep.results[check] = out;
}

void piece_done(PluginReport& rep, int i, const CheckResult& r)
{
    rep.pieces[i].result = r;
    rep.pieces[i].state = CHECK_DONE;
    merge_when_done(rep, rep.pieces[i].check);
}

bool start_child(PluginReport& rep, int first_check, int count, int part, const Options& o,
                 Child& child)
{
    child.rep = &rep;
    child.first_check = first_check;
    child.count = count;
    child.part = part;
    std::vector<int> pieces = pieces_of(child);
    char dir[MAX_PATH], file[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "fck", 0, file)) {
        piece_done(rep, pieces[0], {VERDICT_FAIL, "no temporary file for the report"});
        return false;
    }
    child.report_path = file;
    std::string event = format("filter-check-%lu-%d", GetCurrentProcessId(), ++children_started);
    child.stop = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    std::string cmd = format("\"%s\" --cycles %d --max-size %lld --step-timeout %d --child \"%s\" "
                             "%d \"%s\" --part %d %d --stop-event %s",
                             module_path().c_str(), o.cycles, o.max_size,
                             std::min(o.step_timeout_seconds, o.timeout_seconds),
                             checks()[first_check].name, count, file, part,
                             rep.parts ? rep.parts : checks()[first_check].parts, event.c_str());
    if (!rep.load_failure.empty()) {
        std::string why = rep.load_failure;
        std::replace(why.begin(), why.end(), '"', '\'');
        cmd += " --cannot-load \"" + why + "\"";
    }
    cmd += " \"" + rep.path + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        piece_done(rep, pieces[0], {VERDICT_FAIL, format("the child did not start (error %lu)",
                                                         GetLastError())});
        DeleteFileA(file);
        if (child.stop) CloseHandle(child.stop);
        return false;
    }
    CloseHandle(pi.hThread);
    child.process = pi.hProcess;
    child.started = GetTickCount();
    for (int i : pieces) rep.pieces[i].state = CHECK_RUNNING;
    return true;
}

// Reads what the child reported. A piece it began and did not finish
// failed; the pieces after it wait for a new child.
void finish_child(Child& child, const Options& o)
{
    PluginReport& rep = *child.rep;
    bool killed = WaitForSingleObject(child.process, 0) != WAIT_OBJECT_0;
    if (killed) {
        TerminateProcess(child.process, 4);
        WaitForSingleObject(child.process, 10000);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    CloseHandle(child.process);
    CloseHandle(child.stop);
    DWORD elapsed = GetTickCount() - child.started;
    std::vector<int> pieces = pieces_of(child);
    size_t current = 0;   // among pieces
    bool in_load = false, stopped = false;
    double finished_seconds = 0;
    std::string death;
    std::string lines;
    read_file(child.report_path, lines);
    auto position = [&](const std::string& name) {
        int c = find_check(name);
        for (size_t k = 0; k < pieces.size(); ++k)
            if (c >= 0 && rep.pieces[pieces[k]].check == c) return (int)k;
        return -1;
    };
    for (const std::string& l : split(lines, '\n')) {
        std::vector<std::string> f = split(l, '\t');
        if (f[0] == "begin" && f.size() >= 2) {
            in_load = f[1] == "(load)";
            int k = position(f[1]);
            if (k >= 0) current = k;
        } else if (f[0] == "parts" && f.size() >= 2) {
            rep.parts = std::max(1, atoi(f[1].c_str()));
            for (Piece& piece : rep.pieces)
                if (piece.part >= rep.parts && piece.state == CHECK_WAITING) {
                    piece.state = CHECK_DONE;
                    piece.unused = true;
                }
        } else if (f[0] == "usable" && f.size() >= 2) {
            in_load = false;
            rep.usable_known = true;
            rep.unusable = f[1];
        } else if (f[0] == "stop") {
            stopped = true;
        } else if (f[0] == "figure" && f.size() >= 3) {
            for (int i = 0; i < FIG_COUNT; ++i)
                if (f[1] == FIGURE_NAMES[i]) rep.figures[i] += atoll(f[2].c_str());
        } else if (f[0] == "result" && f.size() >= 5) {
            int k = position(f[1]);
            if (k < 0) continue;
            CheckResult r = {verdict_named(f[2]), f[4], atof(f[3].c_str()) / 1000};
            finished_seconds += r.seconds;
            piece_done(rep, pieces[k], r);
            current = k + 1;
        } else if (f[0] == "crash" && f.size() >= 5) {
            death = format("crashed: exception 0x%s at %s", f[1].c_str(), f[2].c_str());
            if (!f[3].empty()) death += " (" + f[3] + ")";
            death += ", " + f[4];
        } else if (f[0] == "stuck" && f.size() >= 4) {
            death = format("hung: %s host calls, the last to %s, without returning, %s",
                           f[1].c_str(), f[2].c_str(), f[3].c_str());
        } else if (f[0] == "hung" && f.size() >= 3) {
            death = format("hung: no answer within %s s, %s", f[1].c_str(), f[2].c_str());
        } else if (f[0] == "cut" && f.size() >= 3) {
            death = format("hung: not done when the plug-in's time (--timeout %d s, all its "
                           "checks together) ran out, %s", o.timeout_seconds, f[2].c_str());
        }
    }
    DeleteFileA(child.report_path.c_str());
    if (death.empty() && !stopped) {
        if (child.cut_at || killed)
            death = format("hung: no answer within the plug-in's time (--timeout %d s)",
                           o.timeout_seconds);
        else if (current < pieces.size())
            death = format("the process ended with code 0x%lx", (unsigned long)code);
    }
    // A load that crashed or hung is not tried again: the export check
    // reports it, and the checks that need the library skip.
    if (in_load) {
        rep.load_failure = death;
        rep.usable_known = true;
        rep.unusable = death;
        current = 0;
    }
    if (!death.empty()) rep.died = true;
    for (size_t k = current; k < pieces.size(); ++k) {
        Piece& piece = rep.pieces[pieces[k]];
        if (piece.state != CHECK_RUNNING) continue;
        if (k == current && !death.empty())
            piece_done(rep, pieces[k],
                       {VERDICT_FAIL, death, std::max(0.0, elapsed / 1000.0 - finished_seconds)});
        else
            piece.state = CHECK_WAITING;
    }
    // The first checks are done and still did not tell: the later ones
    // find out for themselves.
    int gate = first_host_check();
    if (!rep.usable_known &&
        std::all_of(rep.pieces.begin(), rep.pieces.end(), [&](const Piece& p) {
            return p.check >= gate || p.state == CHECK_DONE;
        }))
        rep.usable_known = true;
}

// What has not run by now does not.
void skip_waiting(PluginReport& rep, const std::string& why)
{
    for (int i = 0; i < (int)rep.pieces.size(); ++i)
        if (rep.pieces[i].state == CHECK_WAITING) piece_done(rep, i, {VERDICT_NOT_APPLICABLE, why});
}

// Starts what this plug-in can start now. One child runs its checks in
// turn, the first of them finding whether the host can use it and whether
// its long checks are worth dividing; when they are, each later piece runs
// in a child of its own, side by side. After a crash or a hang, a new child
// goes on from the next check.
void start_children(PluginReport& rep, std::vector<Child>& running, const Options& o)
{
    int gate = first_host_check();
    if (gate == 0) rep.usable_known = true;
    bool busy = std::any_of(running.begin(), running.end(),
                            [&](const Child& c) { return c.rep == &rep; });
    int first = -1;
    for (int i = 0; i < (int)rep.pieces.size() && first < 0; ++i)
        if (rep.pieces[i].state == CHECK_WAITING) first = i;
    if (first < 0) return;
    int check = rep.pieces[first].check;
    bool divided = rep.usable_known && rep.unusable.empty() && rep.parts > 1;
    if (check < gate) {
        if (busy) return;
        bool skipping = rep.usable_known && !rep.unusable.empty();
        Child child;
        int end = divided || skipping ? gate : check_count();
        if (start_child(rep, check, end - check, 0, o, child)) running.push_back(child);
        return;
    }
    if (!rep.usable_known) return;
    if (!rep.unusable.empty()) {
        skip_waiting(rep, "skipped: " + rep.unusable);
        return;
    }
    if (!divided) {
        Child child;
        const int count = rep.died ? 1 : check_count() - check;
        if (!busy && start_child(rep, check, count, 0, o, child))
            running.push_back(child);
        return;
    }
    for (int i = first; i < (int)rep.pieces.size() && (int)running.size() < o.jobs; ++i) {
        if (rep.pieces[i].state != CHECK_WAITING) continue;
        Child child;
        if (start_child(rep, rep.pieces[i].check, 1, rep.pieces[i].part, o, child))
            running.push_back(child);
    }
}

// A child told to stop that has not, after this long, is ended by force.
const DWORD CUT_GRACE_MS = 3000;

}  // namespace

std::vector<Piece> all_pieces()
{
    std::vector<Piece> out;
    for (int c = 0; c < check_count(); ++c)
        for (int part = 0; part < checks()[c].parts; ++part) {
            Piece piece;
            piece.check = c;
            piece.part = part;
            out.push_back(piece);
        }
    return out;
}

bool PluginReport::done() const
{
    return std::all_of(pieces.begin(), pieces.end(),
                       [](const Piece& p) { return p.state == CHECK_DONE; });
}

void check_all(std::vector<PluginReport>& reps, const Options& o,
               void (*done)(const PluginReport&))
{
    std::vector<Child> running;
    size_t printed = 0;
    DWORD last = GetTickCount();
    for (;;) {
        for (PluginReport& rep : reps) {
            if ((int)running.size() >= o.jobs) break;
            bool cut = std::any_of(running.begin(), running.end(), [&](const Child& c) {
                return c.rep == &rep && c.cut_at;
            });
            if (!cut) start_children(rep, running, o);
        }
        // Each plug-in's table as soon as it is complete: one that hangs
        // holds back no other.
        for (PluginReport& rep : reps)
            if (!rep.printed && rep.done()) {
                rep.printed = true;
                ++printed;
                done(rep);
            }
        if (printed == reps.size()) return;
        if (running.empty()) continue;   // a child failed to start; its pieces moved on
        std::vector<HANDLE> handles;
        for (const Child& c : running) handles.push_back(c.process);
        WaitForMultipleObjects((DWORD)handles.size(), handles.data(), FALSE, 250);
        // A plug-in's time runs while any of its children does, however many.
        DWORD now = GetTickCount();
        for (PluginReport& rep : reps)
            if (std::any_of(running.begin(), running.end(),
                            [&](const Child& c) { return c.rep == &rep; }))
                rep.used_ms += now - last;
        last = now;
        for (size_t i = 0; i < running.size();) {
            Child& c = running[i];
            bool ended = WaitForSingleObject(c.process, 0) == WAIT_OBJECT_0;
            if (ended || (c.cut_at && now - c.cut_at >= CUT_GRACE_MS)) {
                PluginReport& rep = *c.rep;
                finish_child(c, o);
                running.erase(running.begin() + i);
                if (rep.used_ms >= (long long)o.timeout_seconds * 1000)
                    skip_waiting(rep, format("not run: the plug-in's time (--timeout %d s) ran out",
                                             o.timeout_seconds));
            } else {
                ++i;
            }
        }
        for (PluginReport& rep : reps)
            if (rep.used_ms >= (long long)o.timeout_seconds * 1000)
                for (Child& c : running)
                    if (c.rep == &rep && !c.cut_at) {
                        SetEvent(c.stop);
                        c.cut_at = now ? now : 1;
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
