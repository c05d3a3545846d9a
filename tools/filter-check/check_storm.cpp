// message storm: every message, with ordinary and extreme parameters.
#include "check.h"

#include "fault_guard.h"
#include "resource_watch.h"

#include <commctrl.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>

namespace filter_check {

namespace {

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

// Messages after which nothing a plug-in shows can have changed: keys, mouse
// moves, paints and the host's own notices. A nonzero answer to any other
// may mean its own setting changed its output for the current frame.
bool nothing_can_change(UINT m)
{
    static const UINT list[] = {
        WM_PAINT, WM_NCPAINT, WM_ERASEBKGND, WM_SYNCPAINT, WM_PRINT, WM_PRINTCLIENT,
        WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_MOUSEHOVER, WM_MOUSELEAVE, WM_NCMOUSEHOVER,
        WM_NCMOUSELEAVE, MSG_VIEW_CHANGED, MSG_EDIT_CHANGED, MSG_PROJECT_CLOSED, MSG_WINDOW_READY,
    };
    if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC))
        return true;
    for (UINT x : list)
        if (x == m) return true;
    return false;
}

const char* gdi_kind(HGDIOBJ object)
{
    switch (GetObjectType(object)) {
    case OBJ_FONT: return "font";
    case OBJ_BRUSH: return "brush";
    case OBJ_PEN: case OBJ_EXTPEN: return "pen";
    case OBJ_BITMAP: return "bitmap";
    case OBJ_REGION: return "region";
    case OBJ_DC: case OBJ_MEMDC: return "DC";
    case OBJ_PAL: return "palette";
    default: return "GDI object";
    }
}

// Messages a window gets once, at its start: what a plug-in makes in them
// it may make each time, since the host and the system never send them twice.
bool sent_once(UINT m)
{
    return m == MSG_WINDOW_READY || m == WM_CREATE || m == WM_NCCREATE || m == WM_INITDIALOG;
}

// Objects of one census (GDI objects; menus, icons and cursors) each kind
// of message left held: a message that grows them time after time makes
// them per message and never releases them. One made the first time and
// kept (a cache) grows them once.
struct Census {
    const char* what;       // "GDI objects"
    const char* released;   // "deleted"
    int (*count)();
    std::vector<const void*> (*handles)();
    const char* (*kind)(const void*);
};

int gdi_count() { return watch_tally().live_gdi_objects; }
std::vector<const void*> gdi_handles()
{
    std::vector<HGDIOBJ> v = live_gdi_objects();
    return std::vector<const void*>(v.begin(), v.end());
}
const char* gdi_kind_of(const void* o) { return gdi_kind((HGDIOBJ)o); }
const Census GDI_CENSUS = {"GDI objects", "deleted", gdi_count, gdi_handles, gdi_kind_of};
const Census USER_CENSUS = {"menus, icons and cursors", "destroyed", live_user_objects,
                            live_user_object_handles, user_object_kind};

std::string kind_name(UINT m, uint32_t key, bool with_project)
{
    return message_label(m) + (key ? format(" %u", (unsigned)key) : std::string()) +
           (with_project ? " with a project" : " without a project");
}

// Kernel handles each kind of the host's messages opened and left open: a
// command that opens one at each press and never closes it holds one more
// with every press. A query of the process's handles is dear, so only the
// first sends of each kind are counted; and what they opened is judged
// after the storm has settled, so that a handle closed a little later (a
// worker's, a playback's) is not counted. One opened the first time and
// kept (a cache) grows them once.
struct HandlesByMessage {
    static const int COUNTED_SENDS = 4;
    struct Kind {
        std::string name;
        int sends = 0;
        int growths = 0;                    // counted sends that left more open
        std::vector<HANDLE> opened;         // by its counted sends
    };
    std::map<uint64_t, Kind> kinds;
    Kind* counting = nullptr;
    std::vector<HANDLE> open_before;

    void before(UINT m, uint32_t key, bool with_project)
    {
        counting = nullptr;
        if (sent_once(m)) return;
        Kind& k = kinds[((uint64_t)m << 32) | key];
        if (k.name.empty()) k.name = kind_name(m, key, with_project);
        counting = k.sends++ < COUNTED_SENDS ? &k : nullptr;
        if (counting) open_before = kernel_handles();
    }
    void after()
    {
        if (!counting) return;
        std::vector<HANDLE> now = kernel_handles();
        std::set<HANDLE> was(open_before.begin(), open_before.end());
        for (HANDLE h : now)
            if (!was.count(h)) counting->opened.push_back(h);
        counting->growths += now.size() > open_before.size();
        counting = nullptr;
    }
    // A plug-in's workers may take a moment to finish and close theirs:
    // half a second, or three while a thread it started still runs. What a
    // worker that runs on may still close is not judged (a thread left
    // running is the resources check's).
    std::vector<std::string> findings() const
    {
        std::vector<std::string> out = still_open();
        for (int wait = 0; !out.empty() && (wait < 10 || (wait < 60 && !live_threads().empty()));
             ++wait) {
            pump(50);
            out = still_open();
        }
        if (!live_threads().empty()) out.clear();
        return out;
    }
    std::vector<std::string> still_open() const
    {
        std::vector<HANDLE> live = kernel_handles();
        std::set<HANDLE> open(live.begin(), live.end());
        std::vector<std::string> out;
        for (const auto& e : kinds) {
            const Kind& k = e.second;
            std::map<std::string, int> kept;
            int still = 0;
            for (HANDLE h : k.opened)
                if (open.count(h)) {
                    ++kept[kernel_handle_kind(h)];
                    ++still;
                }
            if (k.growths < 2 || still < 2) continue;
            std::string made;
            for (const auto& m : kept)
                made += format("%s%d %s", made.empty() ? "" : ", ", m.second,
                               m.second == 1 ? m.first.c_str() : plural(m.first.c_str()).c_str());
            out.push_back(format("kernel handles opened per message and never closed: %s during "
                                 "%s (%d of its first %d sends opened more, %d still open when "
                                 "the messages were over)", made.c_str(), k.name.c_str(),
                                 k.growths, std::min(k.sends, COUNTED_SENDS), still));
        }
        return out;
    }
};

struct HeldByMessage {
    struct Kind {
        std::string name;
        int growths = 0;   // sends that left more held
        int net = 0;       // held after all its sends less before
        std::map<std::string, int> made;   // kinds of object grown
    };
    const Census* census = nullptr;
    std::map<uint64_t, Kind> kinds;
    std::set<const void*> held;   // what was held when the count last changed
    int once = 0;                 // held more after the messages sent once (sent_once)
    int before_count = 0;

    void begin(const Census& c)
    {
        census = &c;
        held = to_set(c.handles());
    }
    static std::set<const void*> to_set(const std::vector<const void*>& v)
    {
        return std::set<const void*>(v.begin(), v.end());
    }
    void before() { before_count = census->count(); }
    void after(UINT m, uint32_t key, bool with_project)
    {
        int now = census->count();
        if (now == before_count) return;
        if (sent_once(m)) {
            once += now - before_count;
            held = to_set(census->handles());
            return;
        }
        Kind& k = kinds[((uint64_t)m << 32) | key];
        if (k.name.empty()) k.name = kind_name(m, key, with_project);
        k.net += now - before_count;
        std::set<const void*> live = to_set(census->handles());
        if (now > before_count) {
            ++k.growths;
            for (const void* o : live)
                if (!held.count(o)) ++k.made[census->kind(o)];
        }
        held.swap(live);
    }
    std::vector<std::string> findings() const
    {
        std::vector<std::string> out;
        for (const auto& e : kinds) {
            const Kind& k = e.second;
            if (k.growths < 2 || k.net < 2) continue;
            std::string made;
            for (const auto& m : k.made)
                made += format("%s%d %s", made.empty() ? "" : ", ", m.second,
                               m.second == 1 ? m.first.c_str() : plural(m.first.c_str()).c_str());
            out.push_back(format("%s made per message and never %s: %s during %s "
                                 "(%d of its sends grew them, %d still held)", census->what,
                                 census->released, made.c_str(), k.name.c_str(), k.growths, k.net));
        }
        return out;
    }
};

struct Storm {
    HeldByMessage gdi, user;
    HandlesByMessage handles;
    bool counting_handles = false;   // while the host's own messages are sent
    Plugin* plugin = nullptr;
    int sent = 0;
    int wrong_results = 0;
    int other_results = 0;   // nonzero elsewhere without a change: noted
    int outside = 0;
    int drops = 0, drops_read = 0, drops_kept = 0;   // WM_DROPFILES read and never finished
    std::string first_wrong, first_other;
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

    // key tells the kinds of a message apart (a command by its id); 0 for
    // the message alone.
    void send(UINT m, WPARAM wp, LPARAM lp, uint32_t key = 0)
    {
        FilterTable* t = plugin->table;
        gdi.before();
        user.before();
        if (counting_handles) handles.before(m, key, with_project);
        LRESULT r = t->on_window_message(plugin->window, m, wp, lp, edit_handle(), t);
        if (counting_handles) handles.after();
        gdi.after(m, key, with_project);
        user.after(m, key, with_project);
        ++sent;
        std::string now = project_fingerprint();
        bool changed = now != baseline;
        if (r && !changed) {
            bool wrong = nothing_can_change(m);
            int& count = wrong ? wrong_results : other_results;
            if (!count++) {
                char name[32];
                (wrong ? first_wrong : first_other) =
                    format("%s (%#lx, %#lx) %s returned %ld", testhost::message_name(m, name, sizeof name),
                           (unsigned long)wp, (unsigned long)lp,
                           with_project ? "with a project" : "without a project", (long)r);
            }
        }
        if (changed) {
            outside += host().outside_frame_calls;
            reset_project();
        }
        if (sent % 128 == 0) {
            pump(0);   // what the messages posted and the timers now due, without a wait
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
// Keys typed in the settings window, as the system posts them. A plug-in
// that forwards keys to the host's main window hands them on as they came,
// and each key it forwards down it forwards up too: else the host takes the
// key for held down.
std::string judge_key_forwarding(Plugin* p)
{
    struct Key {
        UINT message;
        WPARAM key;
        LPARAM lparam;
    };
    const Key keys[] = {
        {WM_KEYDOWN, VK_F9, 0x00430001}, {WM_KEYUP, VK_F9, (LPARAM)0xC0430001u},
        {WM_KEYDOWN, 'A', 0x001E0001},   {WM_KEYUP, 'A', (LPARAM)0xC01E0001u},
    };
    const std::string before = step_name();   // what the day's end is named after
    std::vector<MSG>& forwarded = host().forwarded_keys;
    forwarded.clear();
    for (const Key& k : keys) {
        step(format("%s of key 0x%x to the settings window",
                    k.message == WM_KEYDOWN ? "WM_KEYDOWN" : "WM_KEYUP", (unsigned)k.key));
        PostMessageA(p->window, k.message, k.key, k.lparam);
        settle();
    }
    std::string findings;
    for (const Key& k : keys) {
        const char* name = k.message == WM_KEYDOWN ? "WM_KEYDOWN" : "WM_KEYUP";
        bool went = false;
        for (const MSG& m : forwarded) {
            if (m.wParam != k.key || m.message != k.message) continue;
            went = true;
            if (m.lParam != k.lparam)
                add_finding(findings, format("%s of key 0x%x went on to the host's main window "
                                             "with lparam 0x%lx, not the 0x%lx it came with",
                                             name, (unsigned)k.key, (unsigned long)m.lParam,
                                             (unsigned long)k.lparam));
        }
        if (went || k.message != WM_KEYUP) continue;
        for (const MSG& m : forwarded)
            if (m.wParam == k.key && m.message == WM_KEYDOWN) {
                add_finding(findings, format("WM_KEYDOWN of key 0x%x went on to the host's main "
                                             "window, its WM_KEYUP never: the host takes the key "
                                             "for held down", (unsigned)k.key));
                break;
            }
    }
    forwarded.clear();
    step(before);
    return findings;
}

}  // namespace

// Records of the size the system hands them with, each at the end of a page
// followed by one that cannot be touched: a plug-in that takes one for a
// larger record (any WM_NOTIFY for a tooltip's, a caption copied past the
// room WM_GETTEXT gives) faults at once, in a step that names the record.
struct FencedRecord {
    UINT message;
    WPARAM wparam;
    size_t size;
    const char* name;
};
const FencedRecord FENCED_RECORDS[] = {
    {WM_NOTIFY, 0, sizeof(NMHDR), "NMHDR (NM_RELEASEDCAPTURE from the host's slider)"},
    {WM_NOTIFY, 0, sizeof(NMCUSTOMDRAW), "NMCUSTOMDRAW (NM_CUSTOMDRAW from the host's slider)"},
    {WM_GETMINMAXINFO, 0, sizeof(MINMAXINFO), "MINMAXINFO"},
    {WM_WINDOWPOSCHANGING, 0, sizeof(WINDOWPOS), "WINDOWPOS"},
    {WM_WINDOWPOSCHANGED, 0, sizeof(WINDOWPOS), "WINDOWPOS"},
    {WM_SIZING, WMSZ_BOTTOMRIGHT, sizeof(RECT), "RECT"},
    {WM_MOVING, 0, sizeof(RECT), "RECT"},
    {WM_NCCALCSIZE, FALSE, sizeof(RECT), "RECT"},
    {WM_STYLECHANGING, (WPARAM)GWL_STYLE, sizeof(STYLESTRUCT), "STYLESTRUCT"},
    {WM_STYLECHANGED, (WPARAM)GWL_STYLE, sizeof(STYLESTRUCT), "STYLESTRUCT"},
    {WM_GETTEXT, 16, 16, "text buffer (wparam 16)"},
};

void send_fenced_records(Storm& s, UINT m, const char* where)
{
    static BYTE* pages = nullptr;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    if (!pages) {
        pages = (BYTE*)VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (pages && !VirtualProtect(pages + page, page, PAGE_NOACCESS, &old)) pages = nullptr;
        if (!pages) return;
    }
    HWND slider = s.plugin->slider_controls.empty() ? s.plugin->window
                                                     : s.plugin->slider_controls[0];
    for (const FencedRecord& f : FENCED_RECORDS) {
        if (f.message != m) continue;
        BYTE* record = pages + page - f.size;
        memset(pages, 0, page);
        if (m == WM_NOTIFY) {
            NMHDR* h = (NMHDR*)record;
            h->hwndFrom = slider;
            h->idFrom = (UINT_PTR)GetDlgCtrlID(slider);
            h->code = f.size == sizeof(NMHDR) ? NM_RELEASEDCAPTURE : NM_CUSTOMDRAW;
            if (h->code == NM_CUSTOMDRAW) ((NMCUSTOMDRAW*)record)->dwDrawStage = CDDS_PREPAINT;
        } else if (m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED) {
            ((WINDOWPOS*)record)->hwnd = s.plugin->window;
        }
        step(format("%s with a %d-byte %s %s", message_label(m).c_str(), (int)f.size, f.name,
                    where));
        s.send(m, f.wparam, (LPARAM)record);
    }
    step(format("message 0x%x to 0x%x %s", m & ~15u, (m & ~15u) + 15, where));
}

static CheckResult check_storm(CheckContext& c)
{
    const std::string& path = c.path;
    int* figures = c.figures;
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
    watch_module(p->module);
    s.gdi.begin(GDI_CENSUS);
    s.user.begin(USER_CENSUS);
    // What the plug-in holds after the first round may be made once and
    // kept; the second round, the same messages again, must add nothing.
    WatchTally held;
    int user_held = 0, user_made = 0;
    std::vector<HWND> windows;
    for (int phase = 0; phase < 2; ++phase) {
        s.with_project = phase == 0;
        s.reset_project();
        const char* where = s.with_project ? "with a project" : "without a project";
        for (UINT m = 0; m <= 0x1000; ++m) {
            if (m % 16 == 0) step(format("message 0x%x to 0x%x %s", m, m + 15, where));
            if (m == WM_DROPFILES) {   // a real drop, as the host hands it
                for (int n = 0; n < 3; ++n) {
                    HDROP drop = hand_drop("C:\\12.txt");
                    if (!drop) continue;
                    s.send(m, (WPARAM)drop, 0);
                    DropUse use = take_drop();
                    ++s.drops;
                    s.drops_read += use.read;
                    s.drops_kept += use.read && !use.finished;
                }
                continue;
            }
            if (lparam_is_pointer(m)) {
                for (WPARAM wp : pointer_wparams) {
                    memset(zero_block, 0, sizeof zero_block);
                    s.send(m, wp, (LPARAM)zero_block);
                    memset(ones_block, 0xFF, sizeof ones_block);
                    s.send(m, wp, (LPARAM)ones_block);
                }
                send_fenced_records(s, m, where);
                continue;
            }
            for (const auto& pr : pairs) s.send(m, pr.w, pr.l);
        }
        // The host's messages with the parameters they really carry.
        step(format("the host's messages %s", where));
        s.counting_handles = true;
        const UINT commands[] = {WM_COMMAND, MSG_SHORTCUT_COMMAND};
        const WORD codes[] = {0, 1, 0xFFFF};
        for (UINT m : commands)
            for (int id : ids)
                for (WORD code : codes) {
                    s.send(m, MAKEWPARAM(id, code), 0, id);
                    s.send(m, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(p->window, id), id);
                }
        for (int n = -1; n <= p->table->slider_count + 1; ++n)
            s.send(MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE + n, 0, SLIDER_CHANGED_BASE + n);
        for (int n = -1; n <= p->table->checkbox_count + 1; ++n)
            s.send(MSG_SETTING_CHANGED, CHECKBOX_CHANGED_BASE + n, 0, CHECKBOX_CHANGED_BASE + n);
        // The host's notices come time and again in a day: a few times each.
        const UINT host_messages[] = {MSG_VIEW_CHANGED, MSG_PROJECT_CLOSED, MSG_WINDOW_READY,
                                      MSG_SETTING_CHANGED, MSG_EDIT_CHANGED};
        for (int again = 0; again < 3; ++again)
            for (UINT m : host_messages) s.send(m, 0, 0);
        s.counting_handles = false;
        settle();
        if (phase == 0) {
            held = watch_tally();
            user_held = live_user_objects();
            user_made = user_objects_made();
            s.gdi.once = 0;
            s.user.once = 0;
            windows = process_windows();
        }
    }
    WatchTally now = watch_tally();
    int user_now = live_user_objects();
    std::string grown = new_windows(windows, "over the second round of messages");
    std::string forwarding = judge_key_forwarding(p);
    std::vector<std::string> handles_per_message = s.handles.findings();
    // The day ends the way the host ends it: the project closes, then exit.
    s.send(MSG_PROJECT_CLOSED, 0, 0);
    settle();
    s.outside += host().outside_frame_calls;
    unload_plugin(p);
    figures[FIG_MESSAGES] += s.sent;
    std::string findings;
    if (s.wrong_results)
        add_finding(findings, format("%d results nonzero to keys, mouse moves, paints or the "
                                     "host's notices, after which nothing can have changed "
                                     "(first: %s)", s.wrong_results, s.first_wrong.c_str()));
    if (s.outside)
        add_finding(findings, format("%d host calls named a frame outside the project", s.outside));
    if (s.drops_kept)
        add_finding(findings, format("WM_DROPFILES with a real drop of one file: %d of %d drops "
                                     "were read (DragQueryFile) and never finished with "
                                     "DragFinish, each one's memory lost", s.drops_kept, s.drops));
    std::vector<std::string> per_message = s.gdi.findings();
    std::vector<std::string> user_per_message = s.user.findings();
    if (!per_message.empty())
        add_finding(findings, join_capped(per_message));
    else if (now.live_gdi_objects - s.gdi.once > held.live_gdi_objects)
        add_finding(findings, format("GDI objects held grew from %d to %d over the second round "
                                     "of messages", held.live_gdi_objects, now.live_gdi_objects) +
                                  gdi_growth(held));
    if (now.live_blocks > held.live_blocks)
        add_finding(findings, format("memory blocks held grew from %d to %d over the second "
                                     "round of messages", held.live_blocks, now.live_blocks));
    if (!user_per_message.empty())
        add_finding(findings, join_capped(user_per_message));
    else if (user_now - s.user.once > user_held)
        add_finding(findings, format("menus, icons, cursors and accelerator tables held grew from "
                                     "%d to %d over the second round of messages", user_held,
                                     user_now) + user_growth(user_made));
    if (!handles_per_message.empty()) add_finding(findings, join_capped(handles_per_message));
    if (!grown.empty()) add_finding(findings, grown);
    if (!forwarding.empty()) add_finding(findings, forwarding);
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d messages with and without a project, %d command ids; results 0 "
                            "to keys, mouse moves, paints and the host's notices; keys typed "
                            "in the window forwarded as they came, if at all", s.sent,
                            (int)ids.size())
                   : findings;
    if (findings.empty() && s.other_results)
        r.detail += format(" (note: %d other results nonzero without a change to the project, "
                           "first %s: a redraw asked for)", s.other_results, s.first_other.c_str());
    return r;
}

static const RegisterCheck registered(50, "message storm", check_storm);

}  // namespace filter_check
