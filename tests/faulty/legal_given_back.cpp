// Shows a popup menu on a right click, paints between BeginPaint and
// EndPaint, sets its settings window's icon, finishes each drop, registers a
// hot key and a window class, holds a mutex, maps the output file and runs a
// timer: each given back, the icon put back. Built only for the filter-check
// test.
#define FAULTY_TITLE "legal given back"
#include "given_back.h"
