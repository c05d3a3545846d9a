// Deliberately faulty: it reads each file dropped on its settings window and
// never finishes the drop with DragFinish. Built only for the filter-check
// test.
#define FAULTY_TITLE "faulty drop"
#define KEEP_DROP
#include "given_back.h"
