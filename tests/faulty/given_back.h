// A test plug-in that takes resources of many kinds and gives each back: a
// popup menu on a right click, the paint DC, an icon on its settings
// window, a dropped file, a system hot key, a window class, a named mutex,
// a view of the output file and a timer. The including file defines
// FAULTY_TITLE, and at most one KEEP_... to leave that one resource taken.
#include "../../host/filter.h"

#include <shellapi.h>

static const char* const checkbox_names[] = {"step"};
static const int32_t checkbox_defaults[] = {0};
// SetTimer, both KillTimer calls and the WM_TIMER check must agree on this id.
static const UINT_PTR STEP_TIMER = 7;
#ifdef KEEP_TIMER
#define KILLED_ON(window) nullptr   // the wrong window: the timer stays
#else
#define KILLED_ON(window) window
#endif
// Windows leaves applications the hot key ids from 0 to 0xBFFF, so a new value must stay in that
// range.
static const int HOT_KEY = 0x4B21;
// Joined by literal concatenation, so FAULTY_TITLE must be a string literal here, not the name of
// a buffer.
static const char BAR_CLASS[] = FAULTY_TITLE " bar";

static HICON own_icon;
// What WM_SETICON answered when own_icon was set. It may be null, and sending null back simply
// leaves the window without a small icon.
static HICON former_icon;
static HANDLE only_copy;
static bool hot_key;
static ATOM bar_class;
static BYTE output_starts;

static LRESULT CALLBACK bar_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

static BOOL start(FilterTable* t)
{
    only_copy = CreateMutexA(nullptr, FALSE, FAULTY_TITLE " running");
    if (!only_copy) return FALSE;
    // CreateMutexA still returns a handle when the name exists, so only the last error tells the
    // two cases apart. It must be read before another API call can change it, and the extra handle
    // closed.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(only_copy);
        only_copy = nullptr;
        return FALSE;
    }
    // LoadIconA gives a shared system icon, which must not be destroyed. The copy belongs to the
    // plug-in, so DestroyIcon may take it.
    own_icon = CopyIcon(LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION));
    if (own_icon) former_icon = (HICON)SendMessageA(t->window, WM_SETICON, ICON_SMALL, (LPARAM)own_icon);
    // Another program may hold the key already; the plug-in does without.
    hot_key = RegisterHotKey(t->window, HOT_KEY, MOD_CONTROL | MOD_ALT, VK_F11) != 0;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = bar_procedure;
    wc.hInstance = t->module_instance;
    wc.lpszClassName = BAR_CLASS;
    bar_class = RegisterClassA(&wc);
    if (!bar_class) return FALSE;
    DragAcceptFiles(t->window, TRUE);
    return TRUE;
}

static BOOL stop(FilterTable* t)
{
    KillTimer(KILLED_ON(t->window), STEP_TIMER);
    DragAcceptFiles(t->window, FALSE);
#ifndef KEEP_CLASS
    // Needs the same instance the class was registered with, and would fail while a window of the
    // class existed.
    if (bar_class) UnregisterClassA(BAR_CLASS, t->module_instance);
#endif
    bar_class = 0;
#ifndef KEEP_HOT_KEY
    if (hot_key) UnregisterHotKey(t->window, HOT_KEY);
#endif
    hot_key = false;
#ifndef KEEP_ICON
    if (own_icon) {
        // The former icon goes back first, so that the window never refers to a destroyed one.
        SendMessageA(t->window, WM_SETICON, ICON_SMALL, (LPARAM)former_icon);
        DestroyIcon(own_icon);
    }
#endif
    own_icon = nullptr;
#ifndef KEEP_MUTEX
    if (only_copy) CloseHandle(only_copy);
#endif
    only_copy = nullptr;
    return TRUE;
}

static void right_click(HWND window, LPARAM lp)
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // The position is in signed screen coordinates: the short cast reads 0xFFF6 as -10, left of
    // the main monitor, where a plain LOWORD would give 65526.
    if (AppendMenuA(menu, MF_STRING, 1, "first") && AppendMenuA(menu, MF_STRING, 2, "last"))
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, (short)LOWORD(lp), (short)HIWORD(lp), 0,
                       window, nullptr);
#ifndef KEEP_MENU
    DestroyMenu(menu);
#endif
}

static void paint(HWND window)
{
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 4, 4, "step", 4);
#ifndef KEEP_PAINT_DC
    EndPaint(window, &ps);
#endif
}

static void dropped(HDROP drop)
{
    char path[MAX_PATH];
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT files = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (files) DragQueryFileA(drop, 0, path, sizeof path);
#ifndef KEEP_DROP
    DragFinish(drop);
#endif
}

// The step view: a view of the output file read once a save ends.
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info = {};
    if (!t->host_functions->read_host_info(edit, &info) || !info.output_path) return TRUE;
    HANDLE file = CreateFileA(info.output_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    // An empty file cannot be mapped with a size of 0, 0, so it is skipped here.
    HANDLE mapping = GetFileSize(file, nullptr) ? CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                                                : nullptr;
    // The mapping keeps the file open by itself, as the view later does the mapping, so each
    // handle can be closed early.
    CloseHandle(file);
    if (!mapping) return TRUE;
    const BYTE* view = (const BYTE*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (view) output_starts = view[0];
#ifndef KEEP_VIEW
    if (view) UnmapViewOfFile(view);
#endif
    return TRUE;
}

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* t)
{
    HostFunctions* host = t->host_functions;
    switch (message) {
    case WM_CONTEXTMENU:
        if (host->has_project(edit)) right_click(window, lparam);
        return FALSE;
    case WM_PAINT: paint(window); return FALSE;
    case WM_DROPFILES: dropped((HDROP)wparam); return FALSE;
    case MSG_SETTING_CHANGED:
        if (wparam != CHECKBOX_CHANGED_BASE) return FALSE;
        // Setting a timer again with the same window and id replaces it, so repeated ticks never
        // pile up. 200 ms makes five steps a second.
        if (t->checkbox_values[0]) SetTimer(window, STEP_TIMER, 200, nullptr);
        else KillTimer(KILLED_ON(window), STEP_TIMER);
        return FALSE;
    case WM_TIMER:
        if (wparam != STEP_TIMER || !host->has_project(edit)) return FALSE;
        // With 100 frames, frame 98 steps to 99; at 99 the test 100 < 100 fails, so the timer runs
        // on without moving.
        return host->current_frame(edit) + 1 < host->frame_total(edit) &&
               host->jump_to_frame(edit, host->current_frame(edit) + 1);
    }
    return FALSE;
}

// Fields after save_end are left out and therefore start as zero or null.
static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    FAULTY_TITLE,
    0, nullptr, nullptr, nullptr, nullptr,
    1, checkbox_names, checkbox_defaults,
    nullptr, start, stop, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    FAULTY_TITLE " ver 0.1 by test", 0, save_end,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
