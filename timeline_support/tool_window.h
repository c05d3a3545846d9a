// The window skeleton of the four timeline tools: start-up, compact mode,
// key forwarding, message dispatch, the command guard and the button
// captions. A tool defines its record, its ToolState and one `tool_traits`
// naming its state and its handlers; its record points at tool_on_init,
// tool_on_exit and tool_on_window_message.
#pragma once

#include "timeline_support.h"

const int BUTTON_ID_BASE = 12004;   // slider n's numbered label is 12004 + n
const int COMPACT_WIDTH = 64;

// What a tool hands the skeleton: where its state lives, and what it does
// differently.
struct ToolTraits {
    WindowSize* full_size;
    HWND* host_window;
    int* compact;
    FilterTable** timeline_filter;   // set by tools that keep the component's record
    HWND* timeline_window;           // set by tools that keep only its window

    bool number_labels;              // labels become buttons 12004 + n
    bool compact_at_start;           // compact width applied in on_init
    int first_key;                   // given to register_shortcuts
    const char* label_prefix;        // caption before a slider's value

    void (*register_shortcuts)(FilterTable* table, int first_key, int id_base);
    int (*handle_command)(FilterTable* table, EditHandle edit, int id, int code, LPARAM lparam);
    int (*handle_update)(FilterTable* table, EditHandle edit, WPARAM which);
    void (*apply_window_size)(FilterTable* table);  // null: compact width, full height
    void (*handle_wheel)(FilterTable* table, EditHandle edit, WPARAM wparam);      // may be null
    void (*handle_context_menu)(FilterTable* table, WPARAM clicked);              // may be null
    void (*on_exit_extra)(FilterTable* table);      // after "compact" is saved; may be null
};

extern const ToolTraits tool_traits;   // defined by each tool

BOOL tool_on_init(FilterTable* table);
BOOL tool_on_exit(FilterTable* table);
BOOL tool_on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            EditHandle edit, FilterTable* table);

// The guard every command handler starts with: a real click (codes 2 and 3
// are a static's enable and disable notices), a component, a project.
bool command_allowed(FilterTable* table, EditHandle edit, int code);
void update_button_label(FilterTable* table, int n);
// Captions of the buttons of sliders first .. end - 1.
void update_button_labels(FilterTable* table, int first, int end);
// On a slider notice for one of sliders first .. end - 1, that one's caption.
void update_changed_label(FilterTable* table, WPARAM which, int first, int end);
// Slider n of first .. first + count - 1: its name, id id_base + n, key
// first_key for the first and onwards.
void register_slider_shortcuts(FilterTable* table, int first, int count, int first_key,
                               int id_base, int modifiers);
// The slider of a numbered button, taken as unsigned 16 bits; -1 for any id
// outside the count buttons.
int button_index(int id, int count);
// Resizes the settings window in place, keeping its position and z-order.
void set_window_size(HWND window, int width, int height);
// Width COMPACT_WIDTH or the measured width, at the measured height.
void apply_compact_width(FilterTable* table);
