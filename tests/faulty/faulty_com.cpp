// Deliberately faulty: each press enters COM for a shell call and never
// leaves it. Built only for the filter-check test.
#include <objbase.h>

#define FAULTY_TITLE "faulty com"
#define FAULTY_BUTTON "reveal"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    CoInitialize(nullptr);   // the fault: no CoUninitialize
    return FALSE;
}
