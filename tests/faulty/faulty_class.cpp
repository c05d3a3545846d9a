// Deliberately faulty: the window class it registers in on_init is never
// unregistered, so the next start cannot register it. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty class"
#define KEEP_CLASS
#include "given_back.h"
