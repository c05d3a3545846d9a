// Deliberately faulty: its command moves the current folder to the temporary folder to open a
// file by a relative name, and leaves it there. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "faulty current dir"
#define FAULTY_BUTTON "open"

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle)
{
    char dir[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !SetCurrentDirectoryA(dir)) return FALSE;   // the fault
    HANDLE f = CreateFileA("settings.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    return FALSE;
}

#include "button_plugin.h"
