/*
 * Makes a window paint into a 32-bit bitmap in memory and copies the result into a ClientPicture.
 * An empty picture comes back when any step before the painting fails.
 */
#include "window_picture.h"

namespace testhost {

COLORREF ClientPicture::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    uint32_t p = pixels[(size_t)y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

ClientPicture print_client(HWND window)
{
    ClientPicture out;
    RECT client;
    if (!window || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return out;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;   // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return out;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        DeleteDC(dc);
        return out;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(window, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT | PRF_ERASEBKGND);
    // GDI may batch drawing calls, so they must be finished before the bits are read directly.
    GdiFlush();
    out.width = client.right;
    out.height = client.bottom;
    const uint32_t* p = (const uint32_t*)bits;
    // Rows of 32-bit pixels have no padding, so one copy takes them all.
    out.pixels.assign(p, p + (size_t)out.width * out.height);
    for (uint32_t& v : out.pixels) v &= 0xFFFFFF;
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

}  // namespace testhost
