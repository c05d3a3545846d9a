// A window's client area as it paints it, read back pixel by pixel: the
// window draws into a bitmap in memory (WM_PRINTCLIENT), so what is read
// does not depend on the screen, other windows or the display's depth.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <vector>

namespace testhost {

struct ClientPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, rows from the top

    // The colour at a client point; CLR_INVALID outside the picture.
    COLORREF at(int x, int y) const;
};

// A solid rectangle, as the stand-in and the workbench draw their boxes.
void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// Empty (width 0) when the bitmap could not be made.
ClientPicture print_client(HWND window);

}  // namespace testhost
