// Correct: it makes its button's bold font when the window is ready, which
// the host says once per start, and deletes it at exit after giving the
// button back the host's font. filter-check must pass it, though its
// message storm sends that notice time and again. Built only for its test.
#define FAULTY_TITLE "legal ready font"
#define FAULTY_BUTTON "mark"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

#include "bold_button.h"

static void on_message(UINT m)
{
    if (m == MSG_WINDOW_READY) embolden_button();
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
