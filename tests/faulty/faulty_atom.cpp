// Deliberately faulty: its button tells a companion tool the current frame
// through a global atom, and when no companion is running it returns
// without deleting the atom. The session's atom table loses an entry per
// press. Built only for the filter-check test.
#define FAULTY_TITLE "faulty atom"
#define FAULTY_BUTTON "tell"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    wchar_t text[48];
    wsprintfW(text, L"faulty atom frame %d of %d", host->current_frame(edit), host->frame_total(edit));
    ATOM atom = GlobalAddAtomW(text);
    if (!atom) return FALSE;
    HWND companion = FindWindowA("FaultyAtomCompanion", nullptr);
    if (!companion) return FALSE;   // the fault: the atom stays in the table
    SendMessageA(companion, WM_APP, 0, atom);
    GlobalDeleteAtom(atom);
    return FALSE;
}
