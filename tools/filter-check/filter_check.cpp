// filter-check [--cycles N] [--timeout SECONDS] [--jobs N] PLUGIN.dll|FOLDER...
//
// Tries each plug-in the way a hostile day of editing would, in a child
// process of its own so that a crash or a hang is reported and the run goes
// on, and prints per plug-in a table of checks with what each saw. Exits 1
// when a check failed, 2 on a usage error.
#include "pe_image.h"
#include "resource_watch.h"
#include "testhost.h"
#include "timeline_standin.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace testhost;

namespace {

// --- The checks, in the order they run --------------------------------------

enum CheckId { CHECK_EXPORT, CHECK_RECORD, CHECK_LIFE_CYCLE, CHECK_STORM, CHECK_FRAMES,
               CHECK_FAULTS, CHECK_COUNT };
const char* const CHECK_NAMES[CHECK_COUNT] = {
    "export", "record", "life cycle", "message storm", "frame extremes", "host faults",
};

enum Verdict { VERDICT_NONE, VERDICT_PASS, VERDICT_FAIL, VERDICT_NOT_APPLICABLE };
const char* const VERDICT_NAMES[] = {"", "pass", "FAIL", "n/a"};

struct CheckResult {
    Verdict verdict = VERDICT_NONE;
    std::string detail;
};

// Figures the summary adds up over all plug-ins.
enum Figure { FIG_MESSAGES, FIG_FAULT_RUNS, FIG_CYCLES, FIG_FRAMES, FIG_COUNT };
const char* const FIGURE_NAMES[FIG_COUNT] = {"messages", "fault-runs", "cycles", "frames"};

struct Options {
    int cycles = 50;
    int timeout_seconds = 120;
    int jobs = 4;   // plug-ins checked at the same time
};

std::string format(const char* fmt, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Appends "; " between the findings of one check.
void add_finding(std::string& findings, const std::string& finding)
{
    if (!findings.empty()) findings += "; ";
    findings += finding;
}

// The first few of many findings, and how many more there were.
std::string join_capped(const std::vector<std::string>& findings, size_t shown = 3)
{
    std::string out;
    for (size_t i = 0; i < findings.size() && i < shown; ++i) add_finding(out, findings[i]);
    if (findings.size() > shown) out += format("; and %d more", (int)(findings.size() - shown));
    return out;
}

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
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    const char* name = strrchr(path, '\\');
    return format("%s+0x%x", name ? name + 1 : path, (unsigned)((BYTE*)address - (BYTE*)module));
}

LONG WINAPI report_crash(EXCEPTION_POINTERS* e)
{
    report(format("crash\t%08X\t%s", (unsigned)e->ExceptionRecord->ExceptionCode,
                  module_offset(e->ExceptionRecord->ExceptionAddress).c_str()));
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// --- Reading a record that may be broken -----------------------------------------

bool readable(const void* address, size_t bytes)
{
    const BYTE* p = (const BYTE*)address;
    const BYTE* end = p + bytes;
    if (!p || end < p) return false;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(p, &info, sizeof info) != sizeof info) return false;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
            info.Protect == 0)
            return false;
        p = (const BYTE*)info.BaseAddress + info.RegionSize;
    }
    return true;
}

bool writable(const void* address)
{
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) != sizeof info) return false;
    return info.State == MEM_COMMIT &&
           (info.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                            PAGE_EXECUTE_WRITECOPY));
}

// Length of a text that must end within max bytes; -1 when it does not or
// cannot be read.
int text_length(const char* text, int max)
{
    for (int n = 0; n < max; ++n) {
        if (!readable(text + n, 1)) return -1;
        if (text[n] == '\0') return n;
    }
    return -1;
}

bool valid_cp932(const char* text)
{
    if (!*text) return true;
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0) > 0;
}

struct ModuleRange {
    const BYTE* base = nullptr;
    size_t size = 0;
    bool contains(const void* p) const
    {
        return (const BYTE*)p >= base && (const BYTE*)p < base + size;
    }
};

ModuleRange module_range(HMODULE module)
{
    ModuleRange r;
    const BYTE* base = (const BYTE*)module;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) return r;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    r.base = base;
    r.size = nt->OptionalHeader.SizeOfImage;
    return r;
}

const int TEXT_MAX = 256;
const int INFO_TEXT_MAX = 512;
const int COUNT_MAX = 1024;

// Checks one text field; returns false when it cannot be used at all.
bool check_text(const char* what, const char* text, int max, bool may_be_empty,
                std::string& findings)
{
    if (!text) {
        add_finding(findings, format("%s is null", what));
        return false;
    }
    int n = text_length(text, max);
    if (n < 0) {
        add_finding(findings, format("%s is unreadable or not NUL-terminated within %d bytes",
                                     what, max));
        return false;
    }
    if (n == 0 && !may_be_empty) add_finding(findings, format("%s is empty", what));
    if (!valid_cp932(text)) add_finding(findings, format("%s is not valid CP932", what));
    return true;
}

// Checks an array of count words; returns false when it cannot be used.
bool check_array(const char* what, const void* array, int count, std::string& findings)
{
    if (count <= 0) {
        if (array) add_finding(findings, format("%s is not null with a count of 0", what));
        return true;
    }
    if (!array) {
        add_finding(findings, format("%s is null with a count of %d", what, count));
        return false;
    }
    if (!readable(array, (size_t)count * 4)) {
        add_finding(findings, format("%s cannot be read for %d entries", what, count));
        return false;
    }
    return true;
}

bool check_count(const char* what, int count, std::string& findings)
{
    if (count < 0 || count > COUNT_MAX) {
        add_finding(findings, format("%s is %d", what, count));
        return false;
    }
    return true;
}

struct RecordVerdict {
    bool usable = true;       // the host can build a window from it
    std::string findings;     // empty when the record is sound
    int texts = 0;
};

// Everything that can be said about a record straight from GetFilterTable,
// before the host writes its fields.
RecordVerdict inspect_record(const FilterTable* t, HMODULE module)
{
    RecordVerdict v;
    std::string& f = v.findings;
    ModuleRange range = module_range(module);
    if (!readable(t, sizeof *t)) {
        add_finding(f, "the record cannot be read");
        v.usable = false;
        return v;
    }
    if (!range.contains(t) || !range.contains((const BYTE*)t + sizeof *t - 1))
        add_finding(f, "the record lies outside the module's static data");
    else if (!writable(t))
        add_finding(f, "the record lies in read-only memory");

    bool sliders_ok = check_count("slider_count", t->slider_count, f);
    bool checks_ok = check_count("checkbox_count", t->checkbox_count, f);
    int sliders = sliders_ok ? t->slider_count : 0;
    int checkboxes = checks_ok ? t->checkbox_count : 0;
    sliders_ok &= check_array("slider_names", t->slider_names, sliders, f);
    sliders_ok &= check_array("slider_defaults", t->slider_defaults, sliders, f);
    sliders_ok &= check_array("slider_minimums", t->slider_minimums, sliders, f);
    sliders_ok &= check_array("slider_maximums", t->slider_maximums, sliders, f);
    checks_ok &= check_array("checkbox_names", t->checkbox_names, checkboxes, f);
    checks_ok &= check_array("checkbox_defaults", t->checkbox_defaults, checkboxes, f);
    v.usable = sliders_ok && checks_ok;

    bool title_ok = check_text("title", t->title, TEXT_MAX, false, f);
    bool info_ok = check_text("info_text", t->info_text, INFO_TEXT_MAX, false, f);
    v.usable &= title_ok;
    v.texts += title_ok + info_ok;
    if (sliders_ok) {
        for (int n = 0; n < sliders; ++n) {
            v.usable &= check_text(format("slider %d name", n).c_str(), t->slider_names[n],
                                   TEXT_MAX, true, f);
            ++v.texts;
            int lo = t->slider_minimums[n], hi = t->slider_maximums[n];
            int def = t->slider_defaults[n];
            if (lo > hi)
                add_finding(f, format("slider %d minimum %d is above its maximum %d", n, lo, hi));
            else if (def < lo || def > hi)
                add_finding(f, format("slider %d default %d is outside %d to %d", n, def, lo, hi));
        }
    }
    if (checks_ok) {
        for (int n = 0; n < checkboxes; ++n) {
            v.usable &= check_text(format("checkbox %d name", n).c_str(), t->checkbox_names[n],
                                   TEXT_MAX, true, f);
            ++v.texts;
            int def = t->checkbox_defaults[n];
            if (def != -1 && def != 0 && def != 1)
                add_finding(f, format("checkbox %d default is %d, not -1, 0 or 1", n, def));
        }
    }
    // The information text: title, "ver", version, "by", author, single blanks.
    if (title_ok && info_ok) {
        std::string info = t->info_text, title = t->title;
        std::string rest = info.compare(0, title.size() + 5, title + " ver ") == 0
                               ? info.substr(title.size() + 5) : std::string();
        size_t by = rest.find(" by ");
        std::string version = by == std::string::npos ? "" : rest.substr(0, by);
        std::string author = by == std::string::npos ? "" : rest.substr(by + 4);
        if (version.empty() || author.empty() || version.find(' ') != std::string::npos ||
            author.find("  ") != std::string::npos || author[0] == ' ' ||
            author[author.size() - 1] == ' ')
            add_finding(f, "info_text is not \"<title> ver <version> by <author>\"");
    }
    // Reserved words hold 0, and the host's fields are 0 until it fills them.
    const uint32_t* words = (const uint32_t*)t;
    const int reserved[] = {0x3c, 0x4c, 0x50, 0x58, 0x6c, 0x70, 0x7c, 0x80, 0x84, 0x88};
    for (int offset : reserved)
        if (words[offset / 4])
            add_finding(f, format("reserved word 0x%02x is 0x%x", offset, (unsigned)words[offset / 4]));
    const int host_fields[] = {0x44, 0x48, 0x60, 0x64, 0x68};
    for (int offset : host_fields)
        if (words[offset / 4])
            add_finding(f, format("host field 0x%02x is 0x%x before the host fills it", offset,
                                  (unsigned)words[offset / 4]));
    // Callbacks lie in the module, and the flags match them.
    const struct { const void* fn; const char* name; } callbacks[] = {
        {(const void*)t->on_process, "on_process"},
        {(const void*)t->on_init, "on_init"},
        {(const void*)t->on_exit, "on_exit"},
        {(const void*)t->on_window_message, "on_window_message"},
        {(const void*)t->on_save_end, "on_save_end"},
        {(const void*)t->on_project_load, "on_project_load"},
        {(const void*)t->on_project_save, "on_project_save"},
    };
    for (const auto& c : callbacks)
        if (c.fn && !range.contains(c.fn)) {
            add_finding(f, format("%s points outside the module", c.name));
            v.usable = false;
        }
    bool has_messages = t->on_window_message != nullptr;
    if (has_messages != ((t->flags & FILTER_FLAG_WINDOW_MESSAGES) != 0))
        add_finding(f, has_messages ? "flags lack 0x4 though on_window_message is present"
                                    : "flags have 0x4 without on_window_message");
    bool processes = t->on_process != nullptr;
    if (processes == ((t->flags & FILTER_FLAG_NO_PROCESS) != 0))
        add_finding(f, processes ? "flags have 0x8000 though on_process is present"
                                 : "flags lack 0x8000 without on_process");
    return v;
}

// --- Loading outside the host, for the first two checks ------------------------------

typedef FilterTable* (*GetTableFn)(void);

struct RawLoad {
    HMODULE module = nullptr;
    GetTableFn get = nullptr;
};

RawLoad raw_load(const std::string& path)
{
    RawLoad r;
    r.module = LoadLibraryA(path.c_str());
    if (r.module) r.get = (GetTableFn)(void*)GetProcAddress(r.module, "GetFilterTable");
    return r;
}

// Whether the host can load the plug-in at all; why not in reason.
bool usable_in_host(const std::string& path, std::string& reason)
{
    RawLoad raw = raw_load(path);
    bool ok = false;
    if (!raw.module) reason = "the library does not load";
    else if (!raw.get) reason = "no GetFilterTable";
    else {
        FilterTable* t = raw.get();
        ok = t && inspect_record(t, raw.module).usable;
        if (!ok) reason = "its record is unusable";
    }
    if (raw.module) FreeLibrary(raw.module);
    return ok;
}

CheckResult check_export(const std::string& path)
{
    CheckResult r;
    PeImage image = read_pe_image(path);
    if (!image.ok || !image.is_dll) {
        r.verdict = VERDICT_FAIL;
        r.detail = "not a DLL";
        return r;
    }
    std::string findings;
    const PeExport* e = nullptr;
    for (const PeExport& x : image.exports)
        if (x.name == "GetFilterTable") e = &x;
    if (!e) add_finding(findings, "GetFilterTable is not exported by name");
    RawLoad raw = raw_load(path);
    const int calls = 3;
    FilterTable* first = nullptr;
    if (!raw.module) add_finding(findings, format("LoadLibrary failed (error %lu)", GetLastError()));
    else if (!raw.get) add_finding(findings, "GetProcAddress finds no GetFilterTable");
    else {
        first = raw.get();
        if (!first) add_finding(findings, "GetFilterTable returned null");
        for (int i = 1; i < calls && first; ++i)
            if (raw.get() != first)
                add_finding(findings, format("call %d returned another record", i + 1));
    }
    if (raw.module) FreeLibrary(raw.module);
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("GetFilterTable by name (ordinal %u), one record on %d calls",
                            (unsigned)e->ordinal, calls)
                   : findings;
    return r;
}

CheckResult check_record(const std::string& path)
{
    CheckResult r;
    RawLoad raw = raw_load(path);
    FilterTable* t = raw.get ? raw.get() : nullptr;
    if (!t) {
        r.verdict = VERDICT_FAIL;
        r.detail = "no record to inspect";
    } else {
        RecordVerdict v = inspect_record(t, raw.module);
        r.verdict = v.findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
        r.detail = v.findings.empty()
                       ? format("%d sliders, %d checkboxes, %d texts, flags 0x%08X",
                                (int)t->slider_count, (int)t->checkbox_count, v.texts,
                                (unsigned)t->flags)
                       : v.findings;
        if (!v.usable) r.detail += " (the host cannot use it; later checks skip)";
    }
    if (raw.module) FreeLibrary(raw.module);
    return r;
}

// --- The project as a user would see it ------------------------------------------------

// Frames, marks, pictures, selection, current frame; not the undo points.
std::string project_fingerprint()
{
    const Project& p = host().project;
    std::string s = format("%d %d %d %d %d|", p.open, (int)p.frames.size(), p.current,
                           p.selection_start, p.selection_end);
    for (const Frame& f : p.frames) {
        s.append((const char*)&f.identity, sizeof f.identity);
        s.append((const char*)&f.picture, sizeof f.picture);
        s.append((const char*)&f.state, sizeof f.state);
    }
    return s;
}

const int PROJECT_FRAMES = 30;

// A project with a selection inside it, a current frame and a few marks.
void standard_project()
{
    reset_host();
    new_project(PROJECT_FRAMES);
    Project& p = host().project;
    p.selection_start = 5;
    p.selection_end = 12;
    p.current = 8;
    set_frame_marked(5, true);
    set_frame_marked(8, true);
    set_frame_marked(12, true);
}

// The settings window as the host makes it, minus the sizing frame: no
// check needs it, and under Wine it makes every unload cost ~2 s.
LoadOptions check_options(bool start = true)
{
    LoadOptions lo;
    lo.start = start;
    lo.sizing_frame = false;
    return lo;
}

// Runs what a day's work leaves pending: posted input, timers.
void settle() { pump(5); }

std::string skip_reason(const std::string& path)
{
    std::string reason;
    return usable_in_host(path, reason) ? std::string() : reason;
}

// Starts the plug-in in the host over the standard project for one check.
// Null when the check cannot go on; r then says why.
Plugin* start_for_check(const std::string& path, CheckResult& r)
{
    std::string why = skip_reason(path);
    if (!why.empty()) {
        r = {VERDICT_NOT_APPLICABLE, "skipped: " + why};
        return nullptr;
    }
    standard_project();
    Plugin* p = load_plugin(path, check_options());
    if (!p) r = {VERDICT_FAIL, "the host could not load it"};
    return p;
}

// The check has nothing to try on this plug-in.
CheckResult not_applicable(Plugin* p, const char* why)
{
    unload_plugin(p);
    return {VERDICT_NOT_APPLICABLE, why};
}

// --- Life cycle ------------------------------------------------------------------------

CheckResult check_life_cycle(const std::string& path, const Options& o, int* figures)
{
    CheckResult r;
    std::string why = skip_reason(path);
    if (!why.empty()) return {VERDICT_NOT_APPLICABLE, "skipped: " + why};
    pin_imports(path);
    std::string findings;
    int handles0 = 0, windows0 = 0;
    long long memory0 = 0;
    WatchTally tally0;
    int extra_children_cycles = 0, outside = 0;
    std::string extra_first;
    int cycles = std::max(2, o.cycles);
    for (int i = 0; i < cycles; ++i) {
        standard_project();
        Plugin* p = load_plugin(path, check_options(false));
        if (!p) {
            add_finding(findings, format("the host could not load it in cycle %d", i + 1));
            break;
        }
        watch_module(p->module);
        start_plugin(p);
        settle();
        std::set<HWND> host_made(p->slider_labels.begin(), p->slider_labels.end());
        host_made.insert(p->slider_controls.begin(), p->slider_controls.end());
        host_made.insert(p->checkbox_controls.begin(), p->checkbox_controls.end());
        host_made.insert(p->extra_control);
        if (p->table->on_exit) p->table->on_exit(p->table);
        p->started = false;   // on_exit came; nothing reaches the plug-in any more
        for (HWND child : child_windows(p->window))
            if (!host_made.count(child)) {
                if (!extra_children_cycles) {
                    char cls[64] = "";
                    GetClassNameA(child, cls, sizeof cls);
                    extra_first = format("cycle %d: a \"%s\" window", i + 1, cls);
                }
                ++extra_children_cycles;
                break;
            }
        unload_plugin(p);
        outside += host().outside_frame_calls;
        ++figures[FIG_CYCLES];
        if (i == 0) {
            // The first cycle pays for what the process sets up once.
            handles0 = count_kernel_handles();
            windows0 = count_windows();
            memory0 = private_committed_bytes();
            tally0 = watch_tally();
        }
    }
    int handles = count_kernel_handles(), windows = count_windows();
    long long memory = private_committed_bytes();
    WatchTally tally = watch_tally();
    int measured = cycles - 1;
    if (handles > handles0)
        add_finding(findings, format("kernel handles grew from %d to %d over %d cycles", handles0,
                                     handles, measured));
    if (windows > windows0)
        add_finding(findings, format("windows grew from %d to %d over %d cycles", windows0,
                                     windows, measured));
    if (tally.live_gdi_objects > tally0.live_gdi_objects)
        add_finding(findings, format("GDI objects held grew from %d to %d",
                                     tally0.live_gdi_objects, tally.live_gdi_objects));
    if (tally.live_blocks > tally0.live_blocks)
        add_finding(findings, format("memory blocks held grew from %d to %d (%lld bytes)",
                                     tally0.live_blocks, tally.live_blocks,
                                     tally.live_bytes - tally0.live_bytes));
    const long long MEMORY_SLACK = 4 << 20;   // Wine's own caches move a little
    if (memory - memory0 > MEMORY_SLACK)
        add_finding(findings, format("private memory grew by %lld KiB", (memory - memory0) >> 10));
    if (outside)
        add_finding(findings, format("%d host calls named a frame outside the project", outside));
    if (extra_children_cycles)
        add_finding(findings, format("after on_exit the settings window kept controls the host "
                                     "did not make in %d cycles (first %s)",
                                     extra_children_cycles, extra_first.c_str()));
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d cycles; kernel handles %d -> %d, windows %d -> %d, GDI objects "
                            "held %d, memory blocks held %d, private memory %lld -> %lld KiB",
                            cycles, handles0, handles, windows0, windows,
                            tally.live_gdi_objects - tally0.live_gdi_objects,
                            tally.live_blocks - tally0.live_blocks, memory0 >> 10, memory >> 10)
                   : findings;
    return r;
}

// --- Message storm ------------------------------------------------------------------------

// Messages whose lparam is a pointer to a record by definition: the system
// never sends them with anything else, so they get a real block.
bool lparam_is_pointer(UINT m)
{
    static const UINT list[] = {
        WM_CREATE, WM_SETTEXT, WM_GETTEXT, WM_SETTINGCHANGE, WM_DEVMODECHANGE, WM_GETMINMAXINFO,
        WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM, WM_WINDOWPOSCHANGING,
        WM_WINDOWPOSCHANGED, WM_COPYDATA, WM_NOTIFY, WM_HELP, WM_STYLECHANGING, WM_STYLECHANGED,
        WM_NCCREATE, WM_NCCALCSIZE, WM_GETDLGCODE, WM_NEXTMENU, WM_SIZING, WM_MOVING,
        WM_MDICREATE, MM_WOM_DONE, MM_WIM_DATA,
    };
    for (UINT x : list)
        if (x == m) return true;
    return false;
}

struct Storm {
    Plugin* plugin = nullptr;
    int sent = 0;
    int wrong_results = 0;
    int outside = 0;
    std::string first_wrong;
    std::string baseline;
    bool with_project = true;

    void reset_project()
    {
        if (with_project) standard_project();
        else {
            reset_host();
            close_project();
        }
        baseline = project_fingerprint();
    }

    void send(UINT m, WPARAM wp, LPARAM lp)
    {
        FilterTable* t = plugin->table;
        LRESULT r = t->on_window_message(plugin->window, m, wp, lp, edit_handle(), t);
        ++sent;
        std::string now = project_fingerprint();
        bool changed = now != baseline;
        if (r && !changed) {
            if (!wrong_results)
                first_wrong = format("message 0x%x (%#lx, %#lx) %s returned %ld", m,
                                     (unsigned long)wp, (unsigned long)lp,
                                     with_project ? "with a project" : "without a project",
                                     (long)r);
            ++wrong_results;
        }
        if (changed) {
            outside += host().outside_frame_calls;
            reset_project();
        }
        if (sent % 128 == 0) {
            settle();
            outside += host().outside_frame_calls;
            clear_log();
            host().forwarded_keys.clear();
            if (project_fingerprint() != baseline) reset_project();
        }
    }
};

// The command identifiers a plug-in answers: its push buttons, numbered
// labels and shortcuts, and the host's own control.
std::vector<int> command_ids(Plugin* p)
{
    std::vector<int> ids = {0, SETTINGS_EXTRA_CONTROL_ID, 0xFFFF};
    for (int n = 0; n <= p->table->checkbox_count; ++n) ids.push_back(CHECKBOX_ID_BASE + n);
    for (HWND child : child_windows(p->window)) ids.push_back(GetDlgCtrlID(child) & 0xFFFF);
    for (const Shortcut& s : shortcuts_of(p->table)) ids.push_back(s.id & 0xFFFF);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

CheckResult check_storm(const std::string& path, int* figures)
{
    CheckResult r;
    Plugin* p = start_for_check(path, r);
    if (!p) return r;
    if (!p->table->on_window_message) return not_applicable(p, "no on_window_message");
    settle();
    // Records for the messages that carry one: all zeros, and all ones.
    static uint32_t zero_block[1024];
    static uint32_t ones_block[1024];
    memset(ones_block, 0xFF, sizeof ones_block);
    const struct { WPARAM w; LPARAM l; } pairs[] = {
        {0, 0}, {1, 1}, {0xFFFF, 0xFFFF}, {0x7FFFFFFF, 0x7FFFFFFF},
        {0x80000000u, (LPARAM)0x80000000u}, {0xFFFFFFFFu, -1}, {0, -1}, {0xFFFFFFFFu, 0},
    };
    const WPARAM pointer_wparams[] = {0, 1, 0xFFFFFFFFu};
    std::vector<int> ids = command_ids(p);
    Storm s;
    s.plugin = p;
    for (int phase = 0; phase < 2; ++phase) {
        s.with_project = phase == 0;
        s.reset_project();
        for (UINT m = 0; m <= 0x1000; ++m) {
            if (lparam_is_pointer(m)) {
                for (WPARAM wp : pointer_wparams) {
                    memset(zero_block, 0, sizeof zero_block);
                    s.send(m, wp, (LPARAM)zero_block);
                    memset(ones_block, 0xFF, sizeof ones_block);
                    s.send(m, wp, (LPARAM)ones_block);
                }
                continue;
            }
            for (const auto& pr : pairs) s.send(m, pr.w, pr.l);
        }
        // The host's messages with the parameters they really carry.
        const UINT commands[] = {WM_COMMAND, MSG_SHORTCUT_COMMAND};
        const WORD codes[] = {0, 1, 0xFFFF};
        for (UINT m : commands)
            for (int id : ids)
                for (WORD code : codes) {
                    s.send(m, MAKEWPARAM(id, code), 0);
                    s.send(m, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(p->window, id));
                }
        for (int n = -1; n <= p->table->slider_count + 1; ++n)
            s.send(MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE + n, 0);
        for (int n = -1; n <= p->table->checkbox_count + 1; ++n)
            s.send(MSG_SETTING_CHANGED, CHECKBOX_CHANGED_BASE + n, 0);
        const UINT host_messages[] = {MSG_VIEW_CHANGED, MSG_PROJECT_CLOSED, MSG_WINDOW_READY,
                                      MSG_SETTING_CHANGED, MSG_EDIT_CHANGED};
        for (UINT m : host_messages) s.send(m, 0, 0);
    }
    // The day ends the way the host ends it: the project closes, then exit.
    s.send(MSG_PROJECT_CLOSED, 0, 0);
    settle();
    s.outside += host().outside_frame_calls;
    unload_plugin(p);
    figures[FIG_MESSAGES] += s.sent;
    std::string findings;
    if (s.wrong_results)
        add_finding(findings, format("%d results nonzero without a change to the project (first: "
                                     "%s)", s.wrong_results, s.first_wrong.c_str()));
    if (s.outside)
        add_finding(findings, format("%d host calls named a frame outside the project", s.outside));
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d messages with and without a project, %d command ids; results 0 "
                            "unless the project changed", s.sent, (int)ids.size())
                   : findings;
    return r;
}

// --- Frame extremes --------------------------------------------------------------------

const size_t GUARD_BYTES = 4096;
const uint8_t GUARD = 0xA5;
const uint8_t BODY = 0x3C;

// A buffer with guard bytes on both sides.
struct Guarded {
    std::vector<uint8_t> bytes;
    size_t body = 0;

    void make(size_t body_bytes)
    {
        body = body_bytes;
        bytes.assign(body + 2 * GUARD_BYTES, GUARD);
        memset(bytes.data() + GUARD_BYTES, BODY, body);
    }
    uint8_t* data() { return bytes.data() + GUARD_BYTES; }
    bool guards_intact() const
    {
        const uint8_t* b = bytes.data();
        for (size_t i = 0; i < GUARD_BYTES; ++i)
            if (b[i] != GUARD || b[GUARD_BYTES + body + i] != GUARD) return false;
        return true;
    }
};

struct PictureCase { int width, height, pitch; };
struct SoundCase { int samples, channels; };

CheckResult check_frames(const std::string& path, int* figures)
{
    CheckResult r;
    Plugin* p = start_for_check(path, r);
    if (!p) return r;
    if (!p->table->on_process) return not_applicable(p, "no on_process");
    watch_module(p->module);
    const PictureCase pictures[] = {
        {0, 0, 0}, {-1, -1, -1}, {-640, 480, 640}, {640, -480, 640}, {1, 1, 1}, {2, 3, 2},
        {5, 4, 9}, {640, 480, 640}, {641, 3, 1024}, {4096, 2304, 4096}, {4000, 16, 4096},
    };
    const SoundCase sounds[] = {
        {0, 2}, {-1, 2}, {1, 1}, {1600, 2}, {800, 8}, {1, 8}, {2, 3}, {5, 0}, {5, -1},
        {1 << 20, 1}, {200000, 8}, {3, 7}, {1600, 4}, {7, 5}, {9, 6},
    };
    const int P = sizeof pictures / sizeof pictures[0];
    const int S = sizeof sounds / sizeof sounds[0];
    std::vector<std::string> findings;
    int frames = 0;
    Guarded image, audio;
    for (int i = 0; i < std::max(P, S); ++i) {
        const PictureCase& pc = pictures[i % P];
        const SoundCase& sc = sounds[i % S];
        bool has_picture = pc.width > 0 && pc.height > 0 && pc.pitch >= pc.width;
        bool has_sound = sc.samples > 0 && sc.channels > 0;
        for (int marked = 0; marked < 2; ++marked) {
            set_frame_marked(host().project.current, marked != 0);
            image.make(has_picture ? (size_t)pc.height * pc.pitch * sizeof(Pixel) : 0);
            audio.make(has_sound ? (size_t)sc.samples * sc.channels * sizeof(int16_t) : 0);
            // The pixels from width to row_pitch belong to the host.
            if (has_picture && pc.pitch > pc.width)
                for (int y = 0; y < pc.height; ++y)
                    memset(image.data() + ((size_t)y * pc.pitch + pc.width) * sizeof(Pixel), GUARD,
                           (size_t)(pc.pitch - pc.width) * sizeof(Pixel));
            FrameBuffers fb;
            memset(&fb, 0x5A, sizeof fb);   // the host's words, which stay as they are
            fb.image = (Pixel*)image.data();
            fb.width = pc.width;
            fb.height = pc.height;
            fb.row_pitch = pc.pitch;
            fb.audio = (int16_t*)audio.data();
            fb.sample_count = sc.samples;
            fb.channel_count = sc.channels;
            fb.edit = edit_handle();
            FrameBuffers before = fb;
            int allocations = watch_tally().allocation_calls;
            BOOL result = p->table->on_process(p->table, &fb);
            ++frames;
            std::string frame = format("%d x %d pitch %d, %d samples x %d channels, %s", pc.width,
                                       pc.height, pc.pitch, sc.samples, sc.channels,
                                       marked ? "marked" : "unmarked");
            std::string wrong;
            if (!image.guards_intact()) add_finding(wrong, "wrote outside the picture");
            if (has_picture && pc.pitch > pc.width) {
                bool kept = true;
                for (int y = 0; y < pc.height && kept; ++y) {
                    const uint8_t* pad = image.data() + ((size_t)y * pc.pitch + pc.width) * sizeof(Pixel);
                    for (size_t b = 0; b < (size_t)(pc.pitch - pc.width) * sizeof(Pixel); ++b)
                        if (pad[b] != GUARD) {
                            kept = false;
                            break;
                        }
                }
                if (!kept) add_finding(wrong, "wrote into the row padding beyond width");
            }
            if (!audio.guards_intact()) add_finding(wrong, "wrote outside the sound");
            if (memcmp(&before, &fb, sizeof fb) != 0) add_finding(wrong, "changed the FrameBuffers record");
            if (watch_tally().allocation_calls != allocations) add_finding(wrong, "allocated memory");
            if (result != TRUE) add_finding(wrong, format("returned %d", (int)result));
            if (!wrong.empty()) findings.push_back(frame + ": " + wrong);
        }
    }
    int outside = host().outside_frame_calls;
    if (outside) findings.push_back(format("%d host calls named a frame outside the project", outside));
    unload_plugin(p);
    figures[FIG_FRAMES] += frames;
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d frames, up to 4096 x 2304 and %d samples x 8 channels; guards "
                            "intact, no allocation, result 1", frames, 200000)
                   : join_capped(findings);
    return r;
}

// --- Host faults --------------------------------------------------------------------------

struct Command {
    std::string label;
    bool shortcut;
    int id;
};

std::vector<Command> commands_of(Plugin* p)
{
    std::vector<Command> out;
    const FilterTable* t = p->table;
    for (int n = 0; n < t->checkbox_count; ++n)
        if (t->checkbox_defaults[n] == -1)
            out.push_back({format("button %d \"%s\"", n, to_utf8(t->checkbox_names[n]).c_str()),
                           false, CHECKBOX_ID_BASE + n});
    for (HWND label : p->slider_labels) {
        int id = GetDlgCtrlID(label);
        if (id != 0 && (id & 0xFFFF) != 0xFFFF)
            out.push_back({format("label %d \"%s\"", id, to_utf8(window_text(label).c_str()).c_str()), false, id});
    }
    for (const Shortcut& s : shortcuts_of(t))
        out.push_back({format("shortcut %d \"%s\"", s.id, to_utf8(s.name.c_str()).c_str()), true, s.id});
    return out;
}

// Runs one command as the user would.
void run_command(Plugin* p, const Command& c)
{
    if (c.shortcut) {
        const Shortcut* s = find_shortcut(p->table, c.id);
        if (s) invoke_shortcut(*s);
    } else {
        press(p, c.id);
    }
    settle();
}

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

CheckResult check_faults(const std::string& path, int* figures)
{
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

// --- The child: one plug-in, from one check on --------------------------------------------

int run_child(const std::string& plugin, int first_check, const std::string& report_path,
              const Options& o)
{
    report_file = CreateFileA(report_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (report_file == INVALID_HANDLE_VALUE) return 2;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(report_crash);
    host();
    // The host's own timeline component is always loaded; the timeline
    // tools find it by its title.
    install_timeline();
    for (int c = first_check; c < CHECK_COUNT; ++c) {
        int figures[FIG_COUNT] = {};
        report(format("begin\t%d", c));
        CheckResult r;
        switch (c) {
        case CHECK_EXPORT: r = check_export(plugin); break;
        case CHECK_RECORD: r = check_record(plugin); break;
        case CHECK_LIFE_CYCLE: r = check_life_cycle(plugin, o, figures); break;
        case CHECK_STORM: r = check_storm(plugin, figures); break;
        case CHECK_FRAMES: r = check_frames(plugin, figures); break;
        case CHECK_FAULTS: r = check_faults(plugin, figures); break;
        }
        for (int f = 0; f < FIG_COUNT; ++f)
            if (figures[f]) report(format("figure\t%s\t%d", FIGURE_NAMES[f], figures[f]));
        std::string detail = r.detail;
        std::replace(detail.begin(), detail.end(), '\n', ' ');
        std::replace(detail.begin(), detail.end(), '\t', ' ');
        report(format("result\t%d\t%d\t", c, (int)r.verdict) + detail);
    }
    CloseHandle(report_file);
    return 0;
}

// --- The parent: one child per plug-in, carried on past a crash or hang -------------------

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

std::string read_file(const std::string& path)
{
    std::string out;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[4096];
    DWORD n;
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(f);
    return out;
}

std::string self_path()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

struct PluginReport {
    std::string path;
    CheckResult results[CHECK_COUNT];
    long long figures[FIG_COUNT] = {};
    int next_check = 0;       // where the next child starts
    bool running = false;
    bool done() const { return next_check >= CHECK_COUNT; }
};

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
    std::string cmd = format("\"%s\" --cycles %d --child %d \"%s\" \"%s\"", self_path().c_str(),
                             o.cycles, rep.next_check, file, rep.path.c_str());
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
    std::string crash;
    for (const std::string& l : split(read_file(child.report_path), '\n')) {
        std::vector<std::string> f = split(l, '\t');
        if (f[0] == "begin" && f.size() >= 2) current = atoi(f[1].c_str());
        else if (f[0] == "figure" && f.size() >= 3) {
            for (int i = 0; i < FIG_COUNT; ++i)
                if (f[1] == FIGURE_NAMES[i]) rep.figures[i] += atoll(f[2].c_str());
        } else if (f[0] == "result" && f.size() >= 4) {
            int c = atoi(f[1].c_str());
            if (c >= 0 && c < CHECK_COUNT) {
                rep.results[c].verdict = (Verdict)atoi(f[2].c_str());
                rep.results[c].detail = f[3];
            }
            current = c + 1;
        } else if (f[0] == "crash" && f.size() >= 3) {
            crash = format("crashed: exception 0x%s at %s", f[1].c_str(), f[2].c_str());
        }
    }
    DeleteFileA(child.report_path.c_str());
    rep.running = false;
    if (current >= CHECK_COUNT) {
        rep.next_check = CHECK_COUNT;
        return;
    }
    CheckResult& r = rep.results[current];
    r.verdict = VERDICT_FAIL;
    if (hung) r.detail = format("hung: no answer within %d s", o.timeout_seconds);
    else if (!crash.empty()) r.detail = crash;
    else r.detail = format("the process ended with code 0x%lx", (unsigned long)code);
    rep.next_check = current + 1;
}

// Runs the children, up to o.jobs at a time, and hands each plug-in's
// report to done() in the order the plug-ins were named.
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

std::string full_path(const std::string& path)
{
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

// The DLLs named, a folder standing for every DLL in it.
std::vector<std::string> expand(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (const std::string& a : args) {
        std::string p = full_path(a);
        DWORD attributes = GetFileAttributesA(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out.push_back(p);
            continue;
        }
        std::vector<std::string> found = plugin_files(p);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

void print_report(const PluginReport& rep)
{
    printf("%s\n", rep.path.substr(rep.path.find_last_of("\\/") + 1).c_str());
    int failed = 0, run = 0;
    for (int c = 0; c < CHECK_COUNT; ++c) {
        const CheckResult& r = rep.results[c];
        printf("  %-15s %-4s %s\n", CHECK_NAMES[c], VERDICT_NAMES[r.verdict], r.detail.c_str());
        if (r.verdict != VERDICT_NOT_APPLICABLE) ++run;
        if (r.verdict == VERDICT_FAIL) ++failed;
    }
    printf("  %s: %d checks run, %d failed\n\n", failed ? "FAILED" : "passed", run, failed);
    fflush(stdout);
}

int usage()
{
    fprintf(stderr,
            "usage: filter-check [--cycles N] [--timeout SECONDS] [--jobs N] PLUGIN.dll|FOLDER...\n"
            "  --cycles N         start and stop cycles of the life cycle check (default 50)\n"
            "  --timeout SECONDS  time one plug-in's checks may take before it counts as hung "
            "(default 120)\n"
            "  --jobs N           plug-ins checked at the same time (default 4)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args;
    int child_from = -1;
    std::string child_report;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cycles" && i + 1 < argc) o.cycles = atoi(argv[++i]);
        else if (a == "--jobs" && i + 1 < argc) o.jobs = atoi(argv[++i]);
        else if (a == "--timeout" && i + 1 < argc) o.timeout_seconds = atoi(argv[++i]);
        else if (a == "--child" && i + 2 < argc) {
            child_from = atoi(argv[++i]);
            child_report = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') return usage();
        else args.push_back(a);
    }
    if (o.cycles < 2 || o.timeout_seconds < 1 || o.jobs < 1) return usage();
    if (child_from >= 0) {
        if (args.size() != 1 || child_from >= CHECK_COUNT) return 2;
        return run_child(args[0], child_from, child_report, o);
    }
    std::vector<std::string> plugins = expand(args);
    if (plugins.empty()) return usage();

    std::vector<PluginReport> reps(plugins.size());
    for (size_t i = 0; i < plugins.size(); ++i) reps[i].path = plugins[i];
    check_all(reps, o, print_report);
    int checks_run = 0, failed = 0, failed_plugins = 0;
    long long figures[FIG_COUNT] = {};
    for (const PluginReport& rep : reps) {
        int plugin_failed = 0;
        for (const CheckResult& r : rep.results) {
            if (r.verdict != VERDICT_NOT_APPLICABLE) ++checks_run;
            if (r.verdict == VERDICT_FAIL) ++plugin_failed;
        }
        failed += plugin_failed;
        failed_plugins += plugin_failed != 0;
        for (int f = 0; f < FIG_COUNT; ++f) figures[f] += rep.figures[f];
    }
    printf("filter-check: %d plug-in(s), %d failed; %d checks run, %d failed; %lld messages sent, "
           "%lld fault-injected runs, %lld start and stop cycles, %lld frames processed\n",
           (int)plugins.size(), failed_plugins, checks_run, failed, figures[FIG_MESSAGES],
           figures[FIG_FAULT_RUNS], figures[FIG_CYCLES], figures[FIG_FRAMES]);
    return failed ? 1 : 0;
}
