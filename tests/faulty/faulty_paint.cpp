// Deliberately faulty: WM_PAINT takes the DC with BeginPaint and never
// gives it back with EndPaint. Built only for the filter-check test.
#define FAULTY_TITLE "faulty paint"
#define KEEP_PAINT_DC
#include "given_back.h"
