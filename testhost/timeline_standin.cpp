/*
 * Plays the host's timeline window inside the test program: a process-wide Timeline with a real
 * window, two scroll bars and a scene popup, which reacts to input and records it for tests.
 * timeline() builds it on first use; install_timeline puts its record into the host's filter list,
 * and reset_timeline clears state between cases. Mouse and scroll messages go through
 * timeline_proc and popup keys through list_proc; both change the Timeline and ask for a repaint.
 * Input that no part of the window can take becomes a VIOLATION_TIMELINE_INPUT. Row heights come
 * from the host's settings, so drawing, clicks and layer_switch_point can agree on them.
 */
#include "timeline_standin.h"

#include "testhost.h"
#include "resource_watch.h"
#include "timeline_view.h"

#include <stdio.h>

#include <algorithm>

namespace testhost {

namespace {

const char TIMELINE_CLASS[] = "TestHostTimeline";
const char SMALL_LAYER_KEY[] = "small_layer";
// Pixels per layer row, indexed by the small_layer setting: 0 gives 31, 1 gives 26, 2 gives 22.
const int ROW_HEIGHTS[3] = {31, 26, 22};

// Made once by timeline() and never freed, so pointers to its record and window handles stay
// usable between cases.
Timeline* the_timeline = nullptr;
bool opening = false;   // the stand-in's own set-up of the list is not logged
WNDPROC list_default_proc = nullptr;
HWND made_popups[2] = {};   // by PopupKind
// The control that stands as Timeline::list for each kind: the list box for POPUP_LIST, the OK
// button for the other.
HWND made_firsts[2] = {};

int clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// The scene button at the top left that opens the popup.
bool on_scene_button(POINT p) { return p.x >= 0 && p.x < 16 && p.y >= 0 && p.y < 16; }

// The zoom gauge: step s sits at x 4 + 2 s on the row y 32.
bool on_zoom_gauge(POINT p) { return p.y >= 28 && p.y <= 36 && p.x >= 3 && p.x <= 57; }
// Inverts the gauge layout: x 4 + 2 s gives (1 + 2 s) / 2 = s, so x 10 is step 3. The pixel left
// of each mark belongs to the same step, and the clamp holds the far end to the last step.
int zoom_step_at(POINT p) { return clamp((p.x - 3) / 2, 0, TIMELINE_ZOOM_STEPS - 1); }

// The visibility switch at the left end of each layer row's header.
bool on_layer_switch(POINT p) { return p.x >= 0 && p.x < 8 && p.y >= TIMELINE_LAYER_TOP; }

// Named with what the watcher says was going on: the command that sent it.
void log_input_violation(const char* what)
{
    std::string where = watch_context_description();
    log_violation(VIOLATION_TIMELINE_INPUT, where.empty() ? std::string(what) : where + ": " + what);
}

// Every change of what the window shows is drawn at the next paint.
void show_change(const Timeline& t)
{
    if (t.window) InvalidateRect(t.window, nullptr, FALSE);
}

// The open flag drops before the activation changes, so messages sent during SetActiveWindow
// already find the popup closed. The window stays visible; popup_open, not visibility, tells
// whether it is open.
void close_popup(Timeline& t)
{
    if (!t.popup_open) return;
    t.popup_open = false;
    // Left in place, only made inactive: under Wine, hiding or moving a
    // window that was once active costs about two seconds.
    SetActiveWindow(host().main_window ? host().main_window : t.window);
}

// Counts every switch, including one to the scene already shown, as when Enter is pressed on an
// unmoved selection.
void switch_scene(Timeline& t, int scene)
{
    t.scene = scene;
    ++t.scene_switches;
    show_change(t);
}

LRESULT CALLBACK list_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam)
{
    Timeline& t = timeline();
    // Key presses and selections as posted; the characters the message loop
    // makes of them are not the sender's.
    bool logged = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
                  message == WM_SYSKEYUP || message == LB_SETCURSEL;
    // IsWindowVisible is taken as the message arrives, so a test sees whether the list was showing
    // at that moment.
    if (list == t.list && !opening && logged)
        t.list_input.push_back({message, wparam, IsWindowVisible(list) != FALSE});
    if (message == WM_KEYDOWN && list == t.list && t.popup_open) {
        if (wparam == VK_RETURN) {
            int sel = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            // With nothing selected, Enter closes the popup and leaves the scene alone.
            if (sel != LB_ERR) switch_scene(t, sel);
            close_popup(t);
            return 0;
        }
        if (wparam == VK_UP || wparam == VK_DOWN) {
            // The popup acts on a moved selection at once, without Enter.
            int before = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            // The list box must move its selection first; comparing before and after shows whether
            // it did. An arrow at the end of the list changes nothing, so the popup stays open and
            // no switch is counted.
            LRESULT r = CallWindowProcA(list_default_proc, list, message, wparam, lparam);
            int after = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (after != LB_ERR && after != before) {
                switch_scene(t, after);
                close_popup(t);
            }
            return r;
        }
    }
    return CallWindowProcA(list_default_proc, list, message, wparam, lparam);
}

// Builds the popup hidden and stores its handles only once the first control exists. After a
// failure the slots stay null, so the next open_popup tries again.
bool make_popup(Timeline& t, PopupKind kind)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND popup = CreateWindowExA(0, "#32770", "", WS_POPUP | WS_BORDER, 0, 0, 160, 240, t.window,
                                 nullptr, instance, nullptr);
    if (!popup) return false;
    HWND first;
    if (kind == POPUP_LIST) {
        first = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY,
                                0, 0, 160, 240, popup, (HMENU)1, instance, nullptr);
        if (first) {
            SendMessageA(first, LB_ADDSTRING, 0, (LPARAM) "Root");
            for (int n = 1; n < TIMELINE_SCENES; ++n) {
                char name[32];
                wsprintfA(name, "Scene %d", n);
                SendMessageA(first, LB_ADDSTRING, 0, (LPARAM)name);
            }
            // Subclassed only after the strings are in. Only this list is hooked; the list box
            // beside the OK button keeps its own procedure, so its input is not recorded.
            WNDPROC old = (WNDPROC)SetWindowLongPtrA(first, GWLP_WNDPROC, (LONG_PTR)list_proc);
            if (!list_default_proc) list_default_proc = old;
        }
    } else {
        first = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0,
                                80, 20, popup, (HMENU)1, instance, nullptr);
        if (first)
            CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE, 0, 24, 160, 200, popup,
                            (HMENU)2, instance, nullptr);
    }
    if (!first) {
        // Destroying the popup takes any children with it.
        DestroyWindow(popup);
        return false;
    }
    made_popups[kind] = popup;
    made_firsts[kind] = first;
    return true;
}

void open_popup(Timeline& t)
{
    if (t.popup_kind == POPUP_NONE) return;
    // One popup of each kind, made once: destroying a window that was
    // active costs seconds under Wine.
    if (!made_popups[t.popup_kind] && !make_popup(t, t.popup_kind)) return;
    t.popup = made_popups[t.popup_kind];
    t.list = made_firsts[t.popup_kind];
    // t.list is already set here, so without the flag list_proc would log this LB_SETCURSEL as a
    // plug-in's input. SendMessageA returns only after it is handled, so the flag covers just this
    // message.
    opening = true;
    if (t.popup_kind == POPUP_LIST) SendMessageA(t.list, LB_SETCURSEL, t.scene, 0);
    opening = false;
    ShowWindow(t.list, SW_SHOW);
    ShowWindow(t.popup, SW_SHOW);
    SetActiveWindow(t.popup);
    t.popup_open = true;
    ++t.popup_opens;
}

// Scroll positions count from 0 and layers from 1: position 0 puts layer 1 on top. Positions past
// the end stop at TIMELINE_LAYERS.
void set_top_layer(Timeline& t, int position)
{
    t.top_layer = clamp(position + 1, 1, TIMELINE_LAYERS);
    show_change(t);
}

LRESULT CALLBACK timeline_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages sent while CreateWindowExA is still running come before the_timeline->window is
    // set, and take the default path.
    if (!the_timeline || window != the_timeline->window)
        return DefWindowProcA(window, message, wparam, lparam);
    Timeline& t = *the_timeline;
    // The casts to short keep negative coordinates negative. For WM_MOUSEWHEEL the point is in
    // screen coordinates, unlike the button messages.
    POINT p = {(short)LOWORD(lparam), (short)HIWORD(lparam)};
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_MOUSEWHEEL)
        t.mouse.push_back({message, wparam, p});
    switch (message) {
    case WM_LBUTTONDOWN:
        t.press = {-1, -1};
        // The popup opens on the press itself. t.press stays at (-1, -1), so the release that
        // follows, say at (5, 5), does not count as a click.
        if ((wparam & MK_LBUTTON) && on_scene_button(p)) {
            open_popup(t);
            return 0;
        }
        t.press = p;
        return 0;
    case WM_LBUTTONUP: {
        // A click needs press and release on exactly the same pixel; a drag is recorded in t.mouse
        // but does nothing.
        bool same = t.press.x == p.x && t.press.y == p.y;
        t.press = {-1, -1};
        if (!same) return 0;
        t.clicks.push_back(p);
        if (on_zoom_gauge(p)) {
            t.zoom = zoom_step_at(p);
            show_change(t);
        } else if (on_layer_switch(p)) {
            int h = timeline_row_height();
            int row = (p.y - TIMELINE_LAYER_TOP) / h;
            // Must be the same formula as layer_switch_point, with row counted from 0 here. A
            // click aimed at the second 31-pixel row lands 47 below the top; with 22-pixel rows
            // that row's middle is at 55, so it is 8 off and reported. The switch is toggled all
            // the same.
            int middle = TIMELINE_LAYER_TOP + row * h + h - h / 2;
            if (abs(p.y - middle) > 2) {
                // The component takes a row's switch at its middle: a click
                // at the edge was meant for a row of another height.
                char what[160];
                snprintf(what, sizeof what,
                         "the timeline got a layer click at y %d, %d pixels from the middle of "
                         "its row (rows of %d pixels, the middle at y %d)",
                         (int)p.y, (int)abs(p.y - middle), h, middle);
                log_input_violation(what);
            }
            int layer = t.top_layer + row;
            // Rows below the last layer can be clicked when the list is scrolled down; the test
            // keeps the index inside hidden, which is indexed by layer from 1.
            if (layer <= TIMELINE_LAYERS) {
                t.hidden[layer] = !t.hidden[layer];
                t.toggled.push_back(layer);
                show_change(t);
            }
        } else {
            // Nothing of the component's is there to take a click.
            char what[128];
            snprintf(what, sizeof what,
                     "the timeline got a click at (%d, %d), where it has no control",
                     (int)p.x, (int)p.y);
            log_input_violation(what);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (LOWORD(wparam) & MK_CONTROL) {
            // One notch is 120, so a delta of 240 zooms in two steps and -120 zooms out one; a
            // part of a notch rounds to none. Without Ctrl the wheel is only recorded.
            int notches = (short)HIWORD(wparam) / WHEEL_DELTA;
            t.zoom = clamp(t.zoom + notches, 0, TIMELINE_ZOOM_STEPS - 1);
            show_change(t);
        }
        return 0;
    case WM_VSCROLL:
        if ((HWND)lparam != t.scroll_bars[1]) {
            // The component scrolls its layers by that bar only; a scroll
            // from anything else (no bar yet) would be lost unseen.
            char what[128];
            snprintf(what, sizeof what,
                     "the timeline got WM_VSCROLL code %u from %s, not its layer scroll bar",
                     (unsigned)LOWORD(wparam), lparam ? "another window" : "no scroll bar");
            log_input_violation(what);
            return 0;
        }
        // The layer list follows the position the message carries; the bar
        // stays where the sender left it.
        t.scrolls.push_back({LOWORD(wparam), HIWORD(wparam),
                             GetScrollPos(t.scroll_bars[1], SB_CTL)});
        // Other scroll codes, such as line or page steps, are recorded but do not move the layers.
        if (LOWORD(wparam) == SB_THUMBTRACK || LOWORD(wparam) == SB_THUMBPOSITION)
            set_top_layer(t, HIWORD(wparam));
        return 0;
    case WM_CLOSE:
        // Swallowed, since the default handling would destroy the window that the one Timeline
        // keeps using.
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) paint_timeline(dc, t);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint_timeline((HDC)wparam, t);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

bool create_window(Timeline& t)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = timeline_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = TIMELINE_CLASS;
    if (!RegisterClassA(&wc)) return false;
    // Neither the extended style nor SW_SHOWNOACTIVATE below lets showing this window take the
    // activation from the window in use.
    t.window = CreateWindowExA(WS_EX_NOACTIVATE, TIMELINE_CLASS, TIMELINE_TITLE,
                               WS_POPUP | WS_BORDER, 0, 80, 640, 1000, nullptr, nullptr, instance,
                               nullptr);
    if (!t.window) return false;
    t.scroll_bars[0] = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0,
                                       980, 620, 16, t.window, nullptr, instance, nullptr);
    t.scroll_bars[1] = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 620,
                                       TIMELINE_LAYER_TOP, 16, 930, t.window, nullptr, instance,
                                       nullptr);
    if (!t.scroll_bars[0] || !t.scroll_bars[1]) return false;
    // Position p stands for top layer p + 1, hence the range ends at TIMELINE_LAYERS - 1.
    SetScrollRange(t.scroll_bars[1], SB_CTL, 0, TIMELINE_LAYERS - 1, FALSE);
    ShowWindow(t.window, SW_SHOWNOACTIVATE);
    return true;
}

}  // namespace

// Creates the Timeline on the first call. A failed window is only reported on stderr and not tried
// again, so callers still get a Timeline.
Timeline& timeline()
{
    if (!the_timeline) {
        the_timeline = new Timeline();
        FilterTable& f = the_timeline->table;
        f.flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_WINDOW_MESSAGES;
        f.title = TIMELINE_TITLE;
        f.info_text = TIMELINE_TITLE;
        f.host_functions = host_functions();
        if (!create_window(*the_timeline)) fprintf(stderr, "timeline stand-in: no window\n");
        f.window = the_timeline->window;
        f.module_instance = GetModuleHandleA(nullptr);
    }
    return *the_timeline;
}

Timeline* install_timeline()
{
    Timeline& t = timeline();
    add_filter(&t.table);
    return &t;
}

// Takes only the record off the filter list; the window and the recorded state remain.
void uninstall_timeline() { remove_filter(&timeline().table); }

// Closes the popup before its kind is put back. The popup windows are kept for reuse, and the
// small_layer setting, which lives in the host's settings, is left as it is.
void reset_timeline()
{
    Timeline& t = timeline();
    close_popup(t);
    t.popup_kind = POPUP_LIST;
    t.scene = 0;
    t.zoom = 13;
    set_top_layer(t, 0);
    // set_top_layer does not touch the bar, so it is put back separately.
    SetScrollPos(t.scroll_bars[1], SB_CTL, 0, FALSE);
    std::fill(t.hidden, t.hidden + TIMELINE_LAYERS + 1, false);
    t.popup_opens = 0;
    t.scene_switches = 0;
    t.scrolls.clear();
    t.list_input.clear();
    t.toggled.clear();
    t.clicks.clear();
    t.mouse.clear();
    t.press = {-1, -1};
}

void set_small_layer(int value)
{
    host().settings[std::string(TIMELINE_TITLE) + "/" + SMALL_LAYER_KEY] = value;
    // Tests the pointer instead of calling timeline(), so that changing the setting does not
    // create the window.
    if (the_timeline) show_change(*the_timeline);
}

int timeline_row_height()
{
    auto it = host().settings.find(std::string(TIMELINE_TITLE) + "/" + SMALL_LAYER_KEY);
    int v = it == host().settings.end() ? 0 : it->second;
    // A missing setting counts as 0, and values out of range take the nearest height: -1 gives 31,
    // 5 gives 22.
    return ROW_HEIGHTS[clamp(v, 0, 2)];
}

// Gives the point, in the window's client coordinates, where a click toggles the switch of the
// row, counted from 1 at the top of the view and not by layer number. With 31-pixel rows, row 2 is
// 31 + 31 - 15 = 47 below TIMELINE_LAYER_TOP. Ask again after the row height changes.
POINT layer_switch_point(int row)
{
    int h = timeline_row_height();
    POINT p = {0, TIMELINE_LAYER_TOP + (row - 1) * h + h - h / 2};
    return p;
}

}  // namespace testhost
