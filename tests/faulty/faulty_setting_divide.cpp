// Deliberately faulty: when its slider moves it divides by the slider's
// value, which may be 0. Built only for the filter-check test.
#define FAULTY_TITLE "faulty setting divide"
#define FAULTY_BUTTON "go"
#define FAULTY_SLIDER_NAME "parts"
#define FAULTY_SLIDER_MIN 0
#define FAULTY_SLIDER_MAX 10
#define FAULTY_SLIDER_DEFAULT 5
#include "button_plugin.h"

static volatile int part;

static void on_message(UINT m)
{
    if (m == MSG_SETTING_CHANGED) part = 100 / filter_table.slider_values[0];   // the fault
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
