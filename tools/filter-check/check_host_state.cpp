// host state: what a callback may leave changed in the host's process and
// thread when it returns, and what it answers. A day's work (the load,
// on_init and the host's first messages, every command, window and host
// messages, a frame, a save and load, on_save_end, on_exit), with the state
// read before and after every callback: the error mode, the current
// folder, the thread's locale, a WM_QUIT in the thread's queue, the
// floating-point control words, the mouse capture, the clipboard, the
// cursor's clip and show count, the host's windows enabled and the data
// the host keeps with its main and timeline windows, the record's reserved
// words and texts, keys pressed and not released, a window left locked,
// and the focus across a notice of the host. Each is
// process or thread state of the host's: a callback that changes it leaves
// it as it found it. What is changed is put back after each callback, so
// that every step is judged on its own. The thread's and the process's
// priority and processors, the unhandled-exception filter, the execution
// state (kept awake), the environment,
// the DLL folder, COM on the host's thread, the console (none), and the look of the host's main
// and timeline windows (caption, styles, properties, system menu, place and
// size, topmost)
// and of the settings windows' class, and the settings window's caption,
// may stay changed while the plug-in is loaded and must be the host's again
// after on_exit. The host runs above normal priority, so that a plug-in
// that puts back "normal" instead of what it found is seen. The settings
// window is the host's: closing it must leave it there. The C runtime's
// locale is only noted.
#include "check.h"

#include "fault_guard.h"
#include "files.h"
#include "timeline_standin.h"

#include <objbase.h>
#include <locale.h>
#include <string.h>

#include <algorithm>

namespace filter_check {

namespace {

typedef UINT(WINAPI* GetErrorModeFunction)();
typedef DWORD(WINAPI* GetDllDirectoryFunction)(DWORD, LPSTR);

UINT error_mode()
{
    static GetErrorModeFunction get = (GetErrorModeFunction)(void*)GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "GetErrorMode");
    if (get) return get();
    UINT mode = SetErrorMode(0);   // the old way of reading it
    SetErrorMode(mode);
    return mode;
}

std::string dll_folder()
{
    static GetDllDirectoryFunction get = (GetDllDirectoryFunction)(void*)GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "GetDllDirectoryA");
    char dir[MAX_PATH] = "";
    if (!get || !get(sizeof dir, dir)) return "";
    return dir;
}

WORD fpu_control()
{
    WORD word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}
void set_fpu_control(WORD word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }
DWORD sse_control()
{
    DWORD word = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(word));
    return word;
}
void set_sse_control(DWORD word) { __asm__ __volatile__("ldmxcsr %0" : : "m"(word)); }

LPTOP_LEVEL_EXCEPTION_FILTER exception_filter()
{
    LPTOP_LEVEL_EXCEPTION_FILTER f = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(f);
    return f;
}

// The show count of the cursor: shown while it is 0 or more.
int cursor_count()
{
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

std::string current_folder()
{
    char dir[MAX_PATH * 2] = "";
    DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    return n && n < sizeof dir ? std::string(dir, n) : std::string();
}

std::string environment()
{
    std::string block;
    char* strings = GetEnvironmentStringsA();
    if (!strings) return block;
    const char* end = strings;
    while (*end) end += strlen(end) + 1;
    block.assign((const char*)strings, end);
    FreeEnvironmentStringsA(strings);
    return block;
}

// The names of the variables that are in one block and not the same in the other.
std::string changed_variables(const std::string& before, const std::string& after)
{
    auto entries = [](const std::string& block) {
        std::vector<std::string> out;
        for (size_t at = 0; at < block.size();) {
            size_t end = block.find('\0', at);
            if (end == std::string::npos) end = block.size();
            out.push_back(block.substr(at, end - at));
            at = end + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> a = entries(before), b = entries(after), differ;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differ));
    std::vector<std::string> names;
    for (const std::string& e : differ) {
        std::string name = e.substr(0, e.find('=', 1));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return join_capped(names);
}

// Puts the environment back as it was: what was added goes, the rest as before.
void restore_environment(const std::string& before, const std::string& after)
{
    for (size_t at = 0; at < after.size();) {
        size_t end = after.find('\0', at);
        if (end == std::string::npos) end = after.size();
        std::string e = after.substr(at, end - at);
        size_t eq = e.find('=', 1);
        if (eq != std::string::npos) SetEnvironmentVariableA(e.substr(0, eq).c_str(), nullptr);
        at = end + 1;
    }
    for (size_t at = 0; at < before.size();) {
        size_t end = before.find('\0', at);
        if (end == std::string::npos) end = before.size();
        std::string e = before.substr(at, end - at);
        size_t eq = e.find('=', 1);
        if (eq != std::string::npos)
            SetEnvironmentVariableA(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str());
        at = end + 1;
    }
}

// What a plug-in may not leave changed of the host's main window and the
// timeline's after on_exit: its caption, styles, properties, system menu,
// place and size.
BOOL CALLBACK collect_property(HWND, LPSTR name, HANDLE, ULONG_PTR into)
{
    std::string n = IS_INTRESOURCE(name) ? format("#%u", (unsigned)(UINT_PTR)name) : std::string(name);
    ((std::vector<std::string>*)into)->push_back(n);
    return TRUE;
}

struct WindowLook {
    std::string caption;
    LONG_PTR style = 0, exstyle = 0, user_data = 0;
    std::vector<std::string> properties;
    int system_menu_items = -1;
    RECT place = {};

    void read(HWND w)
    {
        GetWindowRect(w, &place);
        char text[512] = "";
        GetWindowTextA(w, text, sizeof text);
        caption = text;
        style = GetWindowLongPtrA(w, GWL_STYLE) & ~(LONG_PTR)(WS_DISABLED | WS_VISIBLE);
        // Topmost is judged by what the plug-in asked for: under Wine the
        // flag moves between an owner and the windows it owns.
        exstyle = GetWindowLongPtrA(w, GWL_EXSTYLE) & ~(LONG_PTR)WS_EX_TOPMOST;
        user_data = GetWindowLongPtrA(w, GWLP_USERDATA);
        properties.clear();
        EnumPropsExA(w, collect_property, (LPARAM)&properties);
        std::sort(properties.begin(), properties.end());
        HMENU menu = GetSystemMenu(w, FALSE);
        system_menu_items = menu ? GetMenuItemCount(menu) : -1;
    }
    // What differs from before, each as "its caption "a" (was "b")".
    std::vector<std::string> changes(const WindowLook& before) const
    {
        std::vector<std::string> out;
        if (caption != before.caption)
            out.push_back("its caption \"" + caption + "\" (was \"" + before.caption + "\")");
        if (style != before.style)
            out.push_back(format("its style 0x%lx (was 0x%lx)", (long)style, (long)before.style));
        if (exstyle != before.exstyle)
            out.push_back(format("its extended style 0x%lx (was 0x%lx)", (long)exstyle,
                                 (long)before.exstyle));
        if (user_data != before.user_data)
            out.push_back(format("its GWLP_USERDATA 0x%lx (was 0x%lx), the host's own data",
                                 (long)user_data, (long)before.user_data));
        std::vector<std::string> added;
        std::set_difference(properties.begin(), properties.end(), before.properties.begin(),
                            before.properties.end(), std::back_inserter(added));
        for (const std::string& a : added) out.push_back("a property \"" + a + "\"");
        if (system_menu_items != before.system_menu_items)
            out.push_back(format("%d items in its system menu (was %d)", system_menu_items,
                                 before.system_menu_items));
        if (!EqualRect(&place, &before.place))
            out.push_back(format("its place (%ld, %ld) and size %ld x %ld (was (%ld, %ld), %ld x "
                                 "%ld), where the user put it", place.left, place.top,
                                 place.right - place.left, place.bottom - place.top,
                                 before.place.left, before.place.top,
                                 before.place.right - before.place.left,
                                 before.place.bottom - before.place.top));
        return out;
    }
};

// COM on the host's thread: 0 not entered, 1 an apartment, 2 the
// multithreaded one. The probe gives back what it takes.
int com_state()
{
    HRESULT r = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (r == RPC_E_CHANGED_MODE) return 2;
    if (SUCCEEDED(r)) CoUninitialize();
    return r == S_FALSE ? 1 : 0;
}

// Leaves COM as the host had it: not entered.
void leave_com()
{
    for (int n = 0; n < 1000 && com_state() != 0; ++n) CoUninitialize();
}

// The record's words the host built the settings window from, and the ones
// it filled in itself: neither changes once the record is handed over.
const struct { int offset; const char* name; bool hosts; } LAYOUT_WORDS[] = {
    {0x00, "flags", false}, {0x04, "window_width", false}, {0x08, "window_height", false},
    {0x10, "slider_count", false}, {0x14, "slider_names", false},
    {0x18, "slider_defaults", false}, {0x1c, "slider_minimums", false},
    {0x20, "slider_maximums", false}, {0x24, "checkbox_count", false},
    {0x28, "checkbox_names", false}, {0x2c, "checkbox_defaults", false},
    {0x44, "slider_values", true}, {0x48, "checkbox_values", true},
    {0x60, "host_functions", true}, {0x64, "window", true}, {0x68, "module_instance", true},
};
const int LAYOUT_COUNT = sizeof LAYOUT_WORDS / sizeof LAYOUT_WORDS[0];
uint32_t layout_at_start[LAYOUT_COUNT];

uint32_t& record_word(FilterTable* t, int offset) { return *(uint32_t*)((BYTE*)t + offset); }

// The record's words that are reserved: 0 always, never written by a plug-in.
const int RESERVED_WORDS[] = {0x3c, 0x4c, 0x50, 0x58, 0x6c, 0x70, 0x7c, 0x80, 0x84, 0x88};

HWND settings_window = nullptr;
FilterTable* judged_table = nullptr;   // the record whose reserved words are watched

// The host's main window and the timeline's, as host_window() numbers
// them; and the data the host keeps in each of its windows (GWLP_USERDATA):
// read by the host while the plug-in is loaded, so never the plug-in's to
// write. The settings window's is only noted: the plug-in works in it.
const int LOOKED_AT[] = {0, 2};
LONG_PTR host_user_data[HOST_WINDOWS];

// The record's texts as they were handed over: the host built its window
// and menus from them and knows the plug-in by its title. Read again
// through the record, so that a text rewritten in place and a pointer
// turned to another text are both seen.
struct RecordText {
    std::string what;
    std::string handed_over;
    bool changed;   // found so: said once
};
std::vector<RecordText> record_texts;

// What a text of the record reads now; "" when it cannot be read.
std::string text_at(const char* text)
{
    if (!text || IsBadStringPtrA(text, TEXT_MAX)) return std::string();
    return std::string(text, strnlen(text, TEXT_MAX));
}

// The texts of the record, in the order of record_texts.
std::vector<std::string> texts_of(const FilterTable* t)
{
    std::vector<std::string> out = {text_at(t->title), text_at(t->info_text)};
    for (int n = 0; t->slider_names && n < t->slider_count; ++n)
        out.push_back(text_at(t->slider_names[n]));
    for (int n = 0; t->checkbox_names && n < t->checkbox_count; ++n)
        out.push_back(text_at(t->checkbox_names[n]));
    return out;
}

void take_record_texts(const FilterTable* t)
{
    record_texts.clear();
    std::vector<std::string> texts = texts_of(t);
    for (size_t k = 0; k < texts.size(); ++k)
        record_texts.push_back({k == 0   ? std::string("title")
                                : k == 1 ? std::string("info_text")
                                : (int)k < 2 + t->slider_count
                                    ? format("slider %d's name", (int)k - 2)
                                    : format("checkbox %d's name", (int)k - 2 - t->slider_count),
                                texts[k], false});
}

// The settings window's caption without sending it WM_GETTEXT, which would
// reach the plug-in: in the host's code page, as the title is.
std::string caption_of(HWND w)
{
    WCHAR wide[512] = L"";
    int n = w ? InternalGetWindowText(w, wide, 512) : 0;
    char text[1024] = "";
    int m = n > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, n, text, sizeof text, nullptr, nullptr) : 0;
    return std::string(text, m > 0 ? m : 0);
}

std::string key_name(int key)
{
    const struct { int key; const char* name; } names[] = {
        {VK_SHIFT, "Shift key"}, {VK_CONTROL, "Ctrl key"}, {VK_MENU, "Alt key"},
        {VK_LWIN, "left Windows key"}, {VK_RWIN, "right Windows key"},
        {VK_LBUTTON, "left mouse button"}, {VK_RBUTTON, "right mouse button"},
        {VK_MBUTTON, "middle mouse button"},
    };
    for (const auto& n : names)
        if (n.key == key) return format("%s (VK 0x%02x)", n.name, key);
    return format("key VK 0x%02x", key);
}

struct HostState {
    UINT error_mode = 0;
    std::string folder;
    LCID thread_locale = 0;
    int thread_priority = 0;
    DWORD priority_class = 0;
    WORD fpu = 0;
    DWORD sse = 0;
    HWND capture = nullptr;
    int cursor = 0;
    LPTOP_LEVEL_EXCEPTION_FILTER filter = nullptr;
    DWORD_PTR thread_affinity = 0, process_affinity = 0;   // 0 where it cannot be read
    DWORD awake = 0;   // what the thread's lasting execution state requires
    HWND caret = nullptr;   // the window of the caret the plug-in made, while it stands
    std::string environment, dll_folder, crt_locale;
    // Whether each of the host's windows takes input: main, settings, timeline.
    bool enabled[HOST_WINDOWS] = {};
    HWND focus = nullptr;
    int com = 0;
    bool console = false;   // attached to one: a code page to tell
    std::string caption;    // the settings window's

    void read()
    {
        caption = caption_of(settings_window);
        focus = GetFocus();
        com = com_state();
        console = GetConsoleCP() != 0 || GetConsoleWindow() != nullptr;

        for (int w = 0; w < HOST_WINDOWS; ++w) {
            HWND window = host_window(w, settings_window);
            enabled[w] = window && IsWindowEnabled(window);
        }
        error_mode = filter_check::error_mode();
        folder = current_folder();
        thread_locale = GetThreadLocale();
        thread_priority = GetThreadPriority(GetCurrentThread());
        priority_class = GetPriorityClass(GetCurrentProcess());
        fpu = fpu_control();
        sse = sse_control();
        capture = GetCapture();
        cursor = cursor_count();
        filter = exception_filter();
        DWORD_PTR system = 0;
        if (!GetProcessAffinityMask(GetCurrentProcess(), &process_affinity, &system))
            process_affinity = 0;
        thread_affinity = process_affinity
                              ? SetThreadAffinityMask(GetCurrentThread(), process_affinity)
                              : 0;   // answers the mask it had, which is put back
        if (thread_affinity) SetThreadAffinityMask(GetCurrentThread(), thread_affinity);
        caret = own_caret();
        // Read by setting it, and a lasting state put back at once.
        EXECUTION_STATE state = SetThreadExecutionState(ES_CONTINUOUS);
        awake = (state & ES_CONTINUOUS) ? state & ~ES_CONTINUOUS : 0;
        if (awake) SetThreadExecutionState(state);
        environment = filter_check::environment();
        dll_folder = filter_check::dll_folder();
        const char* locale = setlocale(LC_ALL, nullptr);
        crt_locale = locale ? locale : "";
    }
};

// A WM_QUIT in the host thread's queue ends the host's message loop, and
// with it the host: " posted WM_QUIT ...", or empty.
std::string posted_quit()
{
    MSG m;
    if (!PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return "";
    return format(" posted WM_QUIT (PostQuitMessage(%d)): the host's message loop would end, and "
                  "the host with it", (int)m.wParam);
}

bool is_button_down(UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
           m == WM_XBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
           m == WM_NCMBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK;
}

bool is_button_up(UINT m)
{
    return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP || m == WM_XBUTTONUP;
}

// The plug-in's own slider and checkbox values: a command that changed
// them may ask for a redraw even with no project.
std::vector<int32_t> settings_of(const FilterTable* t)
{
    std::vector<int32_t> out;
    if (!t) return out;
    for (int n = 0; t->slider_values && n < t->slider_count; ++n) out.push_back(t->slider_values[n]);
    for (int n = 0; t->checkbox_values && n < t->checkbox_count; ++n)
        out.push_back(t->checkbox_values[n]);
    return out;
}

struct Judge {
    std::vector<int32_t> settings_before;
    HostState before;
    std::vector<std::string> findings, notes;
    bool restoring = false;   // messages our own repairs cause are not judged
    int callbacks = 0;
    HostState loaded;                      // before the load
    std::vector<std::string> lifetime_changed_in;   // where each of LIFETIME was first changed
    std::string title;                // as handed over: the settings window's caption
    std::string caption_changed_in;   // the callback that left the caption other than it
};
Judge* judge = nullptr;

// State a plug-in may hold changed for as long as it is loaded (a playback
// at a higher priority, a crash filter of its own): noted where it changed,
// and failed only when on_exit leaves it changed.
enum LifetimeKind { NUMBER, MASK, FILTER, PRIORITY_CLASS, EXECUTION_STATE_BITS, CARET };   // a mask that could not be read is 0
struct Lifetime {
    const char* name;
    long long (*value)(const HostState& s);
    void (*put_back)(long long v);
    LifetimeKind kind;
};
const Lifetime LIFETIME[] = {
    {"the host thread's priority", [](const HostState& s) { return (long long)s.thread_priority; },
     [](long long v) { SetThreadPriority(GetCurrentThread(), (int)v); }, NUMBER},
    {"the process's priority class", [](const HostState& s) { return (long long)s.priority_class; },
     [](long long v) { SetPriorityClass(GetCurrentProcess(), (DWORD)v); }, PRIORITY_CLASS},
    {"the host thread's processors", [](const HostState& s) { return (long long)s.thread_affinity; },
     [](long long v) { SetThreadAffinityMask(GetCurrentThread(), (DWORD_PTR)v); }, MASK},
    {"the process's processors", [](const HostState& s) { return (long long)s.process_affinity; },
     [](long long v) { SetProcessAffinityMask(GetCurrentProcess(), (DWORD_PTR)v); }, MASK},
    {"the unhandled-exception filter", [](const HostState& s) { return (long long)(intptr_t)s.filter; },
     [](long long v) { SetUnhandledExceptionFilter((LPTOP_LEVEL_EXCEPTION_FILTER)(intptr_t)v); },
     FILTER},
    // Kept awake for a playback is fine; kept awake after on_exit keeps the
    // machine and its display from sleeping for the rest of the session.
    {"the host thread's execution state", [](const HostState& s) { return (long long)s.awake; },
     [](long long v) { SetThreadExecutionState(ES_CONTINUOUS | (EXECUTION_STATE)v); },
     EXECUTION_STATE_BITS},
    // One caret a thread: one the plug-in made and left blinks in the
    // host's window. An edit control's own caret is the system's.
    {"the host thread's caret", [](const HostState& s) { return (long long)(intptr_t)s.caret; },
     [](long long) { DestroyCaret(); }, CARET},
};
const int LIFETIMES = sizeof LIFETIME / sizeof LIFETIME[0];

std::string shown(const Lifetime& l, long long v, const HostState& loaded)
{
    if (l.kind == FILTER) return v == l.value(loaded) ? "the host's" : "one of its own";
    const struct { long long value; const char* name; } classes[] = {
        {IDLE_PRIORITY_CLASS, "IDLE"}, {BELOW_NORMAL_PRIORITY_CLASS, "BELOW_NORMAL"},
        {NORMAL_PRIORITY_CLASS, "NORMAL"}, {ABOVE_NORMAL_PRIORITY_CLASS, "ABOVE_NORMAL"},
        {HIGH_PRIORITY_CLASS, "HIGH"}, {REALTIME_PRIORITY_CLASS, "REALTIME"},
    };
    if (l.kind == PRIORITY_CLASS)
        for (const auto& c : classes)
            if (c.value == v) return format("%s_PRIORITY_CLASS", c.name);
    if (l.kind == CARET)
        return v ? format("one in window %p (CreateCaret without DestroyCaret)", (void*)(intptr_t)v)
                 : std::string("none");
    if (l.kind == EXECUTION_STATE_BITS) {
        const struct { long long bit; const char* name; } bits[] = {
            {ES_SYSTEM_REQUIRED, "ES_SYSTEM_REQUIRED"}, {ES_DISPLAY_REQUIRED, "ES_DISPLAY_REQUIRED"},
            {ES_USER_PRESENT, "ES_USER_PRESENT"}, {ES_AWAYMODE_REQUIRED, "ES_AWAYMODE_REQUIRED"},
        };
        std::string out;
        for (const auto& b : bits)
            if (v & b.bit) out += (out.empty() ? "ES_CONTINUOUS | " : " | ") + std::string(b.name);
        return out.empty() ? "ES_CONTINUOUS with nothing required" : out;
    }
    return format(l.kind == MASK ? "0x%llx" : "%lld", v);
}

// Notes the first change of each, after a callback.
void note_lifetime(Judge& j, const HostState& before, const HostState& after, const std::string& what)
{
    for (int i = 0; i < LIFETIMES; ++i) {
        const Lifetime& l = LIFETIME[i];
        long long b = l.value(before), a = l.value(after), host_value = l.value(j.loaded);
        bool known = l.kind != MASK || (a && b);
        j.lifetime_changed_in.resize(LIFETIMES);
        if (!known || a == b || a == host_value || !j.lifetime_changed_in[i].empty()) continue;
        j.lifetime_changed_in[i] = what;
        j.notes.push_back(what + " set " + l.name + " to " + shown(l, a, j.loaded));
    }
}

// After on_exit: each as it was before the load, or a finding; put back.
void judge_lifetime(Judge& j, const HostState& now)
{
    for (int i = 0; i < LIFETIMES; ++i) {
        const Lifetime& l = LIFETIME[i];
        long long v = l.value(now), host_value = l.value(j.loaded);
        if (v == host_value || (l.kind == MASK && (!v || !host_value))) continue;
        j.findings.push_back(std::string(l.name) + ", set to " + shown(l, v, j.loaded) + " in " +
                             (i < (int)j.lifetime_changed_in.size() &&
                                      !j.lifetime_changed_in[i].empty()
                                  ? j.lifetime_changed_in[i]
                                  : std::string("a callback")) +
                             ", is still so after on_exit, not " + shown(l, host_value, j.loaded));
        l.put_back(host_value);
    }
}

void before_callback()
{
    if (!judge || judge->restoring) return;
    POINT earlier;
    take_pointer_moved(earlier);   // a step before the callback's is not its
    judge->before.read();
    judge->settings_before = settings_of(judged_table);
}

// Puts back what the callback changed, and says what it was.
void after_callback(const char* callback, UINT message, BOOL result)
{
    if (!judge || judge->restoring) return;
    Judge& j = *judge;
    j.restoring = true;
    ++j.callbacks;
    std::string what = step_name();
    char name[32];
    std::string call = message ? message_name(message, name, sizeof name) : callback;
    if (what.empty() || what == callback) what = call;
    else if (what.find(call) == std::string::npos && what.rfind("WM_", 0) != 0 &&
             what.rfind("MSG_", 0) != 0)
        what += ", " + call;   // the callback, unless the step names its message
    std::vector<std::string>& f = j.findings;
    const HostState& b = j.before;
    HostState a;
    a.read();
    bool clipboard_open = CloseClipboard() != FALSE;   // only the thread that opened it can
    if (clipboard_open)
        f.push_back(what + " left the clipboard open (OpenClipboard without CloseClipboard): no "
                           "other program can use it");
    if (a.error_mode != b.error_mode) {
        f.push_back(what + format(" left the process's error mode changed from 0x%x to 0x%x",
                                  b.error_mode, a.error_mode));
        SetErrorMode(b.error_mode);
    }
    if (a.folder != b.folder) {
        f.push_back(what + " left the current folder changed from \"" + b.folder + "\" to \"" +
                    a.folder + "\"");
        SetCurrentDirectoryA(b.folder.c_str());
    }
    if (a.thread_locale != b.thread_locale) {
        f.push_back(what + format(" left the host thread's locale changed from 0x%lx to 0x%lx",
                                  (unsigned long)b.thread_locale, (unsigned long)a.thread_locale));
        SetThreadLocale(b.thread_locale);
    }
    if (a.fpu != b.fpu) {
        f.push_back(what + format(" left the x87 control word changed from 0x%04x to 0x%04x "
                                  "(precision, rounding or exceptions of the host's arithmetic)",
                                  b.fpu, a.fpu));
        set_fpu_control(b.fpu);
    }
    if (a.sse != b.sse) {
        f.push_back(what + format(" left MXCSR changed from 0x%04lx to 0x%04lx (rounding, "
                                  "denormals or exceptions of the host's arithmetic)",
                                  (unsigned long)b.sse, (unsigned long)a.sse));
        set_sse_control(b.sse);
    }
    // The capture may last while a button is held: from its press, not past
    // its release.
    if (a.capture && (is_button_up(message) || (a.capture != b.capture && !is_button_down(message)))) {
        f.push_back(what + (is_button_up(message)
                                ? " kept the mouse captured after the button was released"
                                : " left the mouse captured (SetCapture without a button held)"));
        ReleaseCapture();
    }
    RECT clip;
    if (take_cursor_clip(clip))
        f.push_back(what + format(" left the cursor clipped to (%ld, %ld)-(%ld, %ld)", clip.left,
                                  clip.top, clip.right, clip.bottom));
    std::string quit = posted_quit();
    if (!quit.empty()) f.push_back(what + quit);
    if (judged_table)
        for (int k = 0; k < LAYOUT_COUNT; ++k) {
            uint32_t& word = record_word(judged_table, LAYOUT_WORDS[k].offset);
            if (word == layout_at_start[k]) continue;
            f.push_back(what + format(" changed %s (word 0x%02x) of its record from 0x%x to 0x%x: ",
                                      LAYOUT_WORDS[k].name, LAYOUT_WORDS[k].offset,
                                      (unsigned)layout_at_start[k], (unsigned)word) +
                        (LAYOUT_WORDS[k].hosts ? "the host filled it in and relies on it"
                                               : "the host built the settings window from it"));
            word = layout_at_start[k];
        }
    if (judged_table)
        for (int offset : RESERVED_WORDS) {
            uint32_t& word = record_word(judged_table, offset);
            if (!word) continue;
            f.push_back(what + format(" wrote 0x%x into reserved word 0x%02x of its record, which "
                                      "the host keeps for itself",
                                      (unsigned)word, offset));
            word = 0;
        }
    // The host's notices come while the user works elsewhere: they move no focus.
    bool notice = message == MSG_VIEW_CHANGED || message == MSG_EDIT_CHANGED ||
                  message == MSG_PROJECT_CLOSED || message == MSG_SETTING_CHANGED;
    if (notice && b.focus && a.focus != b.focus) {
        f.push_back(what + " took the keyboard focus from " +
                    (b.focus == host().main_window ? std::string("the host's main window")
                                                   : format("window %p", (void*)b.focus)) +
                    ": a notice of the host moves no focus");
        SetFocus(b.focus);
    }
    for (int w = 0; w < HOST_WINDOWS; ++w)
        if (b.enabled[w] && !a.enabled[w] && host_window(w, settings_window)) {
            f.push_back(what + " left " + HOST_WINDOW_NAMES[w] +
                        " disabled (EnableWindow FALSE without TRUE): it takes no input any more");
            EnableWindow(host_window(w, settings_window), TRUE);
        }
    for (int k = 0; k < HOST_WINDOWS; ++k) {
        HWND w = host_window(k, settings_window);
        LONG_PTR data = w ? GetWindowLongPtrA(w, GWLP_USERDATA) : host_user_data[k];
        if (data == host_user_data[k]) continue;
        if (k == 1) {
            // The settings window is the one the plug-in is handed to work in:
            // what it keeps there is noted once and left as it is.
            j.notes.push_back(what + format(" wrote 0x%lx into the GWLP_USERDATA of %s (was "
                                            "0x%lx), a window the host made", (long)data,
                                            HOST_WINDOW_NAMES[k], (long)host_user_data[k]));
            host_user_data[k] = data;
            continue;
        }
        f.push_back(what + format(" wrote 0x%lx into the GWLP_USERDATA of %s (was 0x%lx): the "
                                  "data the host keeps with its window",
                                  (long)data, HOST_WINDOW_NAMES[k], (long)host_user_data[k]));
        SetWindowLongPtrA(w, GWLP_USERDATA, host_user_data[k]);
    }
    std::vector<std::string> texts = judged_table ? texts_of(judged_table) : std::vector<std::string>();
    for (size_t k = 0; k < record_texts.size() && k < texts.size(); ++k) {
        RecordText& r = record_texts[k];
        const std::string& now = texts[k];
        if (r.changed || now == r.handed_over) continue;
        f.push_back(what + " changed the record's " + r.what + " from \"" +
                    to_utf8(r.handed_over.c_str()) + "\" to \"" + to_utf8(now.c_str()) +
                    "\" after handing it over: the host built its window and menus from it");
        r.changed = true;
    }
    if (a.caption != b.caption)
        j.caption_changed_in = a.caption == j.title ? std::string() : what;
    if (take_window_lock())
        f.push_back(what + " left a window locked (LockWindowUpdate without LockWindowUpdate(NULL)): "
                           "it is never drawn again, and no other window can be locked");
    POINT pointer;
    if (take_pointer_moved(pointer))
        f.push_back(what + format(" moved the pointer to (%ld, %ld) (SetCursorPos) and left it "
                                  "there: the pointer is the user's", pointer.x, pointer.y));
    std::vector<std::string> keys;
    for (int key : take_keys_held()) keys.push_back(key_name(key));
    if (!keys.empty())
        f.push_back(what + " left the " + join_capped(keys) +
                    " down (pressed without its release): every program sees it held");
    note_lifetime(j, b, a, what);
    if (a.cursor != b.cursor) {
        f.push_back(what + format(" left the cursor's show count at %d, not %d%s", a.cursor,
                                  b.cursor, a.cursor < 0 && b.cursor >= 0 ? ": the cursor is hidden" : ""));
        for (int n = a.cursor; n < b.cursor; ++n) ShowCursor(TRUE);
        for (int n = a.cursor; n > b.cursor; --n) ShowCursor(FALSE);
    }
    if (a.environment != b.environment)
        j.notes.push_back(what + " changed the environment (" +
                          changed_variables(b.environment, a.environment) + ")");
    if (a.dll_folder != b.dll_folder)
        j.notes.push_back(what + " set the DLL folder to \"" + a.dll_folder + "\"");
    if (a.crt_locale != b.crt_locale) {
        j.notes.push_back(what + " changed the C runtime's locale to \"" + a.crt_locale + "\"");
        setlocale(LC_ALL, b.crt_locale.c_str());
    }
    // Nonzero asks the host to show a project that changed: with none open,
    // nothing could have.
    bool command = message == WM_COMMAND || message == MSG_SHORTCUT_COMMAND;
    bool own_settings_changed = settings_of(judged_table) != j.settings_before;
    if (strcmp(callback, "on_window_message") == 0 && command && result && !host().project.open &&
        !own_settings_changed)
        f.push_back(format("%s answered %d with no project open, where nothing could have changed",
                           what.c_str(), (int)result));
    bool zero_or_one = result == 0 || result == 1;
    if (strcmp(callback, "on_window_message") != 0 && !zero_or_one)
        f.push_back(format("%s returned %d, not 0 or 1", what.c_str(), (int)result));
    j.restoring = false;
}

const CallbackWatch WATCH = {before_callback, after_callback};

// Window messages a user's day sends, with the host's own.
const struct {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    const char* name;
} DAY_MESSAGES[] = {
    {WM_PAINT, 0, 0, "WM_PAINT"},
    {WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), "WM_MOUSEMOVE at (10, 10)"},
    {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), "WM_LBUTTONDOWN at (10, 10)"},
    {WM_LBUTTONUP, 0, MAKELPARAM(10, 10), "WM_LBUTTONUP at (10, 10)"},
    {WM_KEYDOWN, VK_RIGHT, 1, "WM_KEYDOWN VK_RIGHT"},
    {WM_KEYUP, VK_RIGHT, (LPARAM)0xC0000001u, "WM_KEYUP VK_RIGHT"},
    {WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200), "WM_SIZE 300 x 200"},
    {WM_CLOSE, 0, 0, "WM_CLOSE (the user closes the settings window)"},
    {WM_SYSCOMMAND, SC_CLOSE, 0, "WM_SYSCOMMAND SC_CLOSE (the settings window's close box)"},
    {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10), "WM_MOUSEWHEEL"},
    {MSG_SETTING_CHANGED, 0, 0, "MSG_SETTING_CHANGED"},
    {MSG_VIEW_CHANGED, 0, 0, "MSG_VIEW_CHANGED"},
    {MSG_EDIT_CHANGED, 0, 0, "MSG_EDIT_CHANGED"},
    {MSG_PROJECT_CLOSED, 0, 0, "MSG_PROJECT_CLOSED"},
};

void one_frame(FilterTable* t)
{
    FrameBuffers fb = host_frame(32, 24, 1600, 2);
    set_frame_marked(host().project.current, true);
    t->on_process(t, &fb);
}

}  // namespace

static CheckResult check_host_state(CheckContext& c)
{
    std::string why = skip_reason(c.path);
    if (!why.empty()) return {VERDICT_NOT_APPLICABLE, "skipped: " + why};
    Judge j;
    judge = &j;
    standard_project();
    // The host may run above or below normal: a plug-in that puts "normal"
    // back instead of what it found is seen.
    DWORD own_class = GetPriorityClass(GetCurrentProcess());
    int own_priority = GetThreadPriority(GetCurrentThread());
    SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    // The load runs the library's own start-up, before any callback: noted.
    HostState loaded;
    loaded.read();
    RECT earlier;
    take_cursor_clip(earlier);   // what an earlier check's plug-in left
    step("the load");
    Plugin* p = load_for_check(c.path, false);
    auto put_back_priorities = [&] {
        SetPriorityClass(GetCurrentProcess(), own_class);
        SetThreadPriority(GetCurrentThread(), own_priority);
    };
    if (!p) {
        judge = nullptr;
        put_back_priorities();
        return {VERDICT_FAIL, "the host could not load it"};
    }
    settings_window = p->window;
    judged_table = p->table;
    for (int k = 0; k < LAYOUT_COUNT; ++k)
        layout_at_start[k] = record_word(p->table, LAYOUT_WORDS[k].offset);
    take_record_texts(p->table);
    bool topmost_at_start[HOST_WINDOWS];
    for (int w = 0; w < HOST_WINDOWS; ++w) {
        HWND window = host_window(w, p->window);
        topmost_at_start[w] = window && (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    j.title = caption_of(p->window);
    WindowLook looks[2];
    for (int k = 0; k < 2; ++k)
        if (HWND w = host_window(LOOKED_AT[k], p->window)) looks[k].read(w);
    for (int k = 0; k < HOST_WINDOWS; ++k) {
        HWND w = host_window(k, p->window);
        host_user_data[k] = w ? GetWindowLongPtrA(w, GWLP_USERDATA) : 0;
    }
    ULONG_PTR class_cursor = GetClassLongPtrA(p->window, GCLP_HCURSOR);
    ULONG_PTR class_icon = GetClassLongPtrA(p->window, GCLP_HICON);
    // What the library's own start-up changed is only noted: the state
    // after on_exit is compared with the state after the load.
    HostState after_load;
    after_load.read();
    j.before = loaded;
    j.loaded = loaded;
    after_callback("the load", 0, TRUE);
    j.notes.insert(j.notes.end(), j.findings.begin(), j.findings.end());
    j.findings.clear();
    j.callbacks = 0;
    watch_callbacks(&WATCH);
    FilterTable* t = p->table;
    step("on_init and the host's first messages");
    start_plugin(p);
    settle();
    // The host made the settings window and keeps it: a plug-in that
    // destroys it leaves the host a dangling handle. The day ends there.
    bool window_gone = false;
    auto settings_gone = [&] {
        if (window_gone || IsWindow(p->window)) return window_gone;
        j.findings.push_back(step_name() +
                             " destroyed the settings window (DestroyWindow on the window the "
                             "host made and owns; the host hides it on a close and uses it again)");
        return window_gone = true;
    };
    for (const Command& cmd : commands_of(p)) {
        if (settings_gone()) break;
        standard_project();
        step(cmd.label);
        run_command(p, cmd);
    }
    // And with no project open, where a command gives up half way.
    for (const Command& cmd : commands_of(p)) {
        if (settings_gone()) break;
        close_project();
        step(cmd.label + " with no project");
        run_command(p, cmd);
    }
    // Each checkbox turned over once, as the user leaves it at the end of
    // the day; what they post runs once after the last.
    standard_project();
    for (int n = 0; n < t->checkbox_count && !settings_gone(); ++n) {
        if (t->checkbox_defaults[n] == -1) continue;
        step(format("checkbox %d \"%s\" turned over", n, to_utf8(t->checkbox_names[n]).c_str()));
        set_checkbox(p, n, !p->checkbox_values[n]);
    }
    settle();
    standard_project();
    if (t->on_window_message)
        for (const auto& m : DAY_MESSAGES) {
            if (settings_gone()) break;
            standard_project();
            step(m.name);
            SetFocus(host().main_window);   // the user works in the host's window
            send_message(p, m.message, m.wparam, m.lparam);
            settle();
        }
    settings_gone();
    if (t->on_process) {
        step("on_process with a marked 32 x 24 frame");
        one_frame(t);
    }
    if (t->on_project_save && t->on_project_load) {
        step("a save and load");
        save_and_load(t);
    }
    if (t->on_save_end) {
        // After a real output, so that a plug-in that works in the files'
        // folder does so here.
        ScopedTempFile source(temp_path("host-state-source.avi"), "source bytes");
        ScopedTempFile output(temp_path("host-state-output.avi"), "output bytes");
        Project& project = host().project;
        project.source_path = source.path();
        project.output_path = output.path();
        step("on_save_end after an output");
        t->on_save_end(t, edit_handle());
        project.source_path = project.output_path = "";
    }
    step("");   // on_exit names itself
    call_on_exit(p);
    p->started = false;
    int callbacks = j.callbacks;
    watch_callbacks(nullptr);
    HostState after_exit;
    after_exit.read();
    judge_lifetime(j, after_exit);
    for (const std::string& changed : shared_settings_changed())
        j.findings.push_back(changed + ": a setting every program shares, which the user chose");
    for (int k = 0; k < 2; ++k) {
        HWND w = host_window(LOOKED_AT[k], p->window);
        if (!w) continue;
        WindowLook now;
        now.read(w);
        std::vector<std::string> changed = now.changes(looks[k]);
        if (!changed.empty())
            j.findings.push_back(std::string(HOST_WINDOW_NAMES[LOOKED_AT[k]]) + " still has " +
                                 join_capped(changed) + " after on_exit");
        const RECT& r = looks[k].place;   // for the checks after this one
        if (!EqualRect(&now.place, &r))
            SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (IsWindow(p->window) && !j.caption_changed_in.empty()) {
        std::string caption = caption_of(p->window);
        if (caption != j.title) {
            j.findings.push_back("the settings window's caption is still \"" +
                                 to_utf8(caption.c_str()) + "\" after on_exit, not its title \"" +
                                 to_utf8(j.title.c_str()) + "\" (set so in " +
                                 j.caption_changed_in + "): the host shows its filters by title");
            SetWindowTextA(p->window, j.title.c_str());
        }
    }
    for (int w = 0; w < HOST_WINDOWS; ++w) {
        HWND window = host_window(w, p->window);
        std::string asked_in;
        if (window && asked_topmost(window, &asked_in) == 1 && !topmost_at_start[w]) {
            // The settings window is the plug-in's to show as it likes: noted.
            (w == 1 ? j.notes : j.findings).push_back(std::string(HOST_WINDOW_NAMES[w]) +
                                 ", made topmost in " + asked_in +
                                 " (SetWindowPos HWND_TOPMOST), is still so after on_exit: it "
                                 "stays above every other program's windows");
            SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    if (IsWindow(p->window) && (GetClassLongPtrA(p->window, GCLP_HCURSOR) != class_cursor ||
                                GetClassLongPtrA(p->window, GCLP_HICON) != class_icon)) {
        j.findings.push_back("the class of the host's settings windows, shared by every "
                             "plug-in's, still has another cursor or icon after on_exit "
                             "(SetClassLongPtr on its window)");
        SetClassLongPtrA(p->window, GCLP_HCURSOR, class_cursor);
        SetClassLongPtrA(p->window, GCLP_HICON, class_icon);
    }
    if (after_exit.environment != after_load.environment) {
        j.findings.push_back("the environment is still changed after on_exit (" +
                             changed_variables(after_load.environment, after_exit.environment) +
                             "): the host and every program it starts see it");
        restore_environment(after_load.environment, after_exit.environment);
    }
    if (after_exit.dll_folder != after_load.dll_folder)
        j.findings.push_back("the DLL folder is still \"" + after_exit.dll_folder +
                             "\" after on_exit: the host loads its libraries from there");
    if (after_exit.console && !after_load.console) {
        j.findings.push_back("a console is still open after on_exit (AllocConsole without "
                             "FreeConsole): the user sees its window");
        FreeConsole();
    }
    if (after_exit.com != after_load.com) {
        j.findings.push_back(after_exit.com == 2
                                 ? "the host's thread is still in COM's multithreaded apartment "
                                   "after on_exit (CoInitializeEx without CoUninitialize)"
                                 : "COM is still entered on the host's thread after on_exit "
                                   "(CoInitialize without CoUninitialize)");
        leave_com();
    }

    unload_plugin(p);
    put_back_priorities();
    judge = nullptr;
    settings_window = nullptr;
    judged_table = nullptr;
    // The unload destroys the settings window: its WM_DESTROY comes last.
    std::string quit = posted_quit();
    if (!quit.empty()) j.findings.push_back("the unload" + quit);
    std::string notes = j.notes.empty() ? "" : " (note: " + join_capped(j.notes) + ")";
    if (!j.findings.empty()) return {VERDICT_FAIL, join_capped(j.findings)};
    return {VERDICT_PASS,
            format("%d callbacks, each leaving the error mode, current folder, thread locale, x87 "
                   "and SSE control words, mouse capture, clipboard, cursor clip and show count, "
                   "the host's windows enabled and their data, the record's texts, no key held "
                   "and no window locked, as it found them, no WM_QUIT, answering 0 or 1; "
                   "priorities, processors, the exception filter, the execution state, the host's windows' topmost "
                   "state and the settings window's caption the host's again after on_exit",
                   callbacks) + notes};
}

// Before the checks that call the plug-in: what they leave changed in the
// process would hide what the callbacks here change.
static const RegisterCheck registered(35, "host state", check_host_state);

}  // namespace filter_check
