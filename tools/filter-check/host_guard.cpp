// What filter-check puts between the plug-in and the host. Every callback
// that carries an edit handle gets a fresh one, valid for that call only, so
// that a handle kept from an earlier call, a null one or one the host never
// gave shows at the service it reaches; the host is handed its own handle
// for a valid one and the bad one as it is, which it refuses.
#include "check.h"

#include "import_hook.h"
#include "resource_watch.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace filter_check {

namespace {

bool guarding = false;
HostFunctions host_services;   // the host's own, which the guard hands on to

// Fresh handles count up from BASE in steps of 16, and wrap well before
// they reach the top of the range.
const uintptr_t HANDLE_BASE = 0x7E000010;
const uintptr_t HANDLE_STEP = 16;
const uint32_t HANDLE_SERIALS = 1 << 22;
uint32_t next_serial = 0;
std::vector<EditHandle> active;   // handles of the calls running, innermost last
// While the host builds the window, before the record is guarded, it talks
// to the plug-in with its own handle.
bool loading = false;

EditHandle fresh_handle()
{
    EditHandle h = (EditHandle)(HANDLE_BASE + HANDLE_STEP * next_serial);
    next_serial = (next_serial + 1) % HANDLE_SERIALS;
    return h;
}

bool issued_before(EditHandle edit)
{
    uintptr_t v = (uintptr_t)edit;
    return v >= HANDLE_BASE && v < HANDLE_BASE + HANDLE_STEP * HANDLE_SERIALS &&
           (v - HANDLE_BASE) % HANDLE_STEP == 0;
}

struct BadHandles {
    int count = 0;
    std::vector<std::string> first;
};
BadHandles bad;
const size_t BAD_SHOWN = 3;

// The host's handle for a valid one; the bad one as it is, noted.
EditHandle judge(EditHandle edit, const char* service, bool null_allowed = false)
{
    for (EditHandle a : active)
        if (a == edit) return edit_handle();
    if (loading && edit == edit_handle()) return edit;
    if (!edit && null_allowed) return edit;
    const char* what;
    if (!edit) what = "a null edit handle";
    else if (issued_before(edit))
        what = active.empty() ? "the edit handle of an earlier call, outside any call that passes one"
                              : "the edit handle of an earlier call";
    else what = "an edit handle the host never passed";
    ++bad.count;
    if (bad.first.size() < BAD_SHOWN) {
        std::string where = step_name();
        bad.first.push_back((where.empty() ? std::string() : where + ": ") + service + " with " +
                            what);
    }
    return edit;
}

// --- The services --------------------------------------------------------------------

// The host's services belong to its user-interface thread: a call from a
// thread of the plug-in's own is counted (without a lock: it races the host)
// and refused, since nothing of the host's is safe to touch from there.
DWORD host_thread = 0;
volatile LONG foreign_calls = 0;
volatile LONG foreign_named = 0;
char foreign_first[32];
std::string foreign_step;   // the callback the first came during, named on the host's thread

bool from_host_thread(const char* service)
{
    if (!host_thread || GetCurrentThreadId() == host_thread) return true;
    InterlockedIncrement(&foreign_calls);
    if (InterlockedExchange(&foreign_named, 1) == 0)
        lstrcpynA(foreign_first, service, sizeof foreign_first);
    return false;
}

// A host call while the host unloads the plug-in (from DllMain, after
// on_exit) finds nothing to serve it; one from on_process that changes the
// project changes what the host is rendering: on_process only changes the
// buffers it is given. Both are refused, and named once a step.
bool unloading = false;
int processing = 0;   // on_process calls running
std::string out_of_turn_in = "\x01";

bool allowed(const char* service, bool changes_project = false)
{
    if (!from_host_thread(service)) return false;
    const char* why = unloading ? " while the host unloads it (from DllMain, after on_exit): the "
                                  "host has let go of it and serves nothing then"
                      : processing && changes_project
                          ? " from on_process, which changes the project the host is rendering: "
                            "on_process only changes the buffers it is given"
                          : nullptr;
    if (!why) return true;
    if (out_of_turn_in != step_name()) {
        out_of_turn_in = step_name();
        std::string where = unloading ? "the unload" + (step_name().empty() ? std::string()
                                                                           : " after " + step_name())
                                      : step_name();
        log_violation(VIOLATION_CALL_OUT_OF_TURN,
                      (where.empty() ? std::string() : where + ": ") + service + why);
    }
    return false;
}

int has_project(EditHandle e) { return !allowed("has_project") ? 0 : host_services.has_project(judge(e, "has_project")); }
int current_frame(EditHandle e) { return !allowed("current_frame") ? 0 : host_services.current_frame(judge(e, "current_frame")); }
int frame_total(EditHandle e) { return !allowed("frame_total") ? 0 : host_services.frame_total(judge(e, "frame_total")); }
int jump_to_frame(EditHandle e, int f)
{
    return !allowed("jump_to_frame", true) ? 0 : host_services.jump_to_frame(judge(e, "jump_to_frame"), f);
}
int set_frame_total(EditHandle e, int n)
{
    return !allowed("set_frame_total", true) ? 0 : host_services.set_frame_total(judge(e, "set_frame_total"), n);
}
int duplicate_frame(EditHandle e, int to, int from)
{
    return !allowed("duplicate_frame", true) ? 0 : host_services.duplicate_frame(judge(e, "duplicate_frame"), to, from);
}
int duplicate_picture(EditHandle e, int to, int from)
{
    return !allowed("duplicate_picture", true) ? 0 : host_services.duplicate_picture(judge(e, "duplicate_picture"), to, from);
}

int read_frame_state(EditHandle e, int frame, FrameState* status)
{
    return !allowed("read_frame_state") ? 0 : host_services.read_frame_state(judge(e, "read_frame_state"), frame, status);
}

int write_frame_state(EditHandle e, int frame, FrameState* status)
{
    return !allowed("write_frame_state", true) ? 0 : host_services.write_frame_state(judge(e, "write_frame_state"), frame, status);
}

// A refused read leaves the record as the plug-in had it: what it finds
// there is its own, a local it never set included.
template <typename Record>
int read_record(Record* info, const std::function<int()>& read)
{
    Record before;
    if (info) memcpy(&before, info, sizeof before);
    int r = read();
    if (!r && info) memcpy(info, &before, sizeof before);
    return r;
}

int read_source_info(EditHandle e, SourceInfo* info)
{
    if (!allowed("read_source_info")) return 0;
    return read_record(info, [&] {
        return host_services.read_source_info(judge(e, "read_source_info"), info);
    });
}

// The host writes the frame's whole sound: a block of the plug-in's own
// that is smaller (sized for another format) would be overrun, so the call
// is refused and named instead.
int read_filtered_audio(EditHandle e, int frame, void* buffer)
{
    if (!allowed("read_filtered_audio")) return 0;
    const Project& p = host().project;
    long long bytes = (long long)samples_per_frame() * std::max(1, p.channel_count) * 2;
    long long room = watched_block_size(buffer);
    if (room >= 0 && room < bytes) {
        std::string where = step_name();
        log_violation(VIOLATION_BUFFER_TOO_SMALL,
                      format("%sread_filtered_audio into a %lld-byte block, for a frame of %lld "
                             "bytes (%d Hz x %d channels at %g frames per second)",
                             where.empty() ? "" : (where + ": ").c_str(), room, bytes,
                             p.sample_rate, p.channel_count,
                             (double)p.frame_rate / std::max(1, p.frame_rate_scale)));
        return 0;
    }
    return !allowed("read_filtered_audio") ? 0 : host_services.read_filtered_audio(judge(e, "read_filtered_audio"), frame, buffer);
}

int read_selection(EditHandle e, int* start, int* end)
{
    return !allowed("read_selection") ? 0 : host_services.read_selection(judge(e, "read_selection"), start, end);
}

int write_selection(EditHandle e, int start, int end)
{
    return !allowed("write_selection", true) ? 0 : host_services.write_selection(judge(e, "write_selection"), start, end);
}

// The host's path texts, handed out from a page the plug-in cannot write:
// a plug-in that edits them in place faults at once, named with the step.
BYTE* path_page = nullptr;
const size_t PATH_PAGE_BYTES = 4 * MAX_PATH;

const char* sealed_copy(const char* text, size_t& used)
{
    size_t n = strlen(text) + 1;
    if (used + n > PATH_PAGE_BYTES) return text;
    char* copy = (char*)path_page + used;
    memcpy(copy, text, n);
    used += n;
    return copy;
}

void seal_paths(HostInfo* info)
{
    if (!path_page)
        path_page = (BYTE*)VirtualAlloc(nullptr, PATH_PAGE_BYTES, MEM_COMMIT | MEM_RESERVE,
                                        PAGE_READONLY);
    DWORD old;
    if (!path_page || !VirtualProtect(path_page, PATH_PAGE_BYTES, PAGE_READWRITE, &old)) return;
    size_t used = 0;
    if (info->source_path) info->source_path = sealed_copy(info->source_path, used);
    if (info->output_path) info->output_path = sealed_copy(info->output_path, used);
    VirtualProtect(path_page, PATH_PAGE_BYTES, PAGE_READONLY, &old);
}

// With a null edit the host still gives its filter count.
int read_host_info(EditHandle e, HostInfo* info)
{
    if (!allowed("read_host_info")) return 0;
    int r = read_record(info, [&] {
        return host_services.read_host_info(judge(e, "read_host_info", true), info);
    });
    if (r && info) seal_paths(info);
    return r;
}

std::vector<ShortcutCall> shortcut_calls;

int add_shortcut_command(FilterTable* t, const char* name, HWND window, int id, int key,
                         int modifiers)
{
    if (!allowed("add_shortcut_command")) return 0;
    ShortcutCall c;
    c.id = id;
    c.key = key;
    c.modifiers = modifiers;
    c.step = step_name();
    std::string what = format("shortcut name %d (id %d)", (int)shortcut_calls.size() + 1, id);
    std::vector<TextSpan> spans;
    if (check_text(what.c_str(), name, TEXT_MAX, true, c.findings, spans)) {
        c.span = spans[0];
        c.name = std::string(name, (size_t)c.span.length);
    } else {
        c.span = {what, nullptr, 0};
    }
    shortcut_calls.push_back(c);
    return host_services.add_shortcut_command(t, name, window, id, key, modifiers);
}

int push_undo(EditHandle e) { return !allowed("push_undo", true) ? 0 : host_services.push_undo(judge(e, "push_undo")); }

// --- The callbacks that carry an edit handle --------------------------------------------

struct Callbacks {
    FilterTable* table = nullptr;
    OnInit on_init = nullptr;
    OnExit on_exit = nullptr;
    OnProcess on_process = nullptr;
    OnWindowMessage on_window_message = nullptr;
    OnSaveEnd on_save_end = nullptr;
    OnProjectLoad on_project_load = nullptr;
    OnProjectSave on_project_save = nullptr;
};
Callbacks plugin;   // one plug-in is in the host at a time

Plugin* host_plugin = nullptr;   // the plug-in of the record guarded

// A write past slider_values or checkbox_values, seen after the callback.
void check_values()
{
    const std::vector<Plugin*>& loaded = host().plugins;
    if (std::find(loaded.begin(), loaded.end(), host_plugin) == loaded.end()) return;
    std::string overrun = value_overruns(host_plugin);
    if (!overrun.empty()) {
        std::string where = step_name();
        log_violation(VIOLATION_VALUE_OVERRUN,
                      (where.empty() ? std::string() : where + ": ") + overrun);
    }
}

struct Active {
    EditHandle handle = fresh_handle();
    Active() { active.push_back(handle); }
    ~Active()
    {
        active.pop_back();
        check_values();
    }
};

// A message that sends itself again without end never returns on Windows,
// which overflows the stack; Wine stops the nesting quietly instead.
const int NESTING_LIMIT = 32;
int nesting = 0;

// A plug-in shows no message box; the one it tries is answered at once.
void note_message_box(const std::string& text)
{
    std::string where = step_name();
    log_violation(VIOLATION_MESSAGE_BOX, (where.empty() ? std::string() : where + ": ") +
                                             "showed a message box \"" + text + "\"");
}
int WINAPI message_box_a(HWND, LPCSTR text, LPCSTR, UINT)
{
    note_message_box(text ? to_utf8(text) : std::string());
    return IDOK;
}
int WINAPI message_box_w(HWND, LPCWSTR, LPCWSTR, UINT)
{
    note_message_box("(wide)");
    return IDOK;
}
int WINAPI message_box_ex_a(HWND w, LPCSTR text, LPCSTR caption, UINT type, WORD)
{
    return message_box_a(w, text, caption, type);
}
int WINAPI message_box_ex_w(HWND w, LPCWSTR text, LPCWSTR caption, UINT type, WORD)
{
    return message_box_w(w, text, caption, type);
}
int WINAPI message_box_indirect(const void*)
{
    note_message_box("(indirect)");
    return IDOK;
}

// What watches every callback, outermost calls only; null for none.
const CallbackWatch* callback_watch = nullptr;
int watched_depth = 0;

// Tells the watch about one callback: before it runs, and after with its
// result.
// The slider values as the outermost callback found them: one it leaves
// outside a slider's minimum and maximum is a value the host never shows.
std::vector<int32_t> sliders_at_entry;

void note_sliders()
{
    const std::vector<Plugin*>& loaded = host().plugins;
    sliders_at_entry.clear();
    if (std::find(loaded.begin(), loaded.end(), host_plugin) == loaded.end()) return;
    const FilterTable* t = host_plugin->table;
    for (int n = 0; n < t->slider_count && n < (int)host_plugin->slider_values.size(); ++n)
        sliders_at_entry.push_back(host_plugin->slider_values[n]);
}

void judge_sliders()
{
    const std::vector<Plugin*>& loaded = host().plugins;
    if (std::find(loaded.begin(), loaded.end(), host_plugin) == loaded.end()) return;
    const FilterTable* t = host_plugin->table;
    if (!t->slider_minimums || !t->slider_maximums) return;
    for (int n = 0; n < (int)sliders_at_entry.size(); ++n) {
        int32_t v = host_plugin->slider_values[n];
        int32_t low = t->slider_minimums[n], high = t->slider_maximums[n];
        if (v == sliders_at_entry[n] || (v >= low && v <= high)) continue;
        std::string where = step_name();
        log_violation(VIOLATION_VALUE_OUT_OF_RANGE,
                      (where.empty() ? std::string() : where + ": ") +
                          format("slider_values[%d] was set to %d, outside its range %d to %d",
                                 n, (int)v, (int)low, (int)high));
        host_plugin->slider_values[n] = sliders_at_entry[n];
    }
}

struct Watched {
    const char* callback;
    UINT message;
    LONG foreign_before = 0;
    Watched(const char* name, UINT m = 0) : callback(name), message(m)
    {
        if (watched_depth++ != 0) return;
        foreign_before = foreign_calls;
        note_sliders();
        if (callback_watch) callback_watch->before();
    }
    BOOL result(BOOL r)
    {
        if (--watched_depth != 0) return r;
        judge_sliders();
        if (foreign_calls != foreign_before && foreign_step.empty()) {
            foreign_step = step_name();
            if (foreign_step.empty()) foreign_step = callback;
        }
        if (callback_watch) callback_watch->after(callback, message, r);
        return r;
    }
};

// The cursor's clip is the desktop's, shared by every process: a
// plug-in's ClipCursor is recorded, not done, so that checks run side by
// side cannot disturb each other, nor Wine's clipping window the counts.
bool cursor_clipped = false;
RECT cursor_clip = {};

BOOL WINAPI clip_cursor(const RECT* r)
{
    cursor_clipped = r != nullptr;
    if (r) cursor_clip = *r;
    return TRUE;
}

// A message posted to no window lands in the host thread's queue, where the
// host's loop hands it to no window: what it was for never happens (a
// window looked for and not found, say). One posted to every top-level
// window reaches other programs: not posted. Each is named once a step.
std::string posted_nowhere_in = "\x01";
bool posted_nowhere(HWND window, UINT m, const char* function)
{
    bool everywhere = window == HWND_BROADCAST && m < 0xC000;   // registered ones are meant so
    if (window && !everywhere) return false;
    if (posted_nowhere_in != step_name()) {
        posted_nowhere_in = step_name();
        log_violation(VIOLATION_POSTED_NOWHERE,
                      (step_name().empty() ? std::string() : step_name() + ": ") +
                          format("%s(%s, %s)", function, everywhere ? "HWND_BROADCAST" : "NULL",
                                 message_label(m).c_str()) +
                          (everywhere ? " posts it to every top-level window, other programs' "
                                        "too; it was not posted"
                                      : " posts it to no window: it lands in the host thread's "
                                        "queue, where no window takes it"));
    }
    return everywhere;
}

BOOL WINAPI post_message_a(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return posted_nowhere(w, m, "PostMessageA") || PostMessageA(w, m, wp, lp);
}

BOOL WINAPI post_message_w(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return posted_nowhere(w, m, "PostMessageW") || PostMessageW(w, m, wp, lp);
}

uint32_t word(const void* p) { return (uint32_t)(uintptr_t)p; }

// The answers of on_init in this process: the first, and the first start
// that answered otherwise.
struct InitAnswers {
    int starts = 0;
    BOOL first = FALSE;
    std::string first_step;
    int changed_at = 0;
    std::string changed_step;
    int changed = 0;   // starts that answered otherwise
} init_answers;

void note_init_answer(BOOL r, const std::string& where)
{
    InitAnswers& a = init_answers;
    if (!a.starts++) {
        a.first = r ? TRUE : FALSE;
        a.first_step = where;
    } else if ((r ? TRUE : FALSE) != a.first && !a.changed++) {
        a.changed_at = a.starts;
        a.changed_step = where;
    }
}

// The start and the stop carry no handle; they are named for what a bad one
// in them is reported with.
BOOL named_init(FilterTable* t)
{
    // Named with the start it is part of, when a check names that.
    std::string before = step_name();
    step(before.empty() || before.rfind("on_init", 0) == 0 ? "on_init" : "on_init in " + before);
    InCallback in("on_init");
    Watched w("on_init");
    BOOL r = call_plugin("on_init", (void*)plugin.on_init, {word(t)});
    note_init_answer(r, step_name());
    check_values();
    return w.result(r);
}

BOOL named_exit(FilterTable* t)
{
    std::string before = step_name();
    step(before.empty() ? "on_exit" : "on_exit after " + before);
    InCallback in("on_exit");
    Watched w("on_exit");
    return w.result(call_plugin("on_exit", (void*)plugin.on_exit, {word(t)}));
}

BOOL guarded_process(FilterTable* t, FrameBuffers* frame)
{
    InCallback in("on_process");
    Watched w("on_process");
    if (!frame) return w.result(plugin.on_process(t, frame));
    Active call;
    EditHandle given = frame->edit;
    frame->edit = call.handle;
    ++processing;
    BOOL r = call_plugin("on_process", (void*)plugin.on_process, {word(t), word(frame)});
    --processing;
    if (frame->edit == call.handle) frame->edit = given;   // one it changed stays changed
    return w.result(r);
}

BOOL guarded_window_message(HWND w, UINT m, WPARAM wp, LPARAM lp, EditHandle, FilterTable* t)
{
    if (nesting >= NESTING_LIMIT) {
        if (nesting++ == NESTING_LIMIT)
            log_violation(VIOLATION_ENDLESS_RECURSION,
                          format("%s: on_window_message was called %d deep within itself "
                                 "(message 0x%x), a recursion without end",
                                 step_name().c_str(), NESTING_LIMIT, m));
        --nesting;
        return FALSE;
    }
    ++nesting;
    Watched watched("on_window_message", m);
    BOOL r;
    {
        Active call;
        InCallback in("on_window_message", m, wp, lp);
        r = call_plugin("on_window_message", (void*)plugin.on_window_message,
                        {word(w), m, wp, (uint32_t)lp, word(call.handle), word(t)});
    }
    --nesting;
    return watched.result(r);
}

BOOL guarded_save_end(FilterTable* t, EditHandle)
{
    Watched w("on_save_end");
    Active call;
    InCallback in("on_save_end");
    return w.result(
        call_plugin("on_save_end", (void*)plugin.on_save_end, {word(t), word(call.handle)}));
}

BOOL guarded_project_load(FilterTable* t, EditHandle, void* data, int32_t size)
{
    Watched w("on_project_load");
    Active call;
    InCallback in("on_project_load");
    return w.result(call_plugin("on_project_load", (void*)plugin.on_project_load,
                                {word(t), word(call.handle), word(data), (uint32_t)size}));
}

BOOL guarded_project_save(FilterTable* t, EditHandle, void* data, int32_t* size)
{
    Watched w(data ? "on_project_save's fill" : "on_project_save's size query");
    Active call;
    InCallback in("on_project_save");
    return w.result(call_plugin("on_project_save", (void*)plugin.on_project_save,
                                {word(t), word(call.handle), word(data), word(size)}));
}

// Puts the guard in a callback's slot of the record, or the plug-in's own
// callback back.
template <class F>
void guard_slot(F& slot, F& original, F guard, bool on)
{
    if (!on) {
        if (slot == guard) slot = original;
        return;
    }
    if (slot == guard) return;   // already guarded
    original = slot;
    if (slot) slot = guard;
}

// The record's callbacks, guarded while the plug-in is in the host; at the
// unload the record is the plug-in's again, as it gave it: a library that
// stays loaded after it hands a sound record to its next load.
void guard_callbacks(FilterTable* t, bool on)
{
    guard_slot(t->on_init, plugin.on_init, (OnInit)named_init, on);
    guard_slot(t->on_exit, plugin.on_exit, (OnExit)named_exit, on);
    guard_slot(t->on_process, plugin.on_process, (OnProcess)guarded_process, on);
    guard_slot(t->on_window_message, plugin.on_window_message,
               (OnWindowMessage)guarded_window_message, on);
    guard_slot(t->on_save_end, plugin.on_save_end, (OnSaveEnd)guarded_save_end, on);
    guard_slot(t->on_project_load, plugin.on_project_load, (OnProjectLoad)guarded_project_load,
               on);
    guard_slot(t->on_project_save, plugin.on_project_save, (OnProjectSave)guarded_project_save,
               on);
}

}  // namespace

// A thread of the plug-in still running would crash at some later step,
// once the module is gone; held still, it is the finding of the checks
// that look for it (life cycle, resources), not a crash of another. So
// would a window of the host left subclassed into it (the timeline's
// outlives the plug-in): its class's own procedure is put back.
static void before_unload(Plugin* p)
{
    unloading = true;
    if (p->table && p->table == plugin.table) guard_callbacks(p->table, false);
    for (const WatchedThread& w : live_threads()) SuspendThread(w.thread);
    for (HWND w : process_windows()) {
        if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId() ||
            !in_module((const void*)GetWindowLongPtrA(w, GWLP_WNDPROC), p->module))
            continue;
        LONG_PTR own = GetClassLongPtrA(w, GCLP_WNDPROC);
        if (in_module((const void*)own, p->module)) own = (LONG_PTR)DefWindowProcA;
        SetWindowLongPtrA(w, GWLP_WNDPROC, own);
    }
}

// Reading another filter's settings is allowed (the timeline tools read the
// component's row height); writing them changes that filter's later runs.
int save_setting(FilterTable* t, const char* key, int value)
{
    if (!allowed("save_setting")) return 0;
    if (t && t != plugin.table) {
        std::string where = step_name();
        char title[64] = "";
        if (t->title) lstrcpynA(title, t->title, sizeof title);
        log_violation(VIOLATION_FOREIGN_SETTING,
                      (where.empty() ? std::string() : where + ": ") +
                          format("save_setting of \"%s\" on the record of another filter "
                                 "(\"%s\"): it changes that filter's settings for its later runs",
                                 key ? to_utf8(key).c_str() : "(null)",
                                 to_utf8(title).c_str()));
        return 0;
    }
    return host_services.save_setting(t, key, value);
}

void install_host_guard()
{
    if (guarding) return;
    guarding = true;
    host_thread = GetCurrentThreadId();
    dismiss_menus();
    host().before_unload = before_unload;
    HostFunctions& f = host().functions;
    host_services = f;
    f.has_project = has_project;
    f.current_frame = current_frame;
    f.frame_total = frame_total;
    f.jump_to_frame = jump_to_frame;
    f.set_frame_total = set_frame_total;
    f.duplicate_frame = duplicate_frame;
    f.duplicate_picture = duplicate_picture;
    f.read_frame_state = read_frame_state;
    f.write_frame_state = write_frame_state;
    f.read_source_info = read_source_info;
    f.read_filtered_audio = read_filtered_audio;
    f.read_selection = read_selection;
    f.write_selection = write_selection;
    f.read_host_info = read_host_info;
    f.push_undo = push_undo;
    f.save_setting = save_setting;
    f.add_shortcut_command = add_shortcut_command;
}

void loading_plugin()
{
    loading = true;
    unloading = false;
}

void guard_edit_handles(Plugin* p)
{
    loading = false;
    shortcut_calls.clear();
    if (!p) return;
    FilterTable* t = p->table;
    if (plugin.table != t) plugin = Callbacks();
    plugin.table = t;
    host_plugin = p;
    nesting = 0;
    // Every check watches what it makes, the threads on_exit must see ended among it.
    watch_module(p->module);
    const struct { const char* function; void* replacement; } boxes[] = {
        {"MessageBoxA", (void*)message_box_a},       {"MessageBoxW", (void*)message_box_w},
        {"MessageBoxExA", (void*)message_box_ex_a},  {"MessageBoxExW", (void*)message_box_ex_w},
        {"MessageBoxIndirectA", (void*)message_box_indirect},
        {"MessageBoxIndirectW", (void*)message_box_indirect},
    };
    for (const auto& b : boxes) hook_import(p->module, "user32.dll", b.function, b.replacement);
    hook_import(p->module, "user32.dll", "ClipCursor", (void*)clip_cursor);
    hook_import(p->module, "user32.dll", "PostMessageA", (void*)post_message_a);
    hook_import(p->module, "user32.dll", "PostMessageW", (void*)post_message_w);
    count_user_objects(p->module);
    cancel_system_dialogs(p->module);
    watch_wave_devices(p->module);
    watch_desktop_hold(p->module);
    isolate_object_names(p->module);
    guard_callbacks(t, true);
}

std::string init_answer_change()
{
    const InitAnswers& a = init_answers;
    if (!a.changed) return "";
    return format("on_init answered %d in the first start of this process (%s) and %d in start "
                  "%d (%s), and in %d of the %d starts after the first", a.first ? 1 : 0,
                  a.first_step.c_str(), a.first ? 0 : 1, a.changed_at, a.changed_step.c_str(),
                  a.changed, a.starts - 1);
}

bool take_cursor_clip(RECT& rect)
{
    bool clipped = cursor_clipped;
    rect = cursor_clip;
    cursor_clipped = false;
    return clipped;
}

void watch_callbacks(const CallbackWatch* watch)
{
    callback_watch = watch;
    watched_depth = 0;
}

std::string fault_address_note(const void* address)
{
    const BYTE* a = (const BYTE*)address;
    if (path_page && a >= path_page && a < path_page + PATH_PAGE_BYTES)
        return "a write into the host's path text of read_host_info";
    return "";
}

std::vector<ShortcutCall> take_shortcut_calls()
{
    std::vector<ShortcutCall> out;
    out.swap(shortcut_calls);
    return out;
}

std::string take_bad_edit_handles()
{
    std::string out;
    if (bad.count)
        out = format("%d host calls with an edit handle the host did not pass for that call "
                     "(first: ", bad.count) + join_capped(bad.first, BAD_SHOWN) + ")";
    bad = BadHandles();
    LONG foreign = InterlockedExchange(&foreign_calls, 0);
    if (foreign) {
        if (!out.empty()) out += "; ";
        out += format("%ld host calls from a thread of its own (first: %s%s%s): the host's "
                      "services belong to its user-interface thread, and were refused",
                      (long)foreign, foreign_first, foreign_step.empty() ? "" : ", during ",
                      foreign_step.c_str());
        foreign_step.clear();
        InterlockedExchange(&foreign_named, 0);
    }
    return out;
}

}  // namespace filter_check
