// Deliberately faulty: on_init renumbers the host's push button to an id of
// its own choosing, to tell it apart in its window procedure; the host tells
// its buttons by the ids it gave them. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty renumbered"
#define FAULTY_BUTTON "jump"
#define FAULTY_ON_INIT on_init

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#include "button_plugin.h"

static BOOL on_init(FilterTable* table)
{
    for (HWND c = GetWindow(table->window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16];
        if (GetClassNameA(c, cls, sizeof cls) && lstrcmpiA(cls, "Button") == 0)
            SetWindowLongPtrA(c, GWLP_ID, 3000);   // the fault: the id is the host's
    }
    return TRUE;
}
