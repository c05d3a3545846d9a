// Correct: three shortcuts with Japanese names, each registered once when
// the window is ready, with its own settings window; setting changes and
// the host's notices register nothing more. filter-check must pass it.
// Built only for its test.
#define FAULTY_TITLE "legal shortcuts"
#define FAULTY_BUTTON "前へ"
#define FAULTY_SLIDER_NAME "幅"
#define FAULTY_SLIDER_MIN 1
#define FAULTY_SLIDER_MAX 10
#define FAULTY_SLIDER_DEFAULT 1
#include "button_plugin.h"

static const char* const shortcut_names[] = {"前のフレームへ", "次のフレームへ", "先頭へ"};

static void on_message(UINT m)
{
    if (m != MSG_WINDOW_READY) return;
    for (int i = 0; i < 3; ++i)
        filter_table.host_functions->add_shortcut_command(&filter_table, shortcut_names[i],
                                                          filter_table.window,
                                                          CHECKBOX_ID_BASE, VK_LEFT + i, 0);
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    int f = host->current_frame(edit) - filter_table.slider_values[0];
    return host->jump_to_frame(edit, f > 0 ? f : 0);
}
