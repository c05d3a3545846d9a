// Layer jump: ten buttons, each scrolling the timeline so that its layer
// becomes the top visible layer, as a drag of the timeline's own bar would.
#include "../timeline_support/tool_window.h"

// A button press becomes a scroll bar position taken from that button's slider, then goes to the
// timeline window as the messages of a thumb drag. The descriptor points the host at the shared
// tool_ callbacks, while tool_traits hands this code's handlers, and pointers into tool_state, to
// the shared tool code. A full update has to find the scroll bar before a press has any effect.
static const char* const slider_names[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
static const int32_t slider_defaults[10] = {1, 10, 20, 30, 40, 50, 60, 70, 80, 90};
// Not const, because FilterTable holds the minimums through a pointer to writable values. A
// minimum of 1 keeps the position worked out in handle_command at 0 or above.
static int32_t slider_minimums[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static const int32_t slider_maximums[10] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "レイヤージャンプ",
    .slider_count = 10,
    .slider_names = slider_names,
    .slider_defaults = slider_defaults,
    .slider_minimums = slider_minimums,
    .slider_maximums = slider_maximums,
    .on_init = tool_on_init,
    .on_exit = tool_on_exit,
    .on_window_message = tool_on_window_message,
    .info_text = "レイヤージャンプ ver 0.1.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static const int BUTTON_COUNT = 10;
static const int SHORTCUT_MODIFIERS = SHORTCUT_MOD_1;

// --- State ----------------------------------------------------------------

static struct {
    WindowSize full_size;
    HWND layer_scroll_bar;   // looked up on the first full settings notice
    HWND host_window;
    HWND timeline_window;
    int compact;
} tool_state;

static void register_shortcuts(FilterTable* table, int first_key, int id_base);
static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM lparam);
static int handle_update(FilterTable* table, EditHandle edit, WPARAM which);
static void clear_handles(FilterTable* table);

const ToolTraits tool_traits = {
    .full_size = &tool_state.full_size,
    .host_window = &tool_state.host_window,
    .compact = &tool_state.compact,
    .timeline_window = &tool_state.timeline_window,
    .number_labels = true,
    .compact_at_start = true,
    .first_key = '0',
    .label_prefix = "Layer ",
    .register_shortcuts = register_shortcuts,
    .handle_command = handle_command,
    .handle_update = handle_update,
    .on_exit_extra = clear_handles,
};

// --- Handlers ---------------------------------------------------------------

static void register_shortcuts(FilterTable* table, int first_key, int id_base)
{
    register_slider_shortcuts(table, 0, BUTTON_COUNT, first_key, id_base, SHORTCUT_MODIFIERS);
}

static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM)
{
    if (!command_allowed(table, edit, code)) return 0;
    int n = button_index(id, BUTTON_COUNT);
    if (n < 0) return 0;
    // Null until a full update finds the bar, and again after clear_handles; the press is then
    // dropped.
    if (!tool_state.layer_scroll_bar) return 0;
    // With the defaults, n = 2 holds 20, so position is 19 and thumb becomes 19 << 16 = 0x130000.
    int position = table->slider_values[n] - 1;   // 0 shows layer 1
    HWND bar = tool_state.layer_scroll_bar;
    // This moves only the thumb. SetScrollPos does not notify the parent window, so the messages
    // below do the scrolling.
    SetScrollPos(bar, SB_CTL, position, TRUE);
    // Sent, not posted: the timeline has scrolled when the press returns.
    WPARAM thumb = (WPARAM)(WORD)position << 16;
    // WM_VSCROLL carries the request in the low word and the position in the high word; lparam
    // names the bar, as for a scroll bar control. The order is that of a real drag: track,
    // release, end.
    SendMessageA(tool_state.timeline_window, WM_VSCROLL, thumb | SB_THUMBTRACK, (LPARAM)bar);
    SendMessageA(tool_state.timeline_window, WM_VSCROLL, thumb | SB_THUMBPOSITION, (LPARAM)bar);
    SendMessageA(tool_state.timeline_window, WM_VSCROLL, SB_ENDSCROLL, (LPARAM)bar);
    return 0;
}

static int handle_update(FilterTable* table, EditHandle, WPARAM which)
{
    if (which == 0) {
        update_button_labels(table, 0, BUTTON_COUNT);
        // The timeline's second scroll bar is its vertical layer bar.
        HWND first = FindWindowExA(tool_state.timeline_window, nullptr, "ScrollBar", nullptr);
        // The search resumes after first in the child order. A null first would restart it at the
        // first child, hence the test.
        tool_state.layer_scroll_bar =
            first ? FindWindowExA(tool_state.timeline_window, first, "ScrollBar", nullptr) : nullptr;
    } else {
        update_changed_label(table, which, 0, BUTTON_COUNT);
    }
    return 0;
}

// Clearing the bar also makes handle_command ignore presses until another full update.
static void clear_handles(FilterTable*)
{
    tool_state.host_window = nullptr;
    tool_state.timeline_window = nullptr;
    tool_state.layer_scroll_bar = nullptr;
}
