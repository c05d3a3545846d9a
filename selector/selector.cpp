// Selection range editor: three stored frame ranges recalled as the host's
// selection, one-frame moves of the selection or its ends, frame marks, and
// a cut of the project down to the selection.
#include "../host/filter.h"

#include <shlwapi.h>

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const int SLIDER_COUNT = 6;
static const int COMMAND_COUNT = 12;

static const char* const slider_names[SLIDER_COUNT] = {
    "始点1", "終点1", "始点2", "終点2", "始点3", "終点3",
};
static const int32_t slider_defaults[SLIDER_COUNT] = {1, 1, 1, 1, 1, 1};
static int32_t slider_minimums[SLIDER_COUNT] = {1, 1, 1, 1, 1, 1};
static const int32_t slider_maximums[SLIDER_COUNT] = {99999, 99999, 99999, 99999, 99999, 99999};

static const char* const checkbox_names[COMMAND_COUNT] = {
    "選択範囲1",
    "選択範囲2",
    "選択範囲3",
    "選択範囲を後ろにずらす",
    "選択範囲を前にずらす",
    "選択開始位置を後ろにずらす",
    "選択開始位置を前にずらす",
    "選択終了位置を後ろにずらす",
    "選択終了位置を前にずらす",
    "始点と終点をマーク",
    "選択範囲のフレームをすべてマーク",
    "切り抜き",
};
static const int32_t checkbox_defaults[COMMAND_COUNT] = {-1, -1, -1, -1, -1, -1,
                                                         -1, -1, -1, -1, -1, -1};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "選択範囲編集",
    .slider_count = SLIDER_COUNT,
    .slider_names = slider_names,
    .slider_defaults = slider_defaults,
    .slider_minimums = slider_minimums,
    .slider_maximums = slider_maximums,
    .checkbox_count = COMMAND_COUNT,
    .checkbox_names = checkbox_names,
    .checkbox_defaults = checkbox_defaults,
    .on_window_message = on_window_message,
    .info_text = "選択範囲編集 ver 0.1 by qiv",
};

static const int LABEL_ID_BASE = 4096;

// Bits of shift_selection's argument.
static const int SHIFT_BACK = 1;
static const int SHIFT_START = 2;
static const int SHIFT_END = 4;

// The command table: key and modifiers of each push button's shortcut, and
// for the six shifts the argument of shift_selection.
struct SelectionCommand {
    int key;
    int modifiers;
    int shift;
};
static const SelectionCommand commands[COMMAND_COUNT] = {
    {0x31, 1, 0},
    {0x32, 1, 0},
    {0x33, 1, 0},
    {VK_OEM_6, 2, SHIFT_START | SHIFT_END},
    {VK_OEM_4, 2, SHIFT_START | SHIFT_END | SHIFT_BACK},
    {VK_OEM_4, 4, SHIFT_START},
    {VK_OEM_4, 5, SHIFT_START | SHIFT_BACK},
    {VK_OEM_6, 4, SHIFT_END},
    {VK_OEM_6, 5, SHIFT_END | SHIFT_BACK},
    {VK_OEM_3, 2, 0},
    {VK_OEM_3, 3, 0},
    {VK_DELETE, 2, 0},
};

enum {
    COMMAND_RECALL_1 = CHECKBOX_ID_BASE,
    COMMAND_RECALL_3 = CHECKBOX_ID_BASE + 2,
    COMMAND_SHIFT_FIRST = CHECKBOX_ID_BASE + 3,
    COMMAND_SHIFT_LAST = CHECKBOX_ID_BASE + 8,
    COMMAND_MARK_ENDS = CHECKBOX_ID_BASE + 9,
    COMMAND_MARK_ALL = CHECKBOX_ID_BASE + 10,
    COMMAND_CUT = CHECKBOX_ID_BASE + 11,
};

// The number the host shows for its first frame.
static int frame_origin = 0;

static void number_slider_labels(HWND window);
static void register_selection_commands(FilterTable* table, HWND window);
static BOOL run_command(FilterTable* table, HWND window, EditHandle edit, int id, int code);
static void jump_to_label_frame(FilterTable* table, EditHandle edit, int n);
static void recall_range(FilterTable* table, EditHandle edit, int k);
static BOOL shift_selection(FilterTable* table, EditHandle edit, int argument);
static void mark_selection(FilterTable* table, EditHandle edit, bool every_frame);
static void toggle_frame_mark(FilterTable* table, EditHandle edit, int frame, int total);
static void cut_out_selection(FilterTable* table, HWND window, EditHandle edit);

PLUGIN_EXPORT FilterTable* GetFilterTable(void)
{
    char path[MAX_PATH];
    frame_origin = 0;
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A truncated path would name some other file.
    if (length != 0 && length < sizeof path && PathRenameExtensionA(path, ".ini"))
        frame_origin = (int)GetPrivateProfileIntA("system", "startframe", 1, path);
    // Set both ways: the record is static and this may run more than once.
    for (int n = 0; n < SLIDER_COUNT; ++n) slider_minimums[n] = frame_origin == 0 ? 0 : 1;
    return &filter_table;
}

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys belong to the host's main window, the owner of ours.
        PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
        return 0;
    case MSG_WINDOW_READY:
        number_slider_labels(window);
        register_selection_commands(table, window);
        return 0;
    case WM_COMMAND:
    case MSG_SHORTCUT_COMMAND:
        return run_command(table, window, edit, LOWORD(wparam), HIWORD(wparam));
    }
    return 0;
}

// Every Static child gets an id from LABEL_ID_BASE and reports clicks; the
// first six are the slider name labels, in slider order.
static void number_slider_labels(HWND window)
{
    int id = LABEL_ID_BASE;
    HWND child = nullptr;
    while ((child = FindWindowExA(window, child, "Static", nullptr)) != nullptr) {
        LONG style = GetWindowLongA(child, GWL_STYLE);
        SetWindowLongA(child, GWL_STYLE, style | SS_NOTIFY);
        SetWindowLongA(child, GWL_ID, id);
        ++id;
    }
}

static void register_selection_commands(FilterTable* table, HWND window)
{
    HostFunctions* host = table->host_functions;
    for (int i = 0; i < COMMAND_COUNT; ++i)
        host->add_shortcut_command(table, checkbox_names[i], window, CHECKBOX_ID_BASE + i,
                                   commands[i].key, commands[i].modifiers);
}

// A click on a button or label and its shortcut both land here. A push
// button acts on any notification code; a notifying label also reports
// being enabled (2) and disabled (3), which is no click: disabling a label
// must not move the current frame.
static BOOL run_command(FilterTable* table, HWND window, EditHandle edit, int id, int code)
{
    if (!table->host_functions->has_project(edit)) return 0;
    if (id >= LABEL_ID_BASE && id < LABEL_ID_BASE + SLIDER_COUNT) {
        if ((WORD)code == STN_ENABLE || (WORD)code == STN_DISABLE) return 0;
        jump_to_label_frame(table, edit, id - LABEL_ID_BASE);
        return 1;
    }
    if (id >= COMMAND_RECALL_1 && id <= COMMAND_RECALL_3) {
        recall_range(table, edit, id - CHECKBOX_ID_BASE + 1);
        return 1;
    }
    if (id >= COMMAND_SHIFT_FIRST && id <= COMMAND_SHIFT_LAST)
        return shift_selection(table, edit, commands[id - CHECKBOX_ID_BASE].shift);
    if (id == COMMAND_MARK_ENDS || id == COMMAND_MARK_ALL) {
        mark_selection(table, edit, id == COMMAND_MARK_ALL);
        return 1;
    }
    if (id == COMMAND_CUT) {
        cut_out_selection(table, window, edit);
        return 1;
    }
    return 0;
}

static bool frame_inside(int frame, int total) { return frame >= 0 && frame < total; }

// A slider value names the frame index value - frame_origin. The value goes
// to the host as stored: what a frame past the project means is the host's.
static void jump_to_label_frame(FilterTable* table, EditHandle edit, int n)
{
    table->host_functions->jump_to_frame(edit, table->slider_values[n] - frame_origin);
}

// As stored, in the user's order: a range reaching past the project ("1 to
// 99999" for "to the end") is the host's to select or refuse.
static void recall_range(FilterTable* table, EditHandle edit, int k)
{
    int start = table->slider_values[2 * (k - 1)] - frame_origin;
    int end = table->slider_values[2 * (k - 1) + 1] - frame_origin;
    table->host_functions->write_selection(edit, start, end);
}

// A moving start never passes the end nor frame 0; a moving end never
// passes the start nor the last frame.
static BOOL shift_selection(FilterTable* table, EditHandle edit, int argument)
{
    HostFunctions* host = table->host_functions;
    if (!host->has_project(edit)) return 0;
    int total = host->frame_total(edit);
    if (total < 1) return 0;
    int start = 0, end = 0;
    if (!host->read_selection(edit, &start, &end)) return 0;
    int step = (argument & SHIFT_BACK) ? -1 : 1;
    if (argument & SHIFT_START) start += step;
    if (argument & SHIFT_END) end += step;
    if (argument & SHIFT_START) {
        if (start > end) start = end;
        if (start < 0) start = 0;
    }
    if (argument & SHIFT_END) {
        if (end < start) end = start;
        if (end > total - 1) end = total - 1;
    }
    // A one-frame selection on the last frame, moved later, would otherwise
    // start past the project: the blocked end holds the start back too.
    if (start > end) start = end;
    return host->write_selection(edit, start, end) ? 1 : 0;
}

// Flips, never only sets: the ends of a one-frame selection flip twice.
static void mark_selection(FilterTable* table, EditHandle edit, bool every_frame)
{
    HostFunctions* host = table->host_functions;
    int total = host->frame_total(edit);
    int start = 0, end = 0;
    if (!host->read_selection(edit, &start, &end)) return;
    if (every_frame) {
        // Only the frames the project has: a selection reaching to the
        // largest frame number would otherwise never end the loop.
        int first = start < 0 ? 0 : start;
        int last = end < total - 1 ? end : total - 1;
        for (int f = first; f <= last; ++f) toggle_frame_mark(table, edit, f, total);
    } else {
        toggle_frame_mark(table, edit, start, total);
        toggle_frame_mark(table, edit, end, total);
    }
}

// Only a status that was read is written back.
static void toggle_frame_mark(FilterTable* table, EditHandle edit, int frame, int total)
{
    HostFunctions* host = table->host_functions;
    if (!frame_inside(frame, total)) return;
    FrameState status;
    if (!host->read_frame_state(edit, frame, &status)) return;
    status.frame_flags ^= FRAME_FLAG_MARK;
    host->write_frame_state(edit, frame, &status);
}

// Deletes the frames after the selection, then those before it, so the
// second deletion still sees the numbers read first. A deletion is sent
// only once the host took the range: otherwise its delete command would
// take the selection itself. A selection reaching past the project keeps
// the frames it has; one that names none of them, or is reversed, cuts
// nothing.
static void cut_out_selection(FilterTable* table, HWND window, EditHandle edit)
{
    HostFunctions* host = table->host_functions;
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner) return;
    int total = host->frame_total(edit);
    int start = 0, end = 0;
    if (!host->read_selection(edit, &start, &end)) return;
    if (start > end || start >= total || end < 0) return;
    if (end + 1 < total) {
        if (!host->write_selection(edit, end + 1, total - 1)) return;
        SendMessageA(owner, WM_COMMAND, DELETE_SELECTION_COMMAND, 0);
    }
    if (start >= 1) {
        if (!host->write_selection(edit, 0, start - 1)) return;
        SendMessageA(owner, WM_COMMAND, DELETE_SELECTION_COMMAND, 0);
    }
}
