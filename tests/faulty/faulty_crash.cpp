// Deliberately faulty: on_window_message crashes on one message number.
// Built only for the filter-check test.
#define FAULTY_TITLE "faulty crash"
#define FAULTY_MESSAGE 0x0ABC

static void fault()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

#include "message_fault.h"
