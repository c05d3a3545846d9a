// Drawing shared by the windows built on the test host: the timeline
// stand-in's and the workbench's.
#pragma once

#include <windows.h>

namespace testhost {

// A solid rectangle, as the stand-in and the workbench draw their boxes.
void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

}  // namespace testhost
