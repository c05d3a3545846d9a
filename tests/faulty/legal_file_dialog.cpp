// Correct: its button asks for a list of frames to mark in a file chosen
// with the system's open dialog, and does nothing when the user cancels it.
// filter-check must pass it, cancelling the dialog as a user would. Built
// only for the filter-check test.
#define FAULTY_TITLE "legal file dialog"
#define FAULTY_BUTTON "marks from file..."
#include "button_plugin.h"

#include <commdlg.h>

static char chosen[MAX_PATH];

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    char file[MAX_PATH] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = filter_table.window;
    dialog.lpstrFilter = "Frame lists (*.txt)\0*.txt\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog) || !host->has_project(edit)) return FALSE;
    lstrcpynA(chosen, file, sizeof chosen);
    return FALSE;
}
