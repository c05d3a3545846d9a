// The record and window procedure of a test plug-in with one push button.
// The including file defines FAULTY_TITLE, FAULTY_BUTTON (the button's
// name), on_message(), called with every message first, and on_press(),
// the button's command. It may define FAULTY_SLIDER_NAME (with
// FAULTY_SLIDER_MIN, _MAX and _DEFAULT) for one slider,
// FAULTY_PROJECT_LOAD and FAULTY_PROJECT_SAVE for project data, and
// FAULTY_ON_INIT and FAULTY_ON_EXIT for a start and a stop, and
// FAULTY_INFO_TEXT for an information text of another form. A file that
// needs filter_table in its functions defines them after the include.
#include "../../host/filter.h"

static void on_message(UINT message);
static BOOL on_press(HostFunctions* host, EditHandle edit);
#ifdef FAULTY_ON_INIT
static BOOL FAULTY_ON_INIT(FilterTable* table);
#else
#define FAULTY_ON_INIT nullptr
#endif
#ifdef FAULTY_ON_EXIT
static BOOL FAULTY_ON_EXIT(FilterTable* table);
#else
#define FAULTY_ON_EXIT nullptr
#endif

#ifndef FAULTY_INFO_TEXT
#define FAULTY_INFO_TEXT FAULTY_TITLE " ver 0.1 by test"
#endif
#ifndef FAULTY_PROJECT_LOAD
#define FAULTY_PROJECT_LOAD nullptr
#define FAULTY_PROJECT_SAVE nullptr
#endif
#ifdef FAULTY_SLIDER_NAME
static const char* const slider_names[] = {FAULTY_SLIDER_NAME};
static const int32_t slider_defaults[] = {FAULTY_SLIDER_DEFAULT};
static int32_t slider_minimums[] = {FAULTY_SLIDER_MIN};
static const int32_t slider_maximums[] = {FAULTY_SLIDER_MAX};
#define FAULTY_SLIDERS 1, slider_names, slider_defaults, slider_minimums, slider_maximums
#else
#define FAULTY_SLIDERS 0, nullptr, nullptr, nullptr, nullptr
#endif

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const char* const checkbox_names[] = {FAULTY_BUTTON};
static const int32_t checkbox_defaults[] = {-1};

static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    0, 0,
    FAULTY_TITLE,
    FAULTY_SLIDERS,
    1, checkbox_names, checkbox_defaults,
    nullptr, FAULTY_ON_INIT, FAULTY_ON_EXIT, 0,
    on_window_message, nullptr, nullptr, 0, 0,
    FAULTY_INFO_TEXT,
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    FAULTY_PROJECT_LOAD, FAULTY_PROJECT_SAVE, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static BOOL on_window_message(HWND, UINT message, WPARAM wparam, LPARAM, EditHandle edit,
                              FilterTable* table)
{
    on_message(message);
    // The button's click, or a shortcut registered with its id.
    if ((message == WM_COMMAND || message == MSG_SHORTCUT_COMMAND) &&
        LOWORD(wparam) == CHECKBOX_ID_BASE)
        return on_press(table->host_functions, edit);
    return FALSE;
}
