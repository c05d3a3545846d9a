// Deliberately faulty: it makes a heap of its own for its work at each
// start and never destroys it. Built only for the filter-check test.
#define FAULTY_TITLE "faulty heap"
#define FAULTY_BUTTON "work"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static HANDLE work_heap;

static BOOL start(FilterTable*)
{
    work_heap = HeapCreate(0, 0, 0);   // the fault: no on_exit destroys it
    return work_heap != nullptr;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
