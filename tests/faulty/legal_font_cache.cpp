// Correct: it makes one bold font for its button the first time the view
// changes, keeps it, and at exit gives the button back the host's font
// before deleting its own. filter-check must pass it. Built only for its
// test.
#define FAULTY_TITLE "legal font cache"
#define FAULTY_BUTTON "mark"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

#include "bold_button.h"

static void on_message(UINT m)
{
    if (m == MSG_VIEW_CHANGED && !bold) embolden_button();
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
