// Deliberately faulty: the system hot key it registers in on_init is still
// registered after on_exit. Built only for the filter-check test.
#define FAULTY_TITLE "faulty hot key"
#define KEEP_HOT_KEY
#include "given_back.h"
