// Deliberately faulty: its command switches the host thread to the English locale to
// format a number, and leaves it so. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty locale"
#define FAULTY_BUTTON "format"

static void on_message(UINT) {}
static char text[32];

static BOOL on_press(HostFunctions*, EditHandle)
{
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));   // the fault
    GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1234.5", nullptr, text, sizeof text);
    return FALSE;
}

#include "button_plugin.h"
