// Deliberately faulty: its button draws a line of text in the host's font
// and then deletes that font as if it had made it. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty font"
#define FAULTY_BUTTON "write"

#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    HWND window = filter_table.window;
    HWND button = GetDlgItem(window, CHECKBOX_ID_BASE);
    HFONT font = (HFONT)SendMessageA(button, WM_GETFONT, 0, 0);
    HDC dc = GetDC(window);
    if (!dc) return FALSE;
    HGDIOBJ before = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    TextOutA(dc, 2, 2, "written", 7);
    SelectObject(dc, before);
    ReleaseDC(window, dc);
    if (font) DeleteObject(font);   // the fault: the font is the host's
    return FALSE;
}
