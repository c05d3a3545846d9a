// Correct: its button names the current frame in a global atom for a
// companion tool and loads a system library to look that tool up, and gives
// both back before it returns, on every path. filter-check must pass it.
// Built only for the filter-check test.
#define FAULTY_TITLE "legal shared tables"
#define FAULTY_BUTTON "announce"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    char name[48];
    wsprintfA(name, "legal shared tables frame %d", host->current_frame(edit));
    ATOM atom = GlobalAddAtomA(name);
    if (!atom) return FALSE;
    HMODULE shell = LoadLibraryA("shlwapi.dll");
    if (shell) {
        if (GetProcAddress(shell, "PathFindFileNameA") && FindWindowA("LegalCompanion", nullptr))
            host->read_frame_state(edit, host->current_frame(edit), nullptr);
        FreeLibrary(shell);
    }
    GlobalDeleteAtom(atom);
    return FALSE;
}
