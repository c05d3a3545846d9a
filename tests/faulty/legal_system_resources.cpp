// Correct: takes a 1 ms timer resolution, a timer-queue timer and two
// references on its own library (LoadLibrary of its path, GetModuleHandleEx
// of its address) at the start and gives each back in on_exit.
// filter-check must pass it. Built only for the filter-check test.
#define FAULTY_TITLE "legal system resources"
#define FAULTY_BUTTON "go"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

#include <mmsystem.h>

static HANDLE blinker;
static HMODULE self, held;
static bool fine_timer;

static void CALLBACK blink(PVOID, BOOLEAN) {}

static BOOL start(FilterTable* t)
{
    char path[MAX_PATH];
    if (GetModuleFileNameA(t->module_instance, path, sizeof path)) self = LoadLibraryA(path);
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)&start, &held))
        held = nullptr;
    fine_timer = timeBeginPeriod(1) == TIMERR_NOERROR;
    if (!CreateTimerQueueTimer(&blinker, nullptr, blink, nullptr, 60000, 60000, 0)) blinker = nullptr;
    return TRUE;
}

static BOOL stop(FilterTable*)
{
    if (blinker) DeleteTimerQueueTimer(nullptr, blinker, INVALID_HANDLE_VALUE);
    blinker = nullptr;
    if (fine_timer) timeEndPeriod(1);
    fine_timer = false;
    if (self) FreeLibrary(self);
    if (held) FreeLibrary(held);
    self = held = nullptr;
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
