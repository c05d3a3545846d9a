// Frame edit commands: insert a copy of the selected frames at the current
// frame, and carry the current picture to the next or previous frame or up
// to an edge of the selection.
#include "../host/filter.h"

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const int COMMAND_COUNT = 5;

static const char* const checkbox_names[COMMAND_COUNT] = {
    "選択範囲のフレームを挿入",
    "次のフレームに画像をコピーして移動",
    "前のフレームに画像をコピーして移動",
    "選択終了フレームまで画像をコピー",
    "選択開始フレームまで画像をコピー",
};
static const int32_t checkbox_defaults[COMMAND_COUNT] = {-1, -1, -1, -1, -1};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "編集＋",
    .checkbox_count = COMMAND_COUNT,
    .checkbox_names = checkbox_names,
    .checkbox_defaults = checkbox_defaults,
    .on_window_message = on_window_message,
    .info_text = "編集＋ ver 0.1 by qiv",
};

enum {
    COMMAND_INSERT = CHECKBOX_ID_BASE,
    COMMAND_STEP_FORWARD = CHECKBOX_ID_BASE + 1,
    COMMAND_STEP_BACKWARD = CHECKBOX_ID_BASE + 2,
    COMMAND_COPY_TO_END = CHECKBOX_ID_BASE + 3,
    COMMAND_COPY_TO_START = CHECKBOX_ID_BASE + 4,
};

// Default shortcut of each button, in button order.
struct EditShortcut {
    int key;
    int modifiers;
};
static const EditShortcut shortcuts[COMMAND_COUNT] = {
    {VK_INSERT, 2}, {VK_RIGHT, 6}, {VK_LEFT, 6}, {VK_NEXT, 6}, {VK_PRIOR, 6},
};

static void register_edit_commands(FilterTable* table);
static BOOL run_edit_command(FilterTable* table, EditHandle edit, int id);
static int insert_selection_frames(FilterTable* table, EditHandle edit);
static BOOL copy_picture_step(FilterTable* table, EditHandle edit, bool forwards);
static BOOL copy_picture_to_selection_edge(FilterTable* table, EditHandle edit, bool to_end);

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table)
{
    switch (message) {
    case MSG_WINDOW_READY:
        register_edit_commands(table);
        return 0;
    case WM_COMMAND:
    case MSG_SHORTCUT_COMMAND:
        return run_edit_command(table, edit, LOWORD(wparam));
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys belong to the host's main window, the owner of ours.
        PostMessageA(GetWindow(window, GW_OWNER), message, wparam, lparam);
        return 0;
    }
    return 0;
}

static void register_edit_commands(FilterTable* table)
{
    for (int n = 0; n < COMMAND_COUNT; ++n)
        table->host_functions->add_shortcut_command(table, checkbox_names[n], table->window,
                                                    CHECKBOX_ID_BASE + n, shortcuts[n].key,
                                                    shortcuts[n].modifiers);
}

// The notification code is not looked at: any press runs the command.
static BOOL run_edit_command(FilterTable* table, EditHandle edit, int id)
{
    switch (id) {
    case COMMAND_INSERT:
        return insert_selection_frames(table, edit) != -1 ? 1 : 0;
    case COMMAND_STEP_FORWARD:
        return copy_picture_step(table, edit, true);
    case COMMAND_STEP_BACKWARD:
        return copy_picture_step(table, edit, false);
    case COMMAND_COPY_TO_END:
        return copy_picture_to_selection_edge(table, edit, true);
    case COMMAND_COPY_TO_START:
        return copy_picture_to_selection_edge(table, edit, false);
    }
    return 0;
}

static bool frame_inside(int frame, int total) { return frame >= 0 && frame < total; }

// Inserts before the current frame a copy of the selected frames; returns
// the new frame count, or -1 when nothing was done. When the host grants
// fewer frames than the selection holds (the project reaches frame_limit),
// the gap takes the selection's first frames, as many as were granted.
// No undo point: the host records none for an insert of frames either.
static int insert_selection_frames(FilterTable* table, EditHandle edit)
{
    HostFunctions* host = table->host_functions;
    int cur = host->current_frame(edit);
    int total = host->frame_total(edit);
    if (!host->has_project(edit)) return -1;
    HostInfo info;
    if (!host->read_host_info(edit, &info)) return -1;
    if (total >= info.frame_limit) return -1;  // the project is full
    int start = 0, end = 0;
    if (!host->read_selection(edit, &start, &end)) return -1;
    // An empty or reversed range would ask the host to shrink the project.
    if (!frame_inside(cur, total) || !frame_inside(start, total) || !frame_inside(end, total) ||
        start > end)
        return -1;
    int n = end - start + 1;
    int wanted = total + n >= info.frame_limit ? info.frame_limit : total + n;
    int new_total = host->set_frame_total(edit, wanted);
    int d = new_total - total;  // frames actually added
    if (d <= 0) return -1;
    if (d > n) d = n;           // never more than was asked for
    // The frames from cur on move up by d; a range after cur moves with them
    // so that it keeps covering the same pictures.
    if (cur < start) {
        start += d;
        end += d;
    }
    host->write_selection(edit, start, end);
    // Open the gap from the top down, each frame copied before its old place
    // is overwritten.
    for (int f = total - 1; f >= cur; --f) host->duplicate_frame(edit, f + d, f);
    if (d == n) {
        // Fill the gap from the top down with the range's frames, last
        // first: a frame the gap overlaps is read before it is overwritten.
        for (int g = cur + d - 1; g >= cur; --g) host->duplicate_frame(edit, g, end--);
        return new_total;
    }
    // A shortened insert takes the selection's first d frames. Read each
    // from where it stands now: frames from cur on sit d higher, above the
    // gap, so no source is overwritten before it is read.
    int first = cur < start ? start - d : start;  // back in the old numbering
    for (int g = cur + d - 1; g >= cur; --g) {
        int source = first + (g - cur);
        host->duplicate_frame(edit, g, source >= cur ? source + d : source);
    }
    return new_total;
}

// Copies the current picture onto the next or previous frame and moves
// there; repeated presses carry one picture along, an undo point a step.
static BOOL copy_picture_step(FilterTable* table, EditHandle edit, bool forwards)
{
    HostFunctions* host = table->host_functions;
    int cur = host->current_frame(edit);
    int total = host->frame_total(edit);
    if (!host->has_project(edit)) return 0;
    int target = forwards ? cur + 1 : cur - 1;
    if (!frame_inside(cur, total) || !frame_inside(target, total)) return 0;
    host->push_undo(edit);
    host->duplicate_picture(edit, target, cur);
    host->jump_to_frame(edit, target);
    return 1;
}

// Copies the current picture onto every frame between the current one and
// the selection's end (or start), and ends on the last frame overwritten.
static BOOL copy_picture_to_selection_edge(FilterTable* table, EditHandle edit, bool to_end)
{
    HostFunctions* host = table->host_functions;
    int start = 0, end = 0;
    int cur = host->current_frame(edit);
    int total = host->frame_total(edit);
    if (!host->has_project(edit)) return 0;
    if (!host->read_selection(edit, &start, &end)) return 0;
    int edge = to_end ? end : start;
    if (!frame_inside(cur, total) || !frame_inside(edge, total)) return 0;
    // Recorded even when the range below turns out empty.
    host->push_undo(edit);
    int first, last;
    if (cur < edge) {
        first = cur + 1;
        last = edge;
    } else {
        first = edge;
        last = cur - 1 < 0 ? 0 : cur - 1;
    }
    for (int f = first; f <= last; ++f) host->duplicate_picture(edit, f, cur);
    host->jump_to_frame(edit, cur - 1 < 0 ? 0 : cur - 1);
    host->jump_to_frame(edit, last);
    return 1;
}
