#include "timeline_support.h"

#include <stdarg.h>

namespace {

const int PICK_LOOKS = 10;          // ticks on which the popup is looked for
const UINT PICK_INTERVAL_MS = 1;
const int ZOOM_STEPS_LAST = 26;
const int LAYER_HEIGHTS[3] = {31, 26, 22};

// Ticks of the current pick; PICK_LOOKS once the popup was answered, so
// the next tick ends the timer.
int pick_ticks = 0;

// Byte for byte: lstrcmpA compares by locale, and in code page 932 some
// different byte codes stand for one character.
bool same_text(const char* a, const char* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

bool class_is(HWND window, const char* name)
{
    char cls[32];
    if (!GetClassNameA(window, cls, sizeof cls)) return false;
    return same_text(cls, name);
}

}  // namespace

void debug_print(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}

int count_filters(FilterTable* table)
{
    HostInfo info;
    if (!table->host_functions->read_host_info(nullptr, &info)) return 0;
    return info.filter_count;
}

FilterTable* find_filter_by_title(FilterTable* table, const char* title)
{
    // From the top down: of two filters with one title the later one wins.
    for (int i = count_filters(table) - 1; i >= 0; --i) {
        FilterTable* f = table->host_functions->filter_by_index(i);
        if (!f) return nullptr;
        if (f->title && title && same_text(f->title, title)) return f;
    }
    return nullptr;
}

void number_child_controls(HWND parent, const char* class_name, int first_id)
{
    int id = first_id;
    for (HWND child = FindWindowExA(parent, nullptr, class_name, nullptr); child;
         child = FindWindowExA(parent, child, class_name, nullptr)) {
        // SS_NOTIFY: a static control then reports clicks to its parent.
        SetWindowLongA(child, GWL_STYLE, GetWindowLongA(child, GWL_STYLE) | SS_NOTIFY);
        SetWindowLongA(child, GWL_ID, id++);
    }
}

int get_window_size(HWND window, WindowSize* size)
{
    RECT r;
    if (!GetWindowRect(window, &r)) return 0;
    size->width = r.right - r.left;
    size->height = r.bottom - r.top;
    return 1;
}

void start_popup_pick(FilterTable* own, FilterTable* timeline, PickRequest* request)
{
    if (!own || !timeline) return;
    // Only the press: the component opens its scene popup on it.
    PostMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
    // The same id replaces a running pick; pick_ticks carries on.
    SetTimer(own->window, (UINT_PTR)request, PICK_INTERVAL_MS, popup_pick_timer);
}

void stop_popup_pick(FilterTable* own, PickRequest* request)
{
    // KillTimer fails when no pick runs; there is nothing to undo then.
    if (own && own->window) KillTimer(own->window, (UINT_PTR)request);
    pick_ticks = 0;
    request->callback = nullptr;
    request->argument = 0;
}

void CALLBACK popup_pick_timer(HWND window, UINT, UINT_PTR timer_id, DWORD)
{
    if (pick_ticks >= PICK_LOOKS) {
        KillTimer(window, timer_id);
        pick_ticks = 0;
        return;
    }
    HWND active = GetActiveWindow();
    ++pick_ticks;
    if (!active || !class_is(active, "#32770")) return;
    HWND list = GetWindow(active, GW_CHILD);
    if (!list || !class_is(list, "ListBox")) return;
    PickRequest* request = (PickRequest*)timer_id;
    if (request->callback) request->callback(list, request->argument);
    pick_ticks = PICK_LOOKS;
}

int click_zoom_level(HWND window, int step)
{
    if (!window) return 0;
    if (step < 0) step = 0;
    if (step > ZOOM_STEPS_LAST) step = ZOOM_STEPS_LAST;
    LPARAM point = MAKELPARAM(4 + 2 * step, 32);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(window, WM_LBUTTONUP, MK_LBUTTON, point);
    return 0;
}

int timeline_layer_height(FilterTable* timeline)
{
    // The component's own setting, read through its own record.
    int v = timeline->host_functions->load_setting(timeline, "small_layer", 0);
    int index = v <= 0 ? 0 : (v >= 2 ? 2 : 1);
    int height = LAYER_HEIGHTS[index];
    debug_print("%d %d", index, height);
    return height;
}
