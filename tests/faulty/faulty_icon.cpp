// Deliberately faulty: the icon it gives its settings window is left there
// after on_exit, and never destroyed. Built only for the filter-check test.
#define FAULTY_TITLE "faulty icon"
#define KEEP_ICON
#include "given_back.h"
