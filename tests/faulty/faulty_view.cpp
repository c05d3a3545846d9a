// Deliberately faulty: the view of the output file it maps once a save ends
// is never unmapped. Built only for the filter-check test.
#define FAULTY_TITLE "faulty view"
#define KEEP_VIEW
#include "given_back.h"
