// Deliberately faulty: its DllMain waits for something that never comes,
// so LoadLibrary never returns. Built only for the filter-check test.
#include "../../host/filter.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(never, INFINITE);   // the fault
    }
    return TRUE;
}

#define FAULTY_TITLE "faulty load hang"
#define FAULTY_BUTTON "go"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    host->has_project(edit);
    return FALSE;
}

#include "button_plugin.h"
