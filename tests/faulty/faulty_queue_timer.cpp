// Deliberately faulty: starts a timer-queue timer that blinks its window and
// stops it in on_exit only when its window still shows, so the timer fires
// on into code that is unloaded. Built only for the filter-check test.
#define FAULTY_TITLE "faulty queue timer"
#define FAULTY_BUTTON "blink"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static HANDLE blinker;

static void CALLBACK blink(PVOID, BOOLEAN) {}

static BOOL start(FilterTable*)
{
    return CreateTimerQueueTimer(&blinker, nullptr, blink, nullptr, 60000, 60000, 0);
}

static BOOL stop(FilterTable* t)
{
    if (IsWindowVisible(t->window))   // the fault: hidden, the timer is left running
        DeleteTimerQueueTimer(nullptr, blinker, INVALID_HANDLE_VALUE);
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
