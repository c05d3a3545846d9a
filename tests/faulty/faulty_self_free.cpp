// Deliberately faulty: frees its own library in on_exit, a reference it
// never took: the host loaded it and unloads it, so the module would go
// while on_exit still runs. Built only for the filter-check test.
#define FAULTY_TITLE "faulty self free"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static BOOL stop(FilterTable* t)
{
    FreeLibrary(t->module_instance);   // the fault
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
