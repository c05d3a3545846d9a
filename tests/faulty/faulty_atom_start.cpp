// Deliberately faulty: each start marks the process as running it with a
// global atom, and on_exit only forgets the atom's number. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty atom start"
#define FAULTY_BUTTON "idle"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

static ATOM running;

static BOOL start(FilterTable*)
{
    running = GlobalAddAtomA("faulty atom start running");
    return running != 0;
}

static BOOL stop(FilterTable*)
{
    running = 0;   // the fault: no GlobalDeleteAtom
    return TRUE;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
