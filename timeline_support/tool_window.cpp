/*
 * Runs the common life of a tool's settings window on the state and handlers that tool_traits
 * points at. Start-up finds the timeline component, measures the window and loads the compact
 * flag; messages then toggle the width or go on to the tool's handlers, and exit stores the flag.
 * The size measured at start-up is the base of later resizes, and the component pointer stored
 * there decides whether command_allowed lets a command through. Captions, shortcuts and
 * button_index share one numbering, the slider's index added to a base id.
 */
#include "tool_window.h"

namespace {

// Set once on_init has read "compact": a start that failed before that
// must not store its zero over the user's stored layout.
bool compact_loaded = false;

// When timeline_filter is set it decides alone; timeline_window counts only without it. With
// neither set the answer is false, so command_allowed refuses every command.
bool component_found()
{
    if (tool_traits.timeline_filter) return *tool_traits.timeline_filter != nullptr;
    return tool_traits.timeline_window && *tool_traits.timeline_window != nullptr;
}

}  // namespace

BOOL tool_on_init(FilterTable* table)
{
    const ToolTraits& s = tool_traits;
    FilterTable* component = find_filter_by_title(table, TIMELINE_TITLE);
    if (s.timeline_filter) *s.timeline_filter = component;
    if (s.timeline_window) *s.timeline_window = component ? component->window : nullptr;
    *s.host_window = GetWindow(table->window, GW_OWNER);
    if (!*s.host_window || !component) {
        // A tool that did not start acts on no command, even when only the
        // owner was missing: the component it found is forgotten.
        if (s.timeline_filter) *s.timeline_filter = nullptr;
        if (s.timeline_window) *s.timeline_window = nullptr;
        return FALSE;
    }
    if (s.number_labels) number_child_controls(table->window, "Static", BUTTON_ID_BASE);
    s.register_shortcuts(table, s.first_key, BUTTON_ID_BASE);
    // Measure before the compact width is applied below: in the other order 64 would be kept as
    // the full width, and leaving compact mode would not widen the window.
    get_window_size(table->window, s.full_size);
    *s.compact = table->host_functions->load_setting(table, "compact", 0);
    compact_loaded = true;
    if (*s.compact && s.compact_at_start)
        set_window_size(table->window, COMPACT_WIDTH, s.full_size->height);
    return TRUE;
}

BOOL tool_on_exit(FilterTable* table)
{
    if (compact_loaded) table->host_functions->save_setting(table, "compact", *tool_traits.compact);
    // A second exit without a new successful start then stores nothing.
    compact_loaded = false;
    if (tool_traits.on_exit_extra) tool_traits.on_exit_extra(table);
    return TRUE;
}

BOOL tool_on_window_message(HWND, UINT message, WPARAM wparam, LPARAM lparam, EditHandle edit,
                            FilterTable* table)
{
    const ToolTraits& s = tool_traits;
    switch (message) {
    // The flag flips before the resize because apply_compact_width reads it to choose the width.
    case WM_NCLBUTTONDBLCLK:
        *s.compact = *s.compact ? 0 : 1;
        if (s.apply_window_size)
            s.apply_window_size(table);
        else
            apply_compact_width(table);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Shortcuts belong to the host: pass the keys on as they came.
        if (*s.host_window) PostMessageA(*s.host_window, message, wparam, lparam);
        return 0;
    case WM_COMMAND:
    // Clicks and shortcuts take one path, with the id in the low word of wparam and the
    // notification code in the high word.
    case MSG_SHORTCUT_COMMAND:
        return s.handle_command(table, edit, LOWORD(wparam), HIWORD(wparam), lparam);
    case MSG_SETTING_CHANGED:
        return s.handle_update(table, edit, wparam);
    case WM_MOUSEWHEEL:
        if (s.handle_wheel) s.handle_wheel(table, edit, wparam);
        return 0;
    case WM_CONTEXTMENU:
        if (s.handle_context_menu) s.handle_context_menu(table, wparam);
        return 0;
    }
    return 0;
}

bool command_allowed(FilterTable* table, EditHandle edit, int code)
{
    WORD notification = (WORD)code;
    // Windows can send these through WM_COMMAND when a label is enabled or disabled; without the
    // test, greying a button could run its command.
    if (notification == STN_ENABLE || notification == STN_DISABLE) return false;
    if (!component_found()) return false;
    return table->host_functions->has_project(edit) != 0;
}

void update_button_label(FilterTable* table, int n)
{
    HWND control = GetDlgItem(table->window, BUTTON_ID_BASE + n);
    if (!control) return;
    char caption[256];
    wsprintfA(caption, "%s%d", tool_traits.label_prefix, table->slider_values[n]);
    SetWindowTextA(control, caption);
}

void update_button_labels(FilterTable* table, int first, int end)
{
    for (int n = first; n < end; ++n) update_button_label(table, n);
}

void update_changed_label(FilterTable* table, WPARAM which, int first, int end)
{
    // With first 2 and end 5, offsets 2, 3 and 4 from SLIDER_CHANGED_BASE refresh a caption;
    // offset 5 and other notices do nothing.
    if (which >= SLIDER_CHANGED_BASE + first && which < SLIDER_CHANGED_BASE + end)
        update_button_label(table, (int)(which - SLIDER_CHANGED_BASE));
}

void register_slider_shortcuts(FilterTable* table, int first, int count, int first_key,
                               int id_base, int modifiers)
{
    // Names and ids advance from first, keys from zero: with first 4 and count 2, sliders 4 and 5
    // get id_base + 4 and + 5, but first_key and first_key + 1.
    for (int k = 0; k < count; ++k)
        table->host_functions->add_shortcut_command(table, table->slider_names[first + k],
                                                    table->window, id_base + first + k,
                                                    first_key + k, modifiers);
}

int button_index(int id, int count)
{
    // The cast lets one comparison cover both ends: 12006 gives 2, while 12003 wraps to 65535 and
    // fails the test against count.
    WORD n = (WORD)(id - BUTTON_ID_BASE);
    return n < count ? n : -1;
}

void set_window_size(HWND window, int width, int height)
{
    // Never measured (on_init failed): keep the host's size rather than
    // shrink the window to nothing.
    if (tool_traits.full_size->width <= 0 || tool_traits.full_size->height <= 0) return;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void apply_compact_width(FilterTable* table)
{
    const WindowSize& full = *tool_traits.full_size;
    set_window_size(table->window, *tool_traits.compact ? COMPACT_WIDTH : full.width, full.height);
}
