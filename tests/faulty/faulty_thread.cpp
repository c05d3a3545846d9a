// Deliberately faulty: it starts a worker thread at init that polls forever
// and on_exit does not stop it. Built only for the filter-check test.
#define FAULTY_TITLE "faulty thread"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT init_filter
#include "button_plugin.h"
static volatile LONG ticks;
static DWORD WINAPI worker(void*) { for (;;) { InterlockedIncrement(&ticks); Sleep(50); } }
static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
static BOOL init_filter(FilterTable*)
{
    HANDLE h = CreateThread(nullptr, 0, worker, nullptr, 0, nullptr);
    if (h) CloseHandle(h);
    return TRUE;
}
