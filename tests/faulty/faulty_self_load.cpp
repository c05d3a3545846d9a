// Deliberately faulty: takes a reference on its own library at the start,
// so that its timer can never fire into code that is gone, and never gives
// it back: the host's unload leaves the library loaded. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty self load"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static BOOL start(FilterTable* t)
{
    char path[MAX_PATH];
    if (GetModuleFileNameA(t->module_instance, path, sizeof path))
        LoadLibraryA(path);   // the fault: no FreeLibrary in on_exit
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
