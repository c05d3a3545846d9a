// Deliberately faulty: it subclasses its settings window to see every
// message first and does not put the host's procedure back at exit. Built
// only for the filter-check test.
#define FAULTY_TITLE "faulty subclass"
#define FAULTY_BUTTON "look"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop

#include "button_plugin.h"

static WNDPROC host_procedure;

static LRESULT CALLBACK first_look(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProcA(host_procedure, window, message, wparam, lparam);
}

static BOOL start(FilterTable* table)
{
    host_procedure = (WNDPROC)SetWindowLongPtrA(table->window, GWLP_WNDPROC, (LONG_PTR)first_look);
    return host_procedure != nullptr;
}

static BOOL stop(FilterTable*) { return TRUE; }   // the fault: host_procedure is not put back

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
