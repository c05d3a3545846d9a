// Scene switcher: a column of scene buttons that switch the timeline's scene
// through its scene popup list; the wheel steps to the neighbouring scene.
#include "../timeline_support/tool_window.h"

// These four tables run in parallel: index n is the same slider in each. Index 0 is the number of
// rows shown and index 1 is "Root", so scene "05" sits at index 6.
static const char* const slider_names[32] = {
    "表示数", "Root",
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "21", "22", "23", "24", "25", "26", "27", "28", "29", "30",
};
// A scene slider's value is the entry its button picks in the popup list, so by default "Root"
// picks entry 0 and "05" picks entry 5.
static const int32_t slider_defaults[32] = {
    9, 0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
};
// The scene rows start at 1, which leaves entry 0 to "Root"; with 0 as both its minimum and
// maximum, "Root" cannot be moved off it.
static int32_t slider_minimums[32] = {
    0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};
// The first maximum has to equal SCENE_ROWS: a larger one would make the count of hidden rows in
// apply_window_size negative.
static const int32_t slider_maximums[32] = {
    30, 0,
    49, 49, 49, 49, 49, 49, 49, 49, 49, 49,
    49, 49, 49, 49, 49, 49, 49, 49, 49, 49,
    49, 49, 49, 49, 49, 49, 49, 49, 49, 49,
};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "シーン切替",
    .slider_count = 32,
    .slider_names = slider_names,
    .slider_defaults = slider_defaults,
    .slider_minimums = slider_minimums,
    .slider_maximums = slider_maximums,
    .on_init = tool_on_init,
    .on_exit = tool_on_exit,
    .on_window_message = tool_on_window_message,
    .info_text = "シーン切替 ver 0.1.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

// Counts the rows "01" to "30"; "Root" is not among them.
static const int SCENE_ROWS = 30;
static const int SCENE_ROW_HEIGHT = 24;
static const int SCENE_HEIGHT_TRIM = 6;   // shorter than measured even with all rows
static const int SHORTCUT_COUNT = 10;     // "Root" and "01" to "09"
static const int SHORTCUT_MODIFIERS = SHORTCUT_MOD_4;

// --- State ----------------------------------------------------------------

static struct {
    WindowSize full_size;
    // One request serves both the buttons and the wheel. start_popup_pick gets its address and the
    // pick can outlast that call, so it must not be a local variable; callback and argument are
    // set before each start.
    PickRequest pick_request;
    HWND host_window;
    int compact;
    FilterTable* timeline_filter;
} tool_state;

static void register_shortcuts(FilterTable* table, int first_key, int id_base);
static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM lparam);
static int handle_update(FilterTable* table, EditHandle edit, WPARAM which);
static void apply_window_size(FilterTable* table);
static void handle_wheel(FilterTable* table, EditHandle edit, WPARAM wparam);
static void forget_pick(FilterTable* table);

// The shared tool window code works on tool_state through these pointers and calls back into the
// handlers below, so both sides see the same size, compact flag and timeline filter.
const ToolTraits tool_traits = {
    .full_size = &tool_state.full_size,
    .host_window = &tool_state.host_window,
    .compact = &tool_state.compact,
    .timeline_filter = &tool_state.timeline_filter,
    .number_labels = true,
    .compact_at_start = true,
    .first_key = '0',
    .label_prefix = "Scene ",
    .register_shortcuts = register_shortcuts,
    .handle_command = handle_command,
    .handle_update = handle_update,
    .apply_window_size = apply_window_size,
    .handle_wheel = handle_wheel,
    .on_exit_extra = forget_pick,
};

// --- Handlers ---------------------------------------------------------------

static void register_shortcuts(FilterTable* table, int first_key, int id_base)
{
    // Starts at slider 1, so the ten keys cover indexes 1 to 10, "Root" to "09"; the row count at
    // index 0 gets none.
    register_slider_shortcuts(table, 1, SHORTCUT_COUNT, first_key, id_base, SHORTCUT_MODIFIERS);
}

// Posts its messages instead of sending them, so it returns before the list has handled them. They
// arrive in the order posted, and the selection has to be in place before Enter comes.
static int select_list_entry(HWND list_box, int index)
{
    ShowWindow(list_box, SW_HIDE);
    // LB_SETCURSEL moves the selection without notifying the list's owner; the Enter below is what
    // makes the popup act on it.
    PostMessageA(list_box, LB_SETCURSEL, index, 0);
    PostMessageA(list_box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(list_box, WM_KEYUP, VK_RETURN, 0);
    return 1;
}

// No Enter: the popup acts on the moved selection by itself.
static int press_list_key(HWND list_box, int key)
{
    ShowWindow(list_box, SW_HIDE);
    PostMessageA(list_box, WM_KEYDOWN, key, 0);
    PostMessageA(list_box, WM_KEYUP, key, 0);
    return 1;
}

// Only starts the pick: the list entry is chosen later, when select_list_entry is called with the
// popup's list.
static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM)
{
    if (!command_allowed(table, edit, code)) return 0;
    int n = button_index(id, 32);
    if (n <= 0) return 0;   // "表示数" is no scene button
    tool_state.pick_request.callback = select_list_entry;
    // The slider's value counts, not the button's position: with the "05" slider set to 12, its
    // button picks entry 12.
    tool_state.pick_request.argument = table->slider_values[n];
    start_popup_pick(table, tool_state.timeline_filter, &tool_state.pick_request);
    return 0;
}

static void handle_wheel(FilterTable* table, EditHandle edit, WPARAM wparam)
{
    if (!tool_state.timeline_filter || !table->host_functions->has_project(edit)) return;
    // One step per message, whatever the distance.
    short distance = (short)HIWORD(wparam);
    tool_state.pick_request.callback = press_list_key;
    // The cast to short above gives the distance its sign: 0xFF88 reads as -120, so the wheel
    // turned towards the user steps down the list.
    tool_state.pick_request.argument = distance > 0 ? VK_UP : VK_DOWN;
    start_popup_pick(table, tool_state.timeline_filter, &tool_state.pick_request);
}

// A value of 0 refreshes everything, SLIDER_CHANGED_BASE alone means that the row count moved, and
// other values name the one setting whose label may need renewing.
static int handle_update(FilterTable* table, EditHandle, WPARAM which)
{
    if (which == 0) {
        update_button_labels(table, 2, 32);
        apply_window_size(table);
    } else if (which == SLIDER_CHANGED_BASE) {
        // The row count changes the height only; no button label depends on it.
        apply_window_size(table);
    } else {
        update_changed_label(table, which, 2, 32);   // not "Root"
    }
    return 0;
}

// A pick left running would tick into this library after the host freed it.
static void forget_pick(FilterTable* table)
{
    stop_popup_pick(table, &tool_state.pick_request);
}

// Shows the first c scene rows: each row not shown takes its height off.
static void apply_window_size(FilterTable* table)
{
    const WindowSize& full = tool_state.full_size;
    int shown = table->slider_values[0];
    int width = tool_state.compact ? COMPACT_WIDTH : full.width;
    // With 9 rows shown, 21 are hidden, so 21 * 24 + 6 = 510 comes off the full height; with all
    // 30 shown only the trim of 6 does. Compact mode changes the width and leaves this sum alone.
    int height = full.height - (SCENE_ROWS - shown) * SCENE_ROW_HEIGHT - SCENE_HEIGHT_TRIM;
    set_window_size(table->window, width, height);
}
