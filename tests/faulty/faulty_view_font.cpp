// Deliberately faulty: whenever the view changes while the project is open
// it makes a bold font for its button, and never deletes the one before.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty view font"
#define FAULTY_BUTTON "mark"
#include "button_plugin.h"

static bool closed;   // the project, until the host says otherwise, is open

static void on_message(UINT m)
{
    if (m == MSG_PROJECT_CLOSED) closed = true;
    if (m != MSG_VIEW_CHANGED || closed) return;
    HWND button = GetDlgItem(filter_table.window, CHECKBOX_ID_BASE);
    if (!button) return;
    HFONT bold = CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
    if (bold) SendMessageA(button, WM_SETFONT, (WPARAM)bold, TRUE);   // the fault: the last is kept
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
