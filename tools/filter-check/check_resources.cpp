// resources: a day's work (on_init, every command, the host's messages, a
// save and load; on_process keeps nothing, frame extremes sees to it), then
// on_exit, after which nothing of the plug-in
// may still run: no timer, no hook, no window of the host still subclassed
// into it. The fonts and the brush the host lends its controls must outlive
// it, and freed blocks are held back poisoned, so that a write after free
// or a second free shows. Timers are counted before the unload: under Wine
// one that fires into an unloaded module does not crash where it can be seen.
#include "check.h"

#include "resource_watch.h"
#include "timeline_standin.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <set>

namespace filter_check {

namespace {

// "rt.dll+0x1234" for an address in a module.
std::string where_in(const void* address)
{
    HMODULE owner = nullptr;
    char name[MAX_PATH] = "";
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)address, &owner) ||
        !GetModuleFileNameA(owner, name, sizeof name))
        return format("%p", address);
    const char* base = strrchr(name, '\\');
    return format("%s+0x%x", base ? base + 1 : name, (unsigned)((const BYTE*)address - (const BYTE*)owner));
}

std::string class_of(HWND w)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

std::string window_name(const Plugin* p, HWND w)
{
    if (!w) return "no window (a thread timer)";
    if (w == p->window) return "the settings window";
    if (w == host().main_window) return "the host's main window";
    HWND timeline_window = timeline().window;
    if (timeline_window && w == timeline_window) return "the timeline component's window";
    if (timeline_window && IsChild(timeline_window, w))
        return format("the timeline component's \"%s\" control", class_of(w).c_str());
    std::vector<HWND> controls = host_made_controls(p);
    bool hosts = std::find(controls.begin(), controls.end(), w) != controls.end();
    if (hosts || IsChild(p->window, w))
        return format("%s \"%s\" control %d", hosts ? "the host's" : "its own", class_of(w).c_str(),
                      GetDlgCtrlID(w));
    if (!IsChild(p->window, w) && !in_module((const void*)GetClassLongPtrA(w, GCLP_WNDPROC), p->module))
        return format("the host's \"%s\" window", class_of(w).c_str());
    return format("its own \"%s\" window", class_of(w).c_str());
}

// What the host lends the plug-in's window: a font on each of its controls
// and the window's background brush, as the host's own dialog look.
struct Lent {
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    LONG_PTR brush_before = 0;
    std::string font_gone, brush_gone;   // the step after which each was gone
};

void lend(Plugin* p, Lent& lent)
{
    lent.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
    if (lent.font)
        for (HWND c : host_made_controls(p)) SendMessageA(c, WM_SETFONT, (WPARAM)lent.font, FALSE);
    lent.brush = CreateSolidBrush(RGB(236, 233, 216));
    if (lent.brush)
        lent.brush_before = SetClassLongPtrA(p->window, GCLP_HBRBACKGROUND, (LONG_PTR)lent.brush);
}

// Gives back what was lent: the class's brush for the next window of it.
void take_back(Plugin* p, Lent& lent)
{
    if (lent.brush) SetClassLongPtrA(p->window, GCLP_HBRBACKGROUND, lent.brush_before);
}

void release_lent(Lent& lent)
{
    if (lent.font && GetObjectType(lent.font)) DeleteObject(lent.font);
    if (lent.brush && GetObjectType(lent.brush)) DeleteObject(lent.brush);
}

const char* hook_type_name(int type)
{
    static const char* const names[] = {
        "WH_MSGFILTER", "WH_JOURNALRECORD", "WH_JOURNALPLAYBACK", "WH_KEYBOARD", "WH_GETMESSAGE",
        "WH_CALLWNDPROC", "WH_CBT", "WH_SYSMSGFILTER", "WH_MOUSE", "WH_HARDWARE", "WH_DEBUG",
        "WH_SHELL", "WH_FOREGROUNDIDLE", "WH_CALLWNDPROCRET", "WH_KEYBOARD_LL", "WH_MOUSE_LL",
    };
    return type >= -1 && type <= 14 ? names[type + 1] : "an unknown type";
}

bool icon_exists(HICON icon)
{
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) return false;
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return true;
}

const char* const PRESSED_AGAIN = " pressed again";

struct Watch {
    Plugin* plugin = nullptr;
    Lent lent;
    // What earlier checks in this process left; not this check's business.
    std::set<std::pair<HWND, UINT_PTR>> timers_before;
    std::set<HHOOK> hooks_before;
    std::set<HANDLE> threads_before;
    std::vector<std::string> findings;
    // Where each timer, hook and subclassing was first seen.
    std::map<std::pair<HWND, UINT_PTR>, std::string> timer_set_in;
    std::map<HHOOK, std::string> hook_set_in;
    std::map<HWND, std::string> subclassed_in;
    std::map<HANDLE, std::string> thread_started_in;
    // Windows of its own, whose procedure is in the plug-in, and where each
    // was first seen.
    std::map<HWND, std::string> own_window_made_in;

    // Every window of the host's thread there before the start: the
    // settings window and its controls, the main window, the timeline
    // component's window and its controls.
    std::vector<HWND> host_windows_before;
    // The settings window, the main window and the timeline's (no parent
    // kept), then the controls the host made in the settings window, and
    // their parent.
    std::vector<std::pair<HWND, HWND>> controls;
    std::vector<std::string> control_names;
    std::vector<int> control_ids;                  // of each control, when the host made it
    std::map<HWND, std::string> control_lost_in;   // destroyed or moved elsewhere, and when
    std::set<HWND> renumbered;                     // of those lost, the ones given another id
    // The icons of the host's own windows (its window's and its class's,
    // big and small) before the start.
    std::vector<std::vector<LONG_PTR>> icons;

    static std::vector<LONG_PTR> icons_of(HWND w)
    {
        return {(LONG_PTR)SendMessageA(w, WM_GETICON, ICON_BIG, 0),
                (LONG_PTR)SendMessageA(w, WM_GETICON, ICON_SMALL, 0),
                (LONG_PTR)GetClassLongPtrA(w, GCLP_HICON), (LONG_PTR)GetClassLongPtrA(w, GCLP_HICONSM)};
    }

    std::vector<HWND> host_windows() const
    {
        std::vector<HWND> out;
        for (HWND w : host_windows_before)
            if (IsWindow(w)) out.push_back(w);
        return out;
    }

    void begin(Plugin* p)
    {
        plugin = p;
        // One already in the plug-in's hands (left from an earlier start) is not the host's.
        for (HWND w : process_windows())
            if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId() &&
                !in_module((const void*)GetWindowLongPtrA(w, GWLP_WNDPROC), p->module))
                host_windows_before.push_back(w);
        // The host's own windows first: they are not the plug-in's to destroy either.
        HWND own[] = {p->window, host().main_window, timeline().window};
        for (HWND w : own)
            if (w && IsWindow(w)) {
                controls.push_back({w, nullptr});
                control_ids.push_back(0);
                control_names.push_back(window_name(p, w));
                icons.push_back(icons_of(w));
            }
        for (HWND c : host_made_controls(p)) {
            controls.push_back({c, GetParent(c)});
            control_ids.push_back(GetDlgCtrlID(c));
            control_names.push_back(format("\"%s\" id %d", class_of(c).c_str(), GetDlgCtrlID(c)));
        }
        for (const WatchedTimer& t : live_timers()) timers_before.insert({t.window, t.id});
        for (const WatchedHook& h : live_hooks()) hooks_before.insert(h.hook);
        for (const WatchedThread& t : live_threads()) threads_before.insert(t.thread);
    }
    std::vector<WatchedTimer> new_timers() const
    {
        std::vector<WatchedTimer> out;
        for (const WatchedTimer& t : live_timers())
            if (!timers_before.count({t.window, t.id})) out.push_back(t);
        return out;
    }
    std::vector<WatchedHook> new_hooks() const
    {
        std::vector<WatchedHook> out;
        for (const WatchedHook& h : live_hooks())
            if (!hooks_before.count(h.hook)) out.push_back(h);
        return out;
    }

    // Notes what the step just done left behind.
    void after(const std::string& what)
    {
        for (const std::string& f : take_freed_block_faults()) findings.push_back(what + ": " + f);
        for (const WatchedTimer& t : new_timers()) timer_set_in.insert({{t.window, t.id}, what});
        for (const WatchedHook& h : new_hooks()) hook_set_in.insert({h.hook, what});
        for (const WatchedThread& t : live_threads()) thread_started_in.insert({t.thread, what});
        for (HWND w : host_windows())
            if (in_module((const void*)GetWindowLongPtrA(w, GWLP_WNDPROC), plugin->module))
                subclassed_in.insert({w, what});
        for (HWND w : own_windows()) own_window_made_in.insert({w, what});
        for (size_t n = 0; n < controls.size(); ++n) {
            const auto& c = controls[n];
            if (control_lost_in.count(c.first)) continue;
            if (!IsWindow(c.first))
                control_lost_in[c.first] = "destroyed in " + what;
            else if (c.second && GetParent(c.first) != c.second)
                control_lost_in[c.first] = format("moved into %s in %s",
                                                  window_name(plugin, GetParent(c.first)).c_str(),
                                                  what.c_str());
            else if (c.second && control_ids[n] > 0 && control_ids[n] != 0xFFFF &&
                     GetDlgCtrlID(c.first) != control_ids[n]) {   // -1: the host tells it by handle
                control_lost_in[c.first] = format("given id %d in %s", GetDlgCtrlID(c.first),
                                                  what.c_str());
                renumbered.insert(c.first);
            }
        }
        if (lent.font && lent.font_gone.empty() && !GetObjectType(lent.font)) lent.font_gone = what;
        if (lent.brush && lent.brush_gone.empty() && !GetObjectType(lent.brush))
            lent.brush_gone = what;
    }

    // The windows of this thread, top-level and the settings window's
    // children, whose procedure is the plug-in's and that the host did not
    // have before the start.
    std::vector<HWND> own_windows() const
    {
        std::vector<HWND> all = child_windows(plugin->window);
        for (HWND w : process_windows())
            if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) {
                all.push_back(w);
                for (HWND c : child_windows(w)) all.push_back(c);
            }
        std::vector<HWND> out;
        for (HWND w : all) {
            if (std::find(host_windows_before.begin(), host_windows_before.end(), w) !=
                    host_windows_before.end() ||
                std::find(out.begin(), out.end(), w) != out.end())
                continue;
            if (in_module((const void*)GetWindowLongPtrA(w, GWLP_WNDPROC), plugin->module) ||
                in_module((const void*)GetClassLongPtrA(w, GCLP_WNDPROC), plugin->module))
                out.push_back(w);
        }
        return out;
    }

    // After on_exit: whatever of the plug-in can still run, and what of the
    // host's it took away.
    void judge()
    {
        // The host may unload the plug-in before it destroys its own
        // windows, and with them what the plug-in parented or owned there.
        for (const auto& made : own_window_made_in)
            if (IsWindow(made.first))
                findings.push_back(format("%s is still open after on_exit, its window procedure "
                                          "in the plug-in, which the host unloads next (made in "
                                          "%s)",
                                          window_name(plugin, made.first).c_str(),
                                          made.second.c_str()));
        for (const WatchedTimer& t : new_timers()) {
            const std::string& set_in = timer_set_in[{t.window, t.id}];
            std::string again;   // a second press that set another in its place
            for (const auto& other : timer_set_in)
                if (other.second == set_in + PRESSED_AGAIN && again.empty())
                    again = format(" (pressing it again set another, id %u, in its place)",
                                   (unsigned)other.first.second);
            if (t.kill_missed)
                again += format(" (KillTimer(%s, %u) missed it: a timer is killed with the "
                                "window it was set on)",
                                t.killed_with ? format("%p", (void*)t.killed_with).c_str() : "NULL",
                                (unsigned)t.id);
            findings.push_back(format("a timer (id %u, every %u ms, %s on %s) still runs after "
                                      "on_exit; set in %s%s",
                                      (unsigned)t.id, t.interval_ms,
                                      t.procedure ? "with its own procedure" : "as WM_TIMER",
                                      window_name(plugin, t.window).c_str(), set_in.c_str(),
                                      again.c_str()));
        }
        // The system keeps a library's classes after it is unloaded, their
        // procedure pointing into freed code; the next load cannot register them.
        for (const OwnClass& k : registered_classes())
            findings.push_back(format("the window class \"%s\" it registered is still registered "
                                      "after on_exit, its procedure in the plug-in the host "
                                      "unloads next (registered in %s)", k.name.c_str(),
                                      k.made_in.empty() ? "an earlier step" : k.made_in.c_str()));
        for (const HotKey& h : live_hot_keys())
            findings.push_back(format("a system hot key (%s%s%s%svirtual key 0x%x, id 0x%x, on %s) "
                                      "is still registered after on_exit, taken from every "
                                      "program; registered in %s",
                                      h.modifiers & MOD_CONTROL ? "Ctrl+" : "",
                                      h.modifiers & MOD_ALT ? "Alt+" : "",
                                      h.modifiers & MOD_SHIFT ? "Shift+" : "",
                                      h.modifiers & MOD_WIN ? "Win+" : "", h.key, (unsigned)h.id,
                                      window_name(plugin, h.window).c_str(),
                                      h.made_in.empty() ? "an earlier step" : h.made_in.c_str()));
        for (const WatchedHook& h : new_hooks())
            findings.push_back(format("a %s hook is still set after on_exit; set in %s",
                                      hook_type_name(h.type), hook_set_in[h.hook].c_str()));
        for (const WatchedThread& t : live_threads())
            if (!threads_before.count(t.thread))
                findings.push_back(format("a thread it started (at %s) still runs after on_exit; "
                                          "started in %s", where_in(t.start).c_str(),
                                          thread_started_in[t.thread].c_str()));
        // Stopped here: left running, it would crash in the unloaded module
        // and hide what was found.
        for (const WatchedThread& t : live_threads())
            if (!threads_before.count(t.thread) && TerminateThread(t.thread, 0))
                WaitForSingleObject(t.thread, 1000);
        for (HWND w : host_windows()) {
            const void* procedure = (const void*)GetWindowLongPtrA(w, GWLP_WNDPROC);
            if (in_module(procedure, plugin->module))
                findings.push_back(format("%s is still subclassed after on_exit: its window "
                                          "procedure is in the plug-in (subclassed in %s)",
                                          window_name(plugin, w).c_str(),
                                          subclassed_in[w].c_str()));
        }
        int windows = 0;   // the host's own windows before its controls
        while (windows < (int)controls.size() && !controls[windows].second) ++windows;
        static const char* const ICON_NAMES[] = {"big icon (WM_SETICON ICON_BIG)",
                                                 "small icon (WM_SETICON ICON_SMALL)",
                                                 "class icon (GCLP_HICON)",
                                                 "class small icon (GCLP_HICONSM)"};
        for (int n = 0; n < windows; ++n) {
            HWND w = controls[n].first;
            if (!IsWindow(w)) continue;
            std::vector<LONG_PTR> now = icons_of(w);
            for (size_t k = 0; k < now.size(); ++k)
                if (now[k] != icons[n][k])
                    findings.push_back(format("the %s of %s is still changed after on_exit (%p, "
                                              "was %p)%s", ICON_NAMES[k], control_names[n].c_str(),
                                              (void*)now[k], (void*)icons[n][k],
                                              now[k] && !icon_exists((HICON)now[k])
                                                  ? ", an icon that no longer exists" : ""));
        }
        for (size_t n = 0; n < controls.size(); ++n) {
            auto lost = control_lost_in.find(controls[n].first);
            if (lost == control_lost_in.end()) continue;
            bool settings_gone = control_lost_in.count(plugin->window) != 0;
            if ((int)n >= windows && settings_gone) continue;   // they went with it
            if ((int)n < windows)
                findings.push_back(format("%s was %s: it is the host's", control_names[n].c_str(),
                                          lost->second.c_str()));
            else
                findings.push_back(format("the host's control %d of the settings window (%s) was "
                                          "%s: %s", (int)n - windows, control_names[n].c_str(),
                                          lost->second.c_str(),
                                          renumbered.count(controls[n].first)
                                              ? "the host tells its controls by their ids"
                                              : "the host still updates and destroys it"));
        }
        if (!lent.font_gone.empty())
            findings.push_back("the font the host's controls use was deleted in " +
                               lent.font_gone + " (GetObjectType answers 0)");
        if (!lent.brush_gone.empty())
            findings.push_back("the host's background brush of the settings window was deleted "
                               "in " + lent.brush_gone + " (GetObjectType answers 0)");
        for (HWND c : host_made_controls(plugin)) {
            HFONT f = (HFONT)SendMessageA(c, WM_GETFONT, 0, 0);
            if (f && f != lent.font && !GetObjectType(f))
                findings.push_back(format("%s is left with a font that no longer exists",
                                          window_name(plugin, c).c_str()));
        }
    }
};


}  // namespace

static CheckResult check_resources(CheckContext& c)
{
    std::string why = skip_reason(c.path);
    if (!why.empty()) return {VERDICT_NOT_APPLICABLE, "skipped: " + why};
    pin_imports(c.path);
    standard_project();
    Plugin* p = load_for_check(c.path, false);
    if (!p) return {VERDICT_FAIL, "the host could not load it"};
    FilterTable* t = p->table;
    bool has_messages = t->on_window_message != nullptr;   // the record goes with the DLL
    watch_module(p->module);
    take_freed_block_faults();
    poison_freed_blocks(true);
    Watch w;
    w.begin(p);
    std::string tried = "on_init";
    lend(p, w.lent);
    step("on_init and the host's first messages");
    start_plugin(p);
    settle();
    w.after("on_init");
    std::vector<Command> commands = commands_of(p);
    // Each pressed twice in quick succession, as a user does: what the
    // first press set up and the second lost track of shows after on_exit.
    for (const Command& cmd : commands) {
        standard_project();
        for (const char* press : {"", PRESSED_AGAIN}) {
            step(cmd.label + press);
            run_command(p, cmd);
            w.after(cmd.label + press);
        }
    }
    if (!commands.empty()) tried += format(", %d commands pressed twice", (int)commands.size());
    // Each checkbox ticked and unticked again, as a user tries it.
    int ticked = 0;
    for (int n = 0; n < t->checkbox_count && n < (int)p->checkbox_controls.size(); ++n) {
        if (t->checkbox_defaults[n] == -1) continue;
        standard_project();
        std::string name = format("checkbox %d \"%s\"", n, to_utf8(t->checkbox_names[n]).c_str());
        bool was = p->checkbox_values.at(n) != 0;
        for (bool tick : {!was, was}) {
            step(name + (tick ? " ticked" : " unticked"));
            set_checkbox(p, n, tick);
            settle();
            w.after(name + (tick ? " ticked" : " unticked"));
        }
        ++ticked;
    }
    if (ticked) tried += format(", %d checkboxes ticked and unticked", ticked);
    if (has_messages)
        for (int k = 0; k < HOST_MESSAGE_COUNT; ++k) {
            const HostMessage& m = HOST_MESSAGES[k];
            standard_project();
            step(m.name);
            send_message(p, m.message, m.wparam, 0);
            settle();
            w.after(m.name);
        }
    if (has_messages) tried += ", the host's messages";
    standard_project();
    if (t->on_project_save && t->on_project_load) {
        step("a save and load");
        save_and_load(t);
        w.after("a save and load");
        tried += ", a save and load";
    }
    if (t->on_save_end) {
        step("on_save_end");
        t->on_save_end(t, edit_handle());
        w.after("on_save_end");
        tried += ", on_save_end";
    }
    step("");   // on_exit names itself
    call_on_exit(p);
    p->started = false;   // on_exit came; nothing reaches the plug-in any more
    w.after("on_exit");
    w.judge();
    take_back(p, w.lent);
    step("the unload");
    unload_plugin(p);
    poison_freed_blocks(false);   // checks and releases every block held back
    for (const std::string& f : take_freed_block_faults())
        w.findings.push_back("by the unload: " + f);
    release_lent(w.lent);
    if (!w.findings.empty()) return {VERDICT_FAIL, join_capped(w.findings)};
    return {VERDICT_PASS, tried + ", on_exit: no timer, hook or subclassed window left; the "
                                  "host's font and brush kept; freed blocks untouched and freed "
                                  "once"};
}

static const RegisterCheck registered(100, "resources", check_resources);

}  // namespace filter_check
