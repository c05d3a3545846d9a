// Deliberately faulty: every right click shows a popup menu that is never
// destroyed. Built only for the filter-check test.
#define FAULTY_TITLE "faulty context menu"
#define KEEP_MENU
#include "given_back.h"
