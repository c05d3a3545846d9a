// Deliberately faulty: it takes a thread-local slot at each start and never
// gives it back. Built only for the filter-check test.
#define FAULTY_TITLE "faulty tls"
#define FAULTY_BUTTON "work"
#define FAULTY_ON_INIT start
#include "button_plugin.h"

static DWORD slot = TLS_OUT_OF_INDEXES;

static BOOL start(FilterTable*)
{
    slot = TlsAlloc();   // the fault: no on_exit frees it
    return slot != TLS_OUT_OF_INDEXES;
}

static void on_message(UINT) {}
static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
