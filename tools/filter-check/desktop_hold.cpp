// What a plug-in holds of the state the desktop shares with every program:
// keys and mouse buttons it presses (SendInput, keybd_event, mouse_event;
// a button counts as its VK_ key), the pointer it moves (SetCursorPos,
// read back as moved through GetCursorPos), the settings every program
// shares (the double-click time, the mouse buttons swapped, the caret's
// blink, the screen saver, the mouse and keyboard speeds), a window locked against
// drawing (LockWindowUpdate), windows put above every other program's
// (SetWindowPos with HWND_TOPMOST). Checks run side by side on one desktop,
// so its presses are recorded, not done, as its ClipCursor is; the
// lock and the window order are done, and recorded, because the desktop
// cannot tell which process asked for them.
#include "check.h"

#include "import_hook.h"

#include <algorithm>
#include <map>

namespace filter_check {

namespace {

std::vector<int> held;           // keys pressed and not released, in press order
HWND locked = nullptr;           // the window its LockWindowUpdate locked
bool pointer_moved = false;      // where SetCursorPos last put the pointer, if it did
POINT pointer = {};
struct Asked {
    bool topmost;
    std::string step;
};
std::map<HWND, Asked> topmost;   // what it last asked for each window, and when

void key_event(int key, bool up)
{
    // The generic modifier stands for either of its sides.
    if (key >= VK_LSHIFT && key <= VK_RMENU) key = VK_SHIFT + (key - VK_LSHIFT) / 2;
    auto at = std::find(held.begin(), held.end(), key);
    if (up && at != held.end()) held.erase(at);
    if (!up && at == held.end()) held.push_back(key);
}

// The buttons of a mouse event, as the keys that stand for them; true when
// it has any.
bool mouse_buttons(DWORD flags, DWORD data)
{
    const struct { DWORD down, up; int key; } buttons[] = {
        {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, VK_LBUTTON},
        {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, VK_RBUTTON},
        {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, VK_MBUTTON},
        {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, data & XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1},
    };
    bool any = false;
    for (const auto& b : buttons) {
        if (flags & b.down) key_event(b.key, false);
        if (flags & b.up) key_event(b.key, true);
        any = any || (flags & (b.down | b.up));
    }
    return any;
}

void WINAPI mouse_event_hook(DWORD flags, DWORD x, DWORD y, DWORD data, ULONG_PTR extra)
{
    if (!mouse_buttons(flags, data)) mouse_event(flags, x, y, data, extra);   // a move, a wheel
}

UINT WINAPI send_input(UINT count, INPUT* inputs, int size)
{
    if (!inputs || size != (int)sizeof(INPUT)) return SendInput(count, inputs, size);
    UINT done = 0;
    for (UINT n = 0; n < count; ++n) {
        const INPUT& in = inputs[n];
        if (in.type == INPUT_KEYBOARD) {
            int key = in.ki.wVk;
            if (in.ki.dwFlags & KEYEVENTF_SCANCODE)
                key = (int)MapVirtualKeyA(in.ki.wScan, MAPVK_VSC_TO_VK);
            if (!(in.ki.dwFlags & KEYEVENTF_UNICODE)) key_event(key, in.ki.dwFlags & KEYEVENTF_KEYUP);
            ++done;
        } else if (in.type == INPUT_MOUSE && mouse_buttons(in.mi.dwFlags, in.mi.mouseData)) {
            ++done;
        } else {
            done += SendInput(1, (INPUT*)&in, size);
        }
    }
    return done;
}

// A setting of every program's, as the plug-in last set it.
struct Setting {
    const char* name;
    long long original;
    long long now;
    std::string set_in;
};
std::map<std::string, Setting> settings;

void set_setting(const char* name, long long original, long long value)
{
    auto at = settings.find(name);
    if (at == settings.end()) at = settings.insert({name, {name, original, value, ""}}).first;
    at->second.now = value;
    at->second.set_in = step_name();
}

// The value the plug-in reads back: its own where it set one.
bool setting_read(const char* name, long long& value)
{
    auto at = settings.find(name);
    if (at == settings.end()) return false;
    value = at->second.now;
    return true;
}

UINT WINAPI get_double_click_time()
{
    long long v;
    return setting_read("the double-click time", v) ? (UINT)v : GetDoubleClickTime();
}

BOOL WINAPI set_double_click_time(UINT ms)
{
    set_setting("the double-click time", GetDoubleClickTime(), ms ? ms : 500);
    return TRUE;
}

BOOL WINAPI swap_mouse_button(BOOL swap)
{
    long long was = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    setting_read("the mouse buttons swapped", was);
    set_setting("the mouse buttons swapped", GetSystemMetrics(SM_SWAPBUTTON) != 0, swap != 0);
    return was != 0;
}

UINT WINAPI get_caret_blink_time()
{
    long long v;
    return setting_read("the caret's blink time", v) ? (UINT)v : GetCaretBlinkTime();
}

BOOL WINAPI set_caret_blink_time(UINT ms)
{
    set_setting("the caret's blink time", GetCaretBlinkTime(), ms);
    return TRUE;
}

// SystemParametersInfo's settings of every program: the action that sets
// one, the one that reads it, and whether the value comes in uiParam or as
// pvParam itself.
struct SystemParameter {
    UINT set, get;
    bool in_pointer;
    const char* name;
};
const SystemParameter SYSTEM_PARAMETERS[] = {
    {SPI_SETSCREENSAVEACTIVE, SPI_GETSCREENSAVEACTIVE, false, "the screen saver switched on"},
    {SPI_SETSCREENSAVETIMEOUT, SPI_GETSCREENSAVETIMEOUT, false, "the screen saver's wait"},
    {SPI_SETMOUSESPEED, SPI_GETMOUSESPEED, true, "the mouse speed"},
    {SPI_SETKEYBOARDSPEED, SPI_GETKEYBOARDSPEED, false, "the key repeat speed"},
    {SPI_SETKEYBOARDDELAY, SPI_GETKEYBOARDDELAY, false, "the key repeat delay"},
    {SPI_SETBEEP, SPI_GETBEEP, false, "the warning beep"},
    {SPI_SETDOUBLECLICKTIME, 0, false, "the double-click time"},
};

template <BOOL(WINAPI* system_parameters)(UINT, UINT, void*, UINT)>
BOOL WINAPI system_parameters_info(UINT action, UINT ui, void* pv, UINT ini)
{
    for (const SystemParameter& p : SYSTEM_PARAMETERS) {
        if (action == p.set) {
            long long original = 0;
            if (p.get) {
                int value = 0;
                if (!system_parameters(p.get, 0, &value, 0)) break;
                original = value;
            } else {
                original = GetDoubleClickTime();
            }
            set_setting(p.name, original, p.in_pointer ? (long long)(intptr_t)pv : (long long)ui);
            return TRUE;
        }
        long long mine;
        if (p.get && action == p.get && pv && setting_read(p.name, mine)) {
            *(int*)pv = (int)mine;
            return TRUE;
        }
    }
    return system_parameters(action, ui, pv, ini);
}

BOOL WINAPI set_cursor_pos(int x, int y)
{
    pointer_moved = true;
    pointer = POINT{x, y};
    return TRUE;
}

BOOL WINAPI get_cursor_pos(POINT* at)
{
    if (!pointer_moved || !at) return GetCursorPos(at);
    *at = pointer;
    return TRUE;
}

void WINAPI keybd_event_hook(BYTE key, BYTE, DWORD flags, ULONG_PTR)
{
    key_event(key, flags & KEYEVENTF_KEYUP);
}

BOOL WINAPI lock_window_update(HWND window)
{
    BOOL r = LockWindowUpdate(window);
    if (r) locked = window;
    return r;
}

void asked_order(HWND window, HWND after)
{
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST)
        topmost[window] = {after == HWND_TOPMOST, step_name()};
}

BOOL WINAPI set_window_pos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    if (!(flags & SWP_NOZORDER)) asked_order(window, after);
    return SetWindowPos(window, after, x, y, cx, cy, flags);
}

HDWP WINAPI defer_window_pos(HDWP pos, HWND window, HWND after, int x, int y, int cx, int cy,
                             UINT flags)
{
    if (!(flags & SWP_NOZORDER)) asked_order(window, after);
    return DeferWindowPos(pos, window, after, x, y, cx, cy, flags);
}

}  // namespace

void watch_desktop_hold(HMODULE module)
{
    held.clear();
    locked = nullptr;
    pointer_moved = false;
    settings.clear();
    topmost.clear();
    const struct { const char* function; void* replacement; } hooks[] = {
        {"SendInput", (void*)send_input},
        {"keybd_event", (void*)keybd_event_hook},
        {"mouse_event", (void*)mouse_event_hook},
        {"LockWindowUpdate", (void*)lock_window_update},
        {"SetCursorPos", (void*)set_cursor_pos},
        {"GetDoubleClickTime", (void*)get_double_click_time},
        {"SetDoubleClickTime", (void*)set_double_click_time},
        {"SwapMouseButton", (void*)swap_mouse_button},
        {"GetCaretBlinkTime", (void*)get_caret_blink_time},
        {"SetCaretBlinkTime", (void*)set_caret_blink_time},
        {"SystemParametersInfoA", (void*)system_parameters_info<SystemParametersInfoA>},
        {"SystemParametersInfoW", (void*)system_parameters_info<SystemParametersInfoW>},
        {"GetCursorPos", (void*)get_cursor_pos},
        {"SetWindowPos", (void*)set_window_pos},
        {"DeferWindowPos", (void*)defer_window_pos},
    };
    for (const auto& h : hooks) hook_import(module, "user32.dll", h.function, h.replacement);
}

std::vector<int> take_keys_held()
{
    std::vector<int> out;
    out.swap(held);
    return out;
}

std::vector<std::string> shared_settings_changed()
{
    std::vector<std::string> out;
    for (const auto& e : settings) {
        const Setting& set = e.second;
        if (set.now == set.original) continue;
        out.push_back(format("%s, set to %lld in %s, is still so after on_exit, not %lld", set.name,
                             set.now, set.set_in.empty() ? "a callback" : set.set_in.c_str(),
                             set.original));
    }
    return out;
}

bool take_pointer_moved(POINT& to)
{
    if (!pointer_moved) return false;
    pointer_moved = false;
    POINT real;
    if (GetCursorPos(&real) && real.x == pointer.x && real.y == pointer.y) return false;
    to = pointer;
    return true;
}

bool take_window_lock()
{
    if (!locked) return false;
    locked = nullptr;
    LockWindowUpdate(nullptr);
    return true;
}

int asked_topmost(HWND window, std::string* step)
{
    auto at = topmost.find(window);
    if (at == topmost.end()) return -1;
    if (step) *step = at->second.step;
    return at->second.topmost;
}

}  // namespace filter_check
