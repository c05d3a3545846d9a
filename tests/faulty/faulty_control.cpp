// Deliberately faulty: it puts its button into a panel of its own at the
// start, taking the host's control out of the settings window. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty control"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static HWND panel;

static BOOL start(FilterTable* table)
{
    panel = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 40, table->window,
                            nullptr, table->module_instance, nullptr);
    HWND button = GetDlgItem(table->window, CHECKBOX_ID_BASE);
    if (!panel || !button) return FALSE;
    SetParent(button, panel);   // the fault: the control is the host's
    return TRUE;
}

static BOOL stop(FilterTable*)
{
    if (panel) DestroyWindow(panel);   // and the host's button with it
    panel = nullptr;
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
