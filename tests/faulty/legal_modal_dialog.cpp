// Correct: its button asks for a step in a modal dialog of its own, which
// only its OK button ends (no Cancel): the host waits in the dialog's loop
// until the user answers. filter-check must pass it, answering the dialog
// as a user would. Built only for the filter-check test.
#define FAULTY_TITLE "legal modal dialog"
#define FAULTY_BUTTON "step..."
#include "button_plugin.h"

#include <string.h>

static const int STEP_BOX = 100;
static int step_frames = 10;

static void on_message(UINT) {}

static INT_PTR CALLBACK ask_step(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemInt(dialog, STEP_BOX, (UINT)step_frames, FALSE);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
        BOOL read = FALSE;
        UINT value = GetDlgItemInt(dialog, STEP_BOX, &read, FALSE);
        if (read && value >= 1 && value <= 1000) step_frames = (int)value;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

// The dialog's template in memory: a number box and OK.
static WORD* put_text(WORD* at, const wchar_t* text)
{
    while (*text) *at++ = *text++;
    *at++ = 0;
    return at;
}

static WORD* aligned(WORD* at) { return (WORD*)(((ULONG_PTR)at + 3) & ~(ULONG_PTR)3); }

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    alignas(4) static WORD words[128];
    memset(words, 0, sizeof words);
    DLGTEMPLATE* box = (DLGTEMPLATE*)words;
    box->style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT;
    box->cdit = 2;
    box->cx = 120;
    box->cy = 44;
    WORD* at = (WORD*)(box + 1);
    at += 2;   // no menu, the standard class
    at = put_text(at, L"Step");
    *at++ = 9;
    at = put_text(at, L"MS Shell Dlg");
    const struct { DWORD style; short x, y, cx, cy; WORD id, kind; } items[] = {
        {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER, 6, 6, 50, 12, STEP_BOX, 0x0081},
        {WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 64, 24, 50, 14, IDOK, 0x0080},
    };
    for (const auto& item : items) {
        DLGITEMTEMPLATE* t = (DLGITEMTEMPLATE*)aligned(at);
        t->style = item.style;
        t->x = item.x;
        t->y = item.y;
        t->cx = item.cx;
        t->cy = item.cy;
        t->id = item.id;
        at = (WORD*)(t + 1);
        *at++ = 0xFFFF;
        *at++ = item.kind;
        at = put_text(at, item.id == IDOK ? L"OK" : L"");
        *at++ = 0;   // no creation data
    }
    if (DialogBoxIndirectParamA(GetModuleHandleA(nullptr), box, filter_table.window, ask_step, 0) !=
        IDOK)
        return FALSE;
    if (!host->has_project(edit)) return FALSE;
    int next = host->current_frame(edit) + step_frames;
    return next < host->frame_total(edit) && host->jump_to_frame(edit, next);
}
