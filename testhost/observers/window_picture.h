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

// Empty (width 0) when the bitmap could not be made.
ClientPicture print_client(HWND window);

}  // namespace testhost
