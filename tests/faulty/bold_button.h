// A bold font a test plug-in puts on its button, and its exit, which gives
// the button back the host's font before deleting the bold one. Included
// after button_plugin.h, by a file that defines FAULTY_ON_EXIT as stop.
static HFONT bold, host_font;

static void embolden_button()
{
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
