// Deliberately faulty: its command sets the x87 unit to single precision for a fast sum and
// leaves it so, for the host's arithmetic too. Built only for the filter-check test.
#include "../../host/filter.h"

#include <float.h>

#define FAULTY_TITLE "faulty fpu"
#define FAULTY_BUTTON "sum"

static void on_message(UINT) {}
static volatile float total;

static BOOL on_press(HostFunctions*, EditHandle)
{
    _controlfp(_PC_24, _MCW_PC);   // the fault: the old control word is not restored
    float sum = 0;
    for (int i = 1; i < 100; ++i) sum += 1.0f / i;
    total = sum;
    return FALSE;
}

#include "button_plugin.h"
