// Deliberately faulty: it makes a brush for its background on every view
// change and never deletes one. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty brush"
#define FAULTY_BUTTON "paint"

static HBRUSH background;

static void on_message(UINT message)
{
    if (message == MSG_VIEW_CHANGED) background = CreateSolidBrush(RGB(40, 40, 40));   // the fault
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#include "button_plugin.h"
