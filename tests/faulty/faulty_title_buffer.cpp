// Deliberately faulty: its title lives in a buffer it rewrites to show how
// often its button was pressed, so the name the host knows it by changes
// under the host. Built only for the filter-check test.
static char title[32] = "faulty title buffer";
static int presses;

#define FAULTY_TITLE title
#define FAULTY_INFO_TEXT "faulty title buffer ver 0.1 by test"
#define FAULTY_BUTTON "count"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    wsprintfA(title, "faulty title buffer %d", ++presses);   // the fault: the handed-over text
    return FALSE;
}
