// Correct: it makes one bold font for its button the first time the view
// changes, keeps it, and at exit gives the button back the host's font
// before deleting its own. filter-check must pass it. Built only for its
// test.
#define FAULTY_TITLE "legal font cache"
#define FAULTY_BUTTON "mark"
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static HFONT bold, host_font;

static void on_message(UINT m)
{
    if (m != MSG_VIEW_CHANGED || bold) return;
    HWND button = GetDlgItem(filter_table.window, CHECKBOX_ID_BASE);
    if (!button) return;
    bold = CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
    if (!bold) return;
    host_font = (HFONT)SendMessageA(button, WM_GETFONT, 0, 0);
    SendMessageA(button, WM_SETFONT, (WPARAM)bold, TRUE);
}

static BOOL stop(FilterTable* table)
{
    if (!bold) return TRUE;
    HWND button = GetDlgItem(table->window, CHECKBOX_ID_BASE);
    if (button) SendMessageA(button, WM_SETFONT, (WPARAM)host_font, TRUE);
    DeleteObject(bold);
    bold = nullptr;
    return TRUE;
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
