// Layer visibility toggles: one button clicks the visibility switch of every
// covered layer whose checkbox is on; a right click on a control turns all
// thirty checkboxes on or off together.
#include "../timeline_support/tool_window.h"

static const char* const slider_names[1] = {"切替数"};
static const int32_t slider_defaults[1] = {15};
static int32_t slider_minimums[1] = {1};
static const int32_t slider_maximums[1] = {30};

static const char* const checkbox_names[31] = {
    "表示切替",
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "21", "22", "23", "24", "25", "26", "27", "28", "29", "30",
};
static const int32_t checkbox_defaults[31] = {
    -1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "レイヤー表示切替",
    .slider_count = 1,
    .slider_names = slider_names,
    .slider_defaults = slider_defaults,
    .slider_minimums = slider_minimums,
    .slider_maximums = slider_maximums,
    .checkbox_count = 31,
    .checkbox_names = checkbox_names,
    .checkbox_defaults = checkbox_defaults,
    .on_init = tool_on_init,
    .on_exit = tool_on_exit,
    .on_window_message = tool_on_window_message,
    .info_text = "レイヤー表示切替 ver 0.1.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static const int TOGGLE_BUTTON_ID = CHECKBOX_ID_BASE;          // host's button of checkbox 0
static const int EXTRA_CONTROL_ID = SETTINGS_EXTRA_CONTROL_ID;  // hidden in compact mode
static const int LAYER_ROWS = 30;
static const int LAYER_ROW_HEIGHT = 20;
static const int LAYER_HEIGHT_TRIM = 4;    // shorter than measured even at 30
static const int DRUZET_COMPACT_WIDTH = 80;
static const int COMPACT_BUTTON_WIDTH = 56;
static const int FULL_BUTTON_WIDTH = 294;
static const int BUTTON_HEIGHT = 18;
static const int LAYER_AREA_TOP = 42;      // timeline client y of layer 1's row
static const int SHORTCUT_MODIFIERS = SHORTCUT_MOD_2;

// --- State ----------------------------------------------------------------

static struct {
    WindowSize full_size;
    HWND host_window;
    int compact;
    FilterTable* timeline_filter;   // its "small_layer" gives the row height
} tool_state;

static void register_shortcuts(FilterTable* table, int first_key, int id_base);
static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM lparam);
static int handle_update(FilterTable* table, EditHandle edit, WPARAM which);
static void apply_window_size(FilterTable* table);
static void set_all_layers(FilterTable* table, WPARAM clicked);
static void save_count_and_clear(FilterTable* table);

const ToolTraits tool_traits = {
    .full_size = &tool_state.full_size,
    .host_window = &tool_state.host_window,
    .compact = &tool_state.compact,
    .timeline_filter = &tool_state.timeline_filter,
    .first_key = VK_OEM_7,   // the "^" key of a Japanese keyboard
    .label_prefix = "",
    .register_shortcuts = register_shortcuts,
    .handle_command = handle_command,
    .handle_update = handle_update,
    .apply_window_size = apply_window_size,
    .handle_context_menu = set_all_layers,
    .on_exit_extra = save_count_and_clear,
};

// --- Handlers ---------------------------------------------------------------

static void register_shortcuts(FilterTable* table, int first_key, int id_base)
{
    table->host_functions->add_shortcut_command(table, table->checkbox_names[0], table->window,
                                                id_base, first_key, SHORTCUT_MODIFIERS);
}

// Clicks the switch of each covered, ticked layer, half a row below the
// row's top; the points assume layer 1 is the top row shown.
static void toggle_layers(FilterTable* table, FilterTable* timeline)
{
    int h = timeline_layer_height(timeline);
    int y = LAYER_AREA_TOP + (h - h / 2);
    for (int i = 1; i <= table->slider_values[0] && i < table->checkbox_count; ++i, y += h) {
        if (!table->checkbox_values[i]) continue;
        LPARAM point = MAKELPARAM(0, y);
        PostMessageA(timeline->window, WM_LBUTTONDOWN, MK_LBUTTON, point);
        PostMessageA(timeline->window, WM_LBUTTONUP, MK_LBUTTON, point);
    }
}

static int handle_command(FilterTable* table, EditHandle edit, int id, int code, LPARAM)
{
    if (!command_allowed(table, edit, code)) return 0;
    if ((WORD)id != TOGGLE_BUTTON_ID) return 0;
    toggle_layers(table, tool_state.timeline_filter);
    return 0;
}

static int handle_update(FilterTable* table, EditHandle, WPARAM which)
{
    if (which == 0 || which == SLIDER_CHANGED_BASE) apply_window_size(table);
    return 0;
}

// Shows the covered checkbox rows only; compact mode narrows the window and
// the button and hides the host's control 12000.
static void apply_window_size(FilterTable* table)
{
    const WindowSize& full = tool_state.full_size;
    int count = table->slider_values[0];
    int height = full.height - (LAYER_ROWS - count) * LAYER_ROW_HEIGHT - LAYER_HEIGHT_TRIM;
    int width = tool_state.compact ? DRUZET_COMPACT_WIDTH : full.width;
    int button_width = tool_state.compact ? COMPACT_BUTTON_WIDTH : FULL_BUTTON_WIDTH;
    HWND extra = GetDlgItem(table->window, EXTRA_CONTROL_ID);
    if (extra) ShowWindow(extra, tool_state.compact ? SW_HIDE : SW_SHOWNA);
    HWND button = GetDlgItem(table->window, TOGGLE_BUTTON_ID);
    if (button)
        SetWindowPos(button, nullptr, 0, 0, button_width, BUTTON_HEIGHT,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    set_window_size(table->window, width, height);
}

// A right click on a control: "01" decides whether all go on or all go off.
static void set_all_layers(FilterTable* table, WPARAM clicked)
{
    if ((HWND)clicked == table->window) return;
    int value = table->checkbox_values[1] == 0 ? 1 : 0;
    for (int i = 1; i < table->checkbox_count; ++i) table->checkbox_values[i] = value;
    table->host_functions->redraw_filter_window(table);
}

static void save_count_and_clear(FilterTable* table)
{
    table->host_functions->save_setting(table, "count", table->slider_values[0]);
    tool_state.host_window = nullptr;
    tool_state.timeline_filter = nullptr;
}
