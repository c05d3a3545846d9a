// The host's windows: the main window that owns every settings window, and
// the settings window built from a plug-in's record, whose messages go to
// the plug-in inside the fault guard.
#include "host_parts.h"

#include "fault_guard.h"

#include <commctrl.h>
#include <stdio.h>

#include <algorithm>
#include <map>

namespace testhost {

namespace {

using namespace parts;

const char MAIN_CLASS[] = "TestHostMain";
const char SETTINGS_CLASS[] = "TestHostSettings";

const int SLIDER_ROW_HEIGHT = 24;
const int CHECKBOX_ROW_HEIGHT = 20;
const int SETTINGS_WIDTH = 320;
const int LABEL_WIDTH = 64;
const int VALUE_BOX_WIDTH = 40;

// Accepts a selection that is reversed or reaches past the ends. With 10 frames, 7 to 4 deletes
// frames 4 to 7; 6 are left, and the selection becomes frame 4 alone.
void delete_selection()
{
    Project& p = host().project;
    if (!p.open || p.frames.empty()) return;
    int start = std::max(0, std::min(p.selection_start, p.selection_end));
    int end = std::min((int)p.frames.size() - 1, std::max(p.selection_start, p.selection_end));
    // True for a selection wholly outside the project: 12 to 15 of 10 frames gives start 12 and
    // end 9.
    if (start > end) return;
    p.frames.erase(p.frames.begin() + start, p.frames.begin() + end + 1);
    if (p.frames.empty()) append_new_frame(p);   // the host keeps at least one frame
    int last = (int)p.frames.size() - 1;
    p.selection_start = p.selection_end = std::min(start, last);
    p.current = std::min(p.current, last);
}

// Keeps the keys that reach the main window, so a test can see what a plug-in passed on, and
// carries out the delete command. The keys go no further than the list.
LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
        MSG m = {};
        m.hwnd = window;
        m.message = message;
        m.wParam = wparam;
        m.lParam = lparam;
        host().forwarded_keys.push_back(m);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == DELETE_SELECTION_COMMAND) {
            // Counted before the deletion, so a command that finds nothing to delete counts too.
            ++host().delete_commands;
            delete_selection();
            return 0;
        }
        break;
    case WM_CLOSE:
        return 0;  // the test decides when the host ends
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Hands one message to the plug-in, inside the fault guard.
LRESULT deliver(Plugin* p, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Noted before the handler is looked for, so the list also holds messages that a plug-in
    // without a handler never sees.
    p->messages.push_back(message);
    if (!p->table->on_window_message) return 0;
    // Stays 0 if the callback never comes to its return, and that is then the recorded answer.
    LRESULT r = 0;
    PluginCall call = {"on_window_message", p->table->title, true, message, wparam, lparam};
    parts::run_guarded(p, call, [&] {
        r = p->table->on_window_message(window, message, wparam, lparam, edit_handle(), p->table);
    });
    p->last_result = r;
    // Any answer but 0 counts as a request to redraw.
    if (r) ++p->redraw_requests;
    return r;
}

}  // namespace

void parts::show_value(Plugin* p, size_t n)
{
    char text[16];
    snprintf(text, sizeof text, "%d", (int)p->slider_values[n]);
    SetWindowTextA(p->slider_value_boxes[n], text);
}

// Neither TBM_SETPOS nor BM_SETCHECK notifies the parent, so the plug-in is not told; a caller
// that wants it to know has to send the change itself. Push buttons, with default -1, have no tick
// to show and are passed over.
void parts::show_values(Plugin* p)
{
    for (size_t n = 0; n < p->slider_controls.size(); ++n) {
        SendMessageA(p->slider_controls[n], TBM_SETPOS, TRUE, p->slider_values[n]);
        show_value(p, n);
    }
    for (size_t n = 0; n < p->checkbox_controls.size(); ++n)
        if (p->table->checkbox_defaults[n] != -1)
            SendMessageA(p->checkbox_controls[n], BM_SETCHECK,
                         p->checkbox_values[n] ? BST_CHECKED : BST_UNCHECKED, 0);
}

namespace {

// Which real checkbox (not a push button) a control id belongs to, or -1.
int real_checkbox(Plugin* p, int id)
{
    // build_settings_window numbers the checkboxes from CHECKBOX_ID_BASE in table order, so the
    // difference is the index. Other controls fall outside the range or, as push buttons, give -1.
    int n = id - CHECKBOX_ID_BASE;
    if (n < 0 || n >= (int)p->checkbox_controls.size()) return -1;
    return p->table->checkbox_defaults[n] == -1 ? -1 : n;
}

// The plug-in of each settings window. Kept here, not in the window's
// GWLP_USERDATA: a plug-in that writes its own data there must not take
// the host down with it (filter-check judges that write).
std::map<HWND, Plugin*> plugin_of_window;

// Finds the plug-in, hands it the message, then does the host's part: storing changed values,
// announcing them and the default handling. The plug-in's answer does not become the window's
// result; it is read from last_result.
LRESULT CALLBACK settings_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        // From here on the plug-in gets its window's messages, creation included.
        Plugin* made = (Plugin*)((CREATESTRUCTA*)lparam)->lpCreateParams;
        // lpCreateParams is the Plugin passed to CreateWindowExA. Both window fields are filled
        // here because the plug-in already gets messages before that call returns.
        plugin_of_window[window] = made;
        made->window = window;
        made->table->window = window;
    }
    auto known = plugin_of_window.find(window);
    Plugin* p = known == plugin_of_window.end() ? nullptr : known->second;
    // The last message a window gets. p was read before the entry goes, so the plug-in still
    // receives it, and a later window with the same handle finds no old entry.
    if (message == WM_NCDESTROY && known != plugin_of_window.end()) plugin_of_window.erase(known);
    // Answered before the plug-in is looked at: Windows can send this ahead of WM_NCCREATE, when
    // the window is not in the map yet.
    if (message == WM_GETMINMAXINFO) {
        // Let a plug-in make its window as small as it likes.
        MINMAXINFO* info = (MINMAXINFO*)lparam;
        info->ptMinTrackSize.x = 1;
        info->ptMinTrackSize.y = 1;
        info->ptMaxTrackSize.x = 4096;
        info->ptMaxTrackSize.y = 4096;
        return 0;
    }
    // Without a loaded module there is no code to call, so the window lives on with default
    // handling only.
    if (!p || !p->module) return DefWindowProcA(window, message, wparam, lparam);
    // A ticked or cleared checkbox: its state is in checkbox_values before
    // (or, the other answer, after) the plug-in hears of the click.
    int box = message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED ? real_checkbox(p, LOWORD(wparam)) : -1;
    // Read once before delivery, so the tick is stored exactly once even if the switch changes
    // during the callback.
    bool update_first = host().checkbox_values_before_command;
    // An automatic checkbox toggles before it sends BN_CLICKED, so BM_GETCHECK already gives the
    // new state.
    if (box >= 0 && update_first)
        p->checkbox_values[box] = SendMessageA(p->checkbox_controls[box], BM_GETCHECK, 0, 0) == BST_CHECKED;
    LRESULT r = deliver(p, window, message, wparam, lparam);
    if (box >= 0) {
        if (!update_first)
            p->checkbox_values[box] = SendMessageA(p->checkbox_controls[box], BM_GETCHECK, 0, 0) == BST_CHECKED;
        // A second, separate message after the click. By now the value is stored in either order,
        // so the plug-in can rely on it here.
        SendMessageA(window, MSG_SETTING_CHANGED, CHECKBOX_CHANGED_BASE + box, 0);
    }
    // A trackbar reports through its parent's WM_HSCROLL with its own handle in lparam; a window's
    // standard scroll bar sends 0 there.
    if (message == WM_HSCROLL && lparam) {
        for (size_t n = 0; n < p->slider_controls.size(); ++n)
            if ((HWND)lparam == p->slider_controls[n]) {
                int v = (int)SendMessageA(p->slider_controls[n], TBM_GETPOS, 0, 0);
                // WM_HSCROLL also comes when the position has not moved, such as at the end of a
                // drag; only a new value is announced.
                if (v != p->slider_values[n]) {
                    // The value and its box are up to date before the plug-in hears of the change.
                    p->slider_values[n] = v;
                    show_value(p, n);
                    SendMessageA(window, MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE + n, 0);
                }
            }
        return 0;
    }
    (void)r;
    // The plug-in has already had the message; default handling would destroy the window.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

// Registers both classes once per process; later calls return at once.
bool register_classes()
{
    static bool done = false;
    if (done) return true;
    // The bar classes include the trackbar, which has to be registered before the sliders can be
    // created.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = MAIN_CLASS;
    if (!RegisterClassA(&wc)) return false;
    // The same structure serves again, so the instance and cursor carry over from the main
    // window's class.
    wc.lpfnWndProc = settings_window_proc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    // Without this style the window would get a second plain button press instead of a
    // double-click message.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = SETTINGS_CLASS;
    if (!RegisterClassA(&wc)) return false;
    done = true;
    return true;
}

// Made when the first settings window needs it, then reused. It owns the settings windows, so
// destroying it destroys them too.
HWND ensure_main_window()
{
    Host& h = host();
    if (h.main_window) return h.main_window;
    if (!register_classes()) return nullptr;
    h.main_window = CreateWindowExA(0, MAIN_CLASS, "test host",
                                    WS_POPUP | WS_BORDER | WS_SYSMENU | WS_VISIBLE,
                                    0, 0, 200, 60, nullptr, nullptr, GetModuleHandleA(nullptr),
                                    nullptr);
    return h.main_window;
}

// For a child window the menu argument carries the control id, hence the cast.
HWND create_child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y,
                  int w, int h, int id)
{
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
}

// The host's layout: a row per slider (name label, the slider, its value
// box), a row per checkbox or push button, and the host's own control 12000
// at the bottom.

}  // namespace

// Creates the frame first, then the controls from top to bottom, and shows the window last.
// p->window is set during creation by settings_window_proc, so the children can use it as their
// parent. False means that the main or the settings window could not be made.
bool parts::build_settings_window(Plugin* p, const LoadOptions& options)
{
    FilterTable* t = p->table;
    HWND owner = ensure_main_window();
    if (!owner) return false;
    int sliders = std::max(0, t->slider_count);
    int checkboxes = std::max(0, t->checkbox_count);
    // For 32 sliders and no checkboxes this is 8 + 32 * 24 + 0 + 28 = 804.
    int client_h = 8 + sliders * SLIDER_ROW_HEIGHT + checkboxes * CHECKBOX_ROW_HEIGHT + 28;
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | (options.caption ? (WS_CAPTION | WS_SYSMENU) : WS_BORDER);
    if ((t->flags & FILTER_FLAG_RESIZABLE) && options.sizing_frame) style |= WS_THICKFRAME;
    RECT r = {0, 0, SETTINGS_WIDTH, client_h};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    // A size given in the table is taken as the outer size, frame included; otherwise the client
    // size, widened by the frame, is used.
    int w = t->window_width > 0 ? t->window_width : r.right - r.left;
    int h = t->window_height > 0 ? t->window_height : r.bottom - r.top;
    static int cascade = 0;
    // Each window is placed 40 right and 20 down from the one before; the ninth is back at the
    // first place, 220, 0.
    int x = 220 + (cascade % 8) * 40, y = (cascade % 8) * 20;
    ++cascade;
    p->placed = POINT{x, y};
    if (!CreateWindowExA(WS_EX_NOACTIVATE, SETTINGS_CLASS, t->title ? t->title : "", style, x, y,
                         w, h, owner, nullptr, GetModuleHandleA(nullptr), p))
        return false;
    int row = 4;
    const int slider_w = SETTINGS_WIDTH - LABEL_WIDTH - VALUE_BOX_WIDTH - 20;
    // The three slider vectors are filled together, so index n means the same slider in each;
    // WM_HSCROLL handling and show_value depend on that.
    for (int n = 0; n < sliders; ++n, row += SLIDER_ROW_HEIGHT) {
        const char* name = t->slider_names ? t->slider_names[n] : "";
        p->slider_labels.push_back(create_child(p->window, "Static", name, 0, 4, row + 2,
                                                LABEL_WIDTH, 18, -1));
        HWND s = create_child(p->window, TRACKBAR_CLASSA, "", TBS_HORZ | TBS_NOTICKS,
                              LABEL_WIDTH + 8, row, slider_w, 22, -1);
        SendMessageA(s, TBM_SETRANGEMIN, FALSE, t->slider_minimums[n]);
        SendMessageA(s, TBM_SETRANGEMAX, FALSE, t->slider_maximums[n]);
        // Comes after the range, because a trackbar limits the position to its range: under the
        // default 0 to 100, a value of 300 would end up at 100.
        SendMessageA(s, TBM_SETPOS, TRUE, p->slider_values[n]);
        p->slider_controls.push_back(s);
        p->slider_value_boxes.push_back(create_child(p->window, "Edit", "", WS_BORDER | ES_NUMBER,
                                                     LABEL_WIDTH + 12 + slider_w, row + 1,
                                                     VALUE_BOX_WIDTH, 20, -1));
        show_value(p, n);
    }
    for (int n = 0; n < checkboxes; ++n, row += CHECKBOX_ROW_HEIGHT) {
        const char* name = t->checkbox_names ? t->checkbox_names[n] : "";
        // A default of -1 marks a push button, which gets no tick and has no state to store.
        bool button = t->checkbox_defaults[n] == -1;
        HWND c = create_child(p->window, "Button", name, button ? BS_PUSHBUTTON : BS_AUTOCHECKBOX,
                              4, row + 1, SETTINGS_WIDTH - 26, 18, CHECKBOX_ID_BASE + n);
        if (!button) SendMessageA(c, BM_SETCHECK, p->checkbox_values[n] ? BST_CHECKED : 0, 0);
        p->checkbox_controls.push_back(c);
    }
    p->extra_control = create_child(p->window, "Button", "初期値", BS_PUSHBUTTON, 4, row + 4, 80,
                                    20, SETTINGS_EXTRA_CONTROL_ID);
    // Shown without being activated, so the window that has the focus keeps it.
    if (options.show) ShowWindow(p->window, SW_SHOWNOACTIVATE);
    return true;
}

}  // namespace testhost
