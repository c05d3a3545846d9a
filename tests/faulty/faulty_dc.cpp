// Deliberately faulty: its button measures a caption with the settings
// window's DC and never gives the DC back. Built only for the filter-check test.
#define FAULTY_TITLE "faulty dc"
#define FAULTY_BUTTON "measure"
#include "button_plugin.h"
static int width;
static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle)
{
    HDC dc = GetDC(filter_table.window);
    if (!dc) return FALSE;
    SIZE s;
    if (GetTextExtentPoint32A(dc, "measure", 7, &s)) width = s.cx;
    return FALSE;
}
