// Deliberately faulty: on_project_load answers the number of bytes it took
// over instead of 1. Built only for the filter-check test.
#define FAULTY_TITLE "faulty load result"
#define NOTE_LOAD_RESULT n   // the fault: a count is not a result
#include "note_plugin.h"
