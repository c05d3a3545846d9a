// Deliberately faulty: it keeps its setting when the library is unloaded,
// from DllMain, after on_exit: the host has let go of it by then. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty detach save"
#define FAULTY_BUTTON "count"
#include "button_plugin.h"

static int presses;

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    ++presses;
    return FALSE;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_DETACH && filter_table.host_functions)   // the fault
        filter_table.host_functions->save_setting(&filter_table, "presses", presses);
    return TRUE;
}
