// Deliberately faulty: on_window_message never returns from one message
// number. Built only for the filter-check test.
#include <windows.h>

#define FAULTY_TITLE "faulty hang"
#define FAULTY_MESSAGE 0x0ABD

static void fault()
{
    for (;;) Sleep(100);
}

#include "message_fault.h"
