// Deliberately faulty: the named mutex that keeps a second copy from starting
// is never closed, so every start after the first answers 0. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty mutex"
#define KEEP_MUTEX
#include "given_back.h"
