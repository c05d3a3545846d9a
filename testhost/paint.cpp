/*
 * Fills a rectangle with a temporary brush; the right and bottom edges stay unpainted.
 */
#include "paint.h"

namespace testhost {

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    RECT r = {left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace testhost
