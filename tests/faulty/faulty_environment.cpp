// Deliberately faulty: after each output it sets a variable for the time
// conversion it does and leaves it set. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty environment"
#include "save_end_plugin.h"

static BOOL save_end(FilterTable*, EditHandle)
{
    SetEnvironmentVariableA("FAULTY_TZ", "UTC0");   // the fault: never put back
    return TRUE;
}
