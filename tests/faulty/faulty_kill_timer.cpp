// Deliberately faulty: its timer is set on its settings window and killed
// with a null window, which kills nothing: the timer outlives the unticked
// checkbox and on_exit. Built only for the filter-check test.
#define FAULTY_TITLE "faulty kill timer"
#define KEEP_TIMER
#include "given_back.h"
