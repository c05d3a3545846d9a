// Timeline zoom presets: nine buttons, each clicking the timeline's zoom
// gauge at its stored level; the wheel over the window zooms the timeline.
#include "../timeline_support/tool_window.h"

static const char* const slider_names[9] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
// Level each button starts with, by index: the third button has n = 2 and so level 6. Values must
// stay within the 0 to 26 bounds below.
static const int32_t slider_defaults[9] = {0, 3, 6, 9, 13, 17, 20, 23, 26};
static int32_t slider_minimums[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
static const int32_t slider_maximums[9] = {26, 26, 26, 26, 26, 26, 26, 26, 26};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "タイムライン拡大率",
    .slider_count = 9,
    .slider_names = slider_names,
    .slider_defaults = slider_defaults,
    .slider_minimums = slider_minimums,
    .slider_maximums = slider_maximums,
    .on_init = tool_on_init,
    .on_exit = tool_on_exit,
    .on_window_message = tool_on_window_message,
    .info_text = "タイムライン拡大率 ver 0.2.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

// Must equal slider_count and the length of the four slider arrays, because a button's index is
// used directly as its slider's index.
static const int BUTTON_COUNT = 9;
static const int SHORTCUT_MODIFIERS = SHORTCUT_MOD_2;

// --- State ----------------------------------------------------------------

static struct {
    // Static, so all fields start as zero or null. The handlers below only read timeline_window;
    // it is filled in through the pointers in tool_traits.
    WindowSize full_size;
    HWND host_window;
    HWND timeline_window;
    int compact;
} tool_state;

static void register_shortcuts(FilterTable* table, int first_key, int id_base);
static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM lparam);
static int handle_update(FilterTable* table, EditHandle edit, WPARAM which);
static void handle_wheel(FilterTable* table, EditHandle edit, WPARAM wparam);

const ToolTraits tool_traits = {
    .full_size = &tool_state.full_size,
    .host_window = &tool_state.host_window,
    .compact = &tool_state.compact,
    .timeline_window = &tool_state.timeline_window,
    .number_labels = true,
    .compact_at_start = true,
    .first_key = '1',
    .label_prefix = "拡大率",
    .register_shortcuts = register_shortcuts,
    .handle_command = handle_command,
    .handle_update = handle_update,
    .handle_wheel = handle_wheel,
};

// --- Handlers ---------------------------------------------------------------

static void register_shortcuts(FilterTable* table, int first_key, int id_base)
{
    register_slider_shortcuts(table, 0, BUTTON_COUNT, first_key, id_base, SHORTCUT_MODIFIERS);
}

static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM)
{
    if (!command_allowed(table, edit, code)) return 0;
    // A negative index means the id is none of the nine buttons; it must be turned away before it
    // indexes slider_values.
    int n = button_index(id, BUTTON_COUNT);
    if (n < 0) return 0;
    // The level is read at the moment of the click, so a moved slider counts from the next click
    // on.
    return click_zoom_level(tool_state.timeline_window,
                            table->slider_values[n]);
}

// The timeline zooms on a Ctrl+wheel of its own.
static void handle_wheel(FilterTable* table, EditHandle edit, WPARAM wparam)
{
    // The window handle is null until it has been stored, and a message posted to a null window
    // would go to this thread's own queue.
    if (!tool_state.timeline_window || !table->host_functions->has_project(edit)) return;
    // The low word of wparam holds key flags and the high word the signed wheel distance, so
    // adding MK_CONTROL leaves the distance intact: 0x00780000 becomes 0x00780008. The position
    // sent is a fixed 8, 8, not the pointer's.
    PostMessageA(tool_state.timeline_window, WM_MOUSEWHEEL, wparam | MK_CONTROL, MAKELPARAM(8, 8));
}

static int handle_update(FilterTable* table, EditHandle, WPARAM which)
{
    // Zero refreshes all nine labels; any other value is passed on to pick out the changed one.
    if (which == 0) {
        update_button_labels(table, 0, BUTTON_COUNT);
    } else {
        update_changed_label(table, which, 0, BUTTON_COUNT);
    }
    return 0;
}
