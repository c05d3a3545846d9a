// Deliberately faulty: on_project_load answers 0 for a project that holds
// nothing for it, which the host takes for a load that failed. Built only
// for the filter-check test.
#define FAULTY_TITLE "faulty empty load"
#define NOTE_EMPTY_RESULT FALSE   // the fault: nothing to take over is no failure
#include "note_plugin.h"
