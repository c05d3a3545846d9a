// What the checks share: texts of findings, the standard project, loading a
// plug-in for a check, and the commands a user can give it.
#include "check.h"

#include "fault_guard.h"

#include "timeline_standin.h"

#include "resource_watch.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>

namespace filter_check {

// --- Findings ------------------------------------------------------------------------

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
std::string join_capped(const std::vector<std::string>& findings, size_t shown)
{
    std::string out;
    for (size_t i = 0; i < findings.size() && i < shown; ++i) add_finding(out, findings[i]);
    if (findings.size() > shown) out += format("; and %d more", (int)(findings.size() - shown));
    return out;
}

// COM makes a window or two of its own for a thread the first time it is
// used there (directly, or by a control through the clipboard), and keeps
// them for the thread's life: they are not the plug-in's.
static bool made_by_com(HWND w)
{
    HMODULE module = (HMODULE)GetClassLongPtrA(w, GCLP_HMODULE);
    return module && (module == GetModuleHandleA("ole32.dll") ||
                      module == GetModuleHandleA("combase.dll"));
}

std::string new_windows(const std::vector<HWND>& before, const std::string& over)
{
    std::set<HWND> old(before.begin(), before.end());
    std::string classes;
    int added = 0;
    for (HWND w : process_windows())
        if (!old.count(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId() &&
            !made_by_com(w)) {
            char cls[64] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (++added <= 3) classes += format("%s\"%s\"", added > 1 ? ", " : "", cls);
        }
    if (!added) return "";
    if (added > 3) classes += format(" and %d more", added - 3);
    return format("windows grew by %d %s (%s)", added, over.c_str(), classes.c_str());
}

SharedHold shared_hold() { return {held_atoms(), held_libraries(), held_system_resources()}; }

static int total(const HeldReferences& held)
{
    int n = 0;
    for (const auto& h : held) n += (int)h.second.size();
    return n;
}

std::vector<std::string> shared_growth(const SharedHold& before, const std::string& over)
{
    const SharedHold now = shared_hold();
    const struct {
        const HeldReferences& then;
        const HeldReferences& now;
        const char* what;
        const char* how;
    } tables[] = {
        {before.atoms, now.atoms, "global atoms", "GlobalAddAtom without GlobalDeleteAtom"},
        {before.libraries, now.libraries, "library references", "LoadLibrary without FreeLibrary"},
        {before.system, now.system, "system resources", "taken and not given back, or given back "
         "wrongly"},
    };
    std::vector<std::string> out;
    for (const auto& t : tables) {
        if (total(t.now) <= total(t.then)) continue;
        std::string names;
        int listed = 0;
        for (const auto& h : t.now) {
            auto was = t.then.find(h.first);
            size_t kept = was == t.then.end() ? 0 : was->second.size();
            if (h.second.size() <= kept || ++listed > 3) continue;
            names += format("%s\"%s\" %d more", listed > 1 ? "; " : "", h.first.c_str(),
                            (int)(h.second.size() - kept));
            if (!h.second[kept].empty()) names += ", the first taken in " + h.second[kept];
        }
        out.push_back(format("%s held grew from %d to %d %s (%s: %s)", t.what, total(t.then),
                             total(t.now), over.c_str(), t.how, names.c_str()));
    }
    return out;
}

const char* const HOST_WINDOW_NAMES[HOST_WINDOWS] = {
    "the host's main window", "the settings window", "the timeline component's window"};

HWND host_window(int which, HWND settings_window)
{
    HWND w = which == 0 ? host().main_window : which == 1 ? settings_window : timeline().window;
    return w && IsWindow(w) ? w : nullptr;
}

static const char* gdi_kind(HGDIOBJ object)
{
    switch (GetObjectType(object)) {
    case OBJ_PEN: case OBJ_EXTPEN: return "pens";
    case OBJ_BRUSH: return "brushes";
    case OBJ_FONT: return "fonts";
    case OBJ_BITMAP: return "bitmaps";
    case OBJ_REGION: return "regions";
    case OBJ_MEMDC: return "memory DCs";
    case OBJ_DC: return "window DCs";
    case OBJ_PAL: return "palettes";
    default: return "GDI objects";
    }
}

std::string message_label(UINT m)
{
    char buffer[48];
    const char* name = message_name(m, buffer, sizeof buffer);
    if (strncmp(name, "message ", 8) == 0) return format("message 0x%x", m);
    return format("%s (0x%x)", name, m);
}

std::string plural(const char* kind)
{
    size_t n = strlen(kind);
    bool sibilant = n >= 2 && (strcmp(kind + n - 2, "sh") == 0 || strcmp(kind + n - 2, "ch") == 0);
    return std::string(kind) + (sibilant ? "es" : "s");
}

std::string gdi_growth(const WatchTally& before)
{
    struct Group {
        const char* kind;
        const char* made_by;
        int count;
    };
    std::vector<Group> groups;
    std::string first;
    for (const WatchedGdiObject& o : live_gdi_records()) {
        if (o.serial <= before.gdi_made) continue;
        if (groups.empty()) first = o.made_in;
        const char* kind = gdi_kind(o.object);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
            return x.kind == kind && std::string(x.made_by) == o.made_by;
        });
        if (g == groups.end()) groups.push_back({kind, o.made_by, 1});
        else ++g->count;
    }
    if (groups.empty()) return "";
    std::vector<std::string> parts;
    for (const Group& g : groups) parts.push_back(format("%d %s (%s)", g.count, g.kind, g.made_by));
    std::string out = ": " + join_capped(parts);
    if (!first.empty()) out += ", the first made in " + first;
    return out;
}

bool in_module(const void* address, HMODULE module)
{
    HMODULE owner = nullptr;
    return address &&
           GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              (LPCSTR)address, &owner) &&
           owner == module;
}

// --- Loading outside the host --------------------------------------------------------

std::string known_load_failure;

void cannot_load(const std::string& why) { known_load_failure = why; }
const std::string& load_failure() { return known_load_failure; }

RawLoad raw_load(const std::string& path)
{
    RawLoad r;
    if (!known_load_failure.empty()) return r;
    std::string outer = step_name();
    step("loading the DLL");
    {
        InCallback in("DllMain (LoadLibrary)");
        r.module = LoadLibraryA(path.c_str());
        if (!r.module) r.error = GetLastError();
    }
    if (r.module) {
        r.exported = GetProcAddress(r.module, "GetFilterTable") != nullptr;
        step("calling GetFilterTable");
        InCallback in("GetFilterTable");
        r.table = get_filter_table(r.module);
    }
    step(outer);
    return r;
}

// Whether the host can load the plug-in at all; why not in reason.
bool usable_in_host(const std::string& path, std::string& reason)
{
    if (!known_load_failure.empty()) {
        reason = known_load_failure;
        return false;
    }
    FileProblem file = file_problem(path);
    if (file.fault != FILE_SOUND) {
        reason = file.text;
        return false;
    }
    RawLoad raw = raw_load(path);
    bool ok = false;
    if (!raw.module) reason = format("the library does not load (error %lu)", raw.error);
    else if (!raw.exported) reason = "no GetFilterTable";
    else if (!raw.table) reason = "GetFilterTable returned null";
    else {
        RecordVerdict v = inspect_record(raw.table, raw.module);
        ok = v.usable;
        if (!ok) reason = "its record is unusable: " + v.why;
    }
    if (raw.module) FreeLibrary(raw.module);
    return ok;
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
LoadOptions check_options(bool start)
{
    LoadOptions lo;
    lo.start = start;
    lo.sizing_frame = false;
    return lo;
}

// Runs what a day's work leaves pending: posted input, and the plug-in's
// timers, given a few milliseconds while it has any. Without a timer,
// what is posted is all there is: waiting adds nothing.
void settle() { pump(watch_tally().live_timers ? 5 : 0); }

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
    Plugin* p = load_for_check(path);
    if (!p) r = {VERDICT_FAIL, "the host could not load it"};
    return p;
}

Plugin* load_for_check(const std::string& path, bool start, bool shown)
{
    loading_plugin();
    LoadOptions lo = check_options(false);
    lo.show = shown;
    Plugin* p = load_plugin(path, lo);
    guard_edit_handles(p);
    if (!p) return nullptr;
    if (start) start_plugin(p);
    return p;
}

// The check has nothing to try on this plug-in.
CheckResult not_applicable(Plugin* p, const char* why)
{
    unload_plugin(p);
    return {VERDICT_NOT_APPLICABLE, why};
}

// --- Frames outside frame extremes ---------------------------------------------------

// The host renders into buffers of its own that it keeps from frame to
// frame: a plug-in that writes through a pointer kept from an earlier frame
// writes into a later one, never into freed memory that would make the
// crash a later step's (frame extremes judges that write). There is room
// behind both, so that a write past them is frame extremes' to name too.
FrameBuffers host_frame(int width, int height, int samples, int channels)
{
    static Pixel picture[1 << 16];
    static int16_t sound[1 << 17];
    FrameBuffers fb = {};
    fb.image = picture;
    fb.width = fb.row_pitch = width;
    fb.height = height;
    fb.audio = sound;
    fb.sample_count = samples;
    fb.channel_count = channels;
    fb.edit = edit_handle();
    if ((long long)width * height > (long long)(sizeof picture / sizeof *picture) / 2 ||
        (long long)samples * channels > (long long)(sizeof sound / sizeof *sound) / 2)
        fb.width = fb.height = fb.row_pitch = fb.sample_count = 0;   // not a frame we hand out
    return fb;
}

// --- The commands a user can give ------------------------------------------------------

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

const HostMessage HOST_MESSAGES[] = {
    {MSG_SETTING_CHANGED, 0, "MSG_SETTING_CHANGED"},
    {MSG_VIEW_CHANGED, 0, "MSG_VIEW_CHANGED"},
    {MSG_EDIT_CHANGED, 0, "MSG_EDIT_CHANGED"},
    {MSG_PROJECT_CLOSED, 0, "MSG_PROJECT_CLOSED"},
};
const int HOST_MESSAGE_COUNT = sizeof HOST_MESSAGES / sizeof HOST_MESSAGES[0];

// Called straight rather than sent: under Wine a fault inside a sent
// message is swallowed unseen.
void send_host_message(Plugin* p, const HostMessage& m)
{
    if (m.message == MSG_PROJECT_CLOSED) close_project();
    FilterTable* t = p->table;
    if (t->on_window_message) t->on_window_message(p->window, m.message, m.wparam, 0, edit_handle(), t);
    settle();
}

// What a breach during command c is named with: the step, or the command.
std::string during(const Command& c)
{
    const std::string& where = step_name();
    return where.empty() ? c.label : where;
}

// A command that takes an undo point takes it once, before it changes the
// frames: one undo then brings back what the press replaced.
void judge_undo_order(const Command& c, size_t from)
{
    const std::vector<LoggedCall>& log = host().log;
    const LoggedCall* first_change = nullptr;
    bool undo_taken = false, changed_since = false;
    for (size_t i = from; i < log.size(); ++i) {
        Service s = log[i].service;
        if (s == SVC_PUSH_UNDO) {
            if (first_change && !undo_taken) {
                log_violation(VIOLATION_UNDO_AFTER_CHANGE,
                              during(c) +
                                  format(": push_undo came after %s, the change it was to keep "
                                         "for an undo", service_name(first_change->service)));
                return;
            }
            // One press is one undo: a second point splits it.
            if (changed_since) {
                log_violation(VIOLATION_UNDO_AFTER_CHANGE,
                              during(c) + ": push_undo again after the command's own " +
                                  service_name(first_change->service) +
                                  ": one press takes more than one undo to take back");
                return;
            }
            undo_taken = true;
            continue;
        }
        if ((s == SVC_SET_FRAME_TOTAL || s == SVC_DUPLICATE_FRAME || s == SVC_DUPLICATE_PICTURE ||
             s == SVC_WRITE_FRAME_STATE) &&
            !log[i].refused) {   // a refused one changed nothing
            if (!first_change) first_change = &log[i];
            changed_since = undo_taken;
        }
    }
}

// Runs one command as the user would.
void run_command(Plugin* p, const Command& c)
{
    const size_t logged = host().log.size();
    // The host's own windows stay as the user has them: shown.
    bool shown[HOST_WINDOWS] = {};
    for (int w = 0; w < HOST_WINDOWS; ++w) {
        HWND window = w == 1 ? nullptr : host_window(w, p->window);
        shown[w] = window && IsWindowVisible(window);
    }
    if (c.shortcut) {
        const Shortcut* s = find_shortcut(p->table, c.id);
        if (s) invoke_shortcut(*s);
    } else {
        // A push button's click is the WM_COMMAND it sends its parent: sent
        // so here, a capture or focus change on a busy display cannot
        // swallow the click. Checkboxes and labels are clicked.
        HWND control = GetDlgItem(p->window, c.id);
        char cls[32] = "";
        if (control) GetClassNameA(control, cls, sizeof cls);
        const LONG type = control ? GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK : -1;
        if (lstrcmpiA(cls, "Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            SendMessageA(p->window, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), (LPARAM)control);
        else
            press(p, c.id);
    }
    settle();
    for (int w = 0; w < HOST_WINDOWS; ++w) {
        HWND window = host_window(w, p->window);
        if (!shown[w] || !window || IsWindowVisible(window)) continue;
        log_violation(VIOLATION_HOST_WINDOW_HIDDEN,
                      during(c) + ": hid " + HOST_WINDOW_NAMES[w] + ", which the host shows");
        ShowWindow(window, SW_SHOWNA);
    }
    if (host().log.size() >= logged) judge_undo_order(c, logged);
    // A click is a press and a release: a press left alone holds the
    // component's button down for the user's next move.
    Timeline& t = timeline();
    if (t.window && t.press.x != -1) {
        log_violation(VIOLATION_TIMELINE_INPUT,
                      during(c) +
                          format(": the timeline got WM_LBUTTONDOWN at (%d, %d) and no "
                                 "WM_LBUTTONUP after it: the button stays held down",
                                 (int)t.press.x, (int)t.press.y));
        t.press = {-1, -1};
    }
}

// The save's two calls, and the block loaded back.
void save_and_load(FilterTable* t)
{
    int32_t size = -1;
    if (!t->on_project_save(t, edit_handle(), nullptr, &size) || size < 0 || size > (1 << 20))
        return;
    std::vector<char> block((size_t)size + 1);
    int32_t room = size;
    if (t->on_project_save(t, edit_handle(), block.data(), &room))
        t->on_project_load(t, edit_handle(), block.data(), std::min(std::max(room, 0), size));
}

}  // namespace filter_check
