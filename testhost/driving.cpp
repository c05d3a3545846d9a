// Driving a loaded plug-in as a user would (messages, clicks, sliders,
// checkboxes, shortcuts), reading its windows back, and the message pump.
#include "host_parts.h"

#include <commctrl.h>

#include <algorithm>

namespace testhost {

// Returns the plug-in's own answer, which the settings window leaves in last_result, and not what
// SendMessageA returns. Clearing it first makes a message that never reaches the plug-in read as
// 0.
LRESULT send_message(Plugin* p, UINT message, WPARAM wparam, LPARAM lparam)
{
    p->last_result = 0;
    SendMessageA(p->window, message, wparam, lparam);
    return p->last_result;
}

// Returns 0 for a missing control too, so 0 alone does not prove that the plug-in heard the click.
// For a real checkbox the setting change that follows the click is delivered as well, and its
// answer replaces the click's.
LRESULT press(Plugin* p, int control_id)
{
    p->last_result = 0;
    HWND control = GetDlgItem(p->window, control_id);
    if (!control) return 0;
    char cls[32] = "";
    GetClassNameA(control, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") == 0) {
        // BM_CLICK runs the button's own press and release, so an automatic checkbox toggles and
        // the parent gets BN_CLICKED.
        SendMessageA(control, BM_CLICK, 0, 0);
    } else {
        // A notifying static reports a click on the button press.
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    return p->last_result;
}

// TBM_SETPOS raises no WM_HSCROLL, so the change is announced by hand, after the value is stored
// where the plug-in will read it. A value out of range is stored as given, while the trackbar
// stops at its end.
void set_slider(Plugin* p, int n, int value)
{
    p->slider_values.at(n) = value;
    SendMessageA(p->slider_controls.at(n), TBM_SETPOS, TRUE, value);
    parts::show_value(p, n);
    SendMessageA(p->window, MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE + n, 0);
}

// BM_SETCHECK raises no BN_CLICKED: the plug-in hears of the setting change but gets no
// WM_COMMAND, unlike with press().
void set_checkbox(Plugin* p, int n, bool ticked)
{
    p->checkbox_values.at(n) = ticked ? 1 : 0;
    SendMessageA(p->checkbox_controls.at(n), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(p->window, MSG_SETTING_CHANGED, CHECKBOX_CHANGED_BASE + n, 0);
}

// The result points into the host's own list, so use it before that list changes; shortcuts_of
// returns copies.
const Shortcut* find_shortcut(FilterTable* table, int id)
{
    for (const Shortcut& s : host().shortcuts)
        if (s.table == table && s.id == id) return &s;
    return nullptr;
}

std::vector<Shortcut> shortcuts_of(const FilterTable* table)
{
    std::vector<Shortcut> out;
    for (const Shortcut& s : host().shortcuts)
        if (s.table == table) out.push_back(s);
    return out;
}

// Sends to the window stored with the shortcut, even when no loaded plug-in owns its table; the
// answer is then 0.
LRESULT invoke_shortcut(const Shortcut& s)
{
    Plugin* p = parts::plugin_of(s.table);
    if (p) p->last_result = 0;
    SendMessageA(s.window, MSG_SHORTCUT_COMMAND, (WPARAM)s.id, 0);
    return p ? p->last_result : 0;
}

std::string window_text(HWND window)
{
    char buf[512] = "";
    GetWindowTextA(window, buf, sizeof buf);
    return buf;
}

SIZE window_size(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    return s;
}

void pump(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

// Looks at the condition before pumping and again after each message, so it stops at the first
// message that fulfils it and leaves the rest queued.
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            if (done()) return true;
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeout_ms) return done();
        // Waits 10 ms at most, so that a condition which turns true without a message is still
        // noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(10, timeout_ms - elapsed),
                                  QS_ALLINPUT);
    }
}

namespace {

// Converts by way of UTF-16; text that cannot be converted to it comes back unchanged.
std::string recode(const char* text, UINT from, UINT to)
{
    int wn = MultiByteToWideChar(from, 0, text, -1, nullptr, 0);
    if (wn <= 0) return text;
    std::wstring w(wn, L'\0');
    MultiByteToWideChar(from, 0, text, -1, &w[0], wn);
    int n = WideCharToMultiByte(to, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(to, 0, w.c_str(), -1, &out[0], n, nullptr, nullptr);
    // The length -1 makes both calls count the terminating null: "ab" gives n = 3, and this brings
    // the string back to 2.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace

std::string to_utf8(const char* text)
{
    if (!text) return "(null)";
    return recode(text, 932, CP_UTF8);
}

std::string to_cp932(const std::string& utf8) { return recode(utf8.c_str(), CP_UTF8, 932); }

}  // namespace testhost
