#include "timeline_view.h"

#include "testhost.h"
#include "paint.h"

namespace testhost {

namespace {

const COLORREF HEADER = RGB(226, 230, 240);
const COLORREF INK = RGB(20, 20, 20);
const COLORREF RULER = RGB(255, 255, 255);
const COLORREF TICK = RGB(70, 70, 70);
const COLORREF GAUGE = RGB(200, 204, 214);
const COLORREF GAUGE_STEP = RGB(120, 120, 130);
const COLORREF GAUGE_THUMB = RGB(30, 70, 200);
const COLORREF ROW_HEAD = RGB(236, 236, 240);
const COLORREF ROW_BODY = RGB(255, 255, 255);
const COLORREF HIDDEN_HEAD = RGB(184, 184, 184);
const COLORREF HIDDEN_BODY = RGB(160, 160, 160);
const COLORREF HIDDEN_INK = RGB(96, 96, 96);
const COLORREF ROW_LINE = RGB(210, 210, 214);
const int ROW_HEAD_WIDTH = 80;
const int ROWS_RIGHT = 620;     // the vertical scroll bar starts here
const int ROWS_BOTTOM = 980;    // the horizontal scroll bar starts here
// The scroll bars are child windows that draw themselves: nothing is
// painted over them.
const int RULER_TOP = 18, RULER_BOTTOM = 41;
const int FRAMES_PER_TICK = 10;

void text(HDC dc, RECT box, const std::string& s, COLORREF colour, UINT align = DT_LEFT)
{
    SetTextColor(dc, colour);
    DrawTextA(dc, s.c_str(), (int)s.size(), &box, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The scene button (a press at (8, 8) opens the scene list) and the name.
void paint_header(HDC dc, const Timeline& t, int width)
{
    fill(dc, 0, 0, width, RULER_TOP, HEADER);
    RECT button = {0, 0, 16, 16};
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    POINT arrow[3] = {{4, 6}, {12, 6}, {8, 11}};
    HBRUSH brush = CreateSolidBrush(INK);
    if (brush) {
        HGDIOBJ old_brush = SelectObject(dc, brush);
        // The null pen keeps Polygon from outlining the arrow. Both old objects go back before
        // DeleteObject, since a brush still selected into a device context cannot be deleted.
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        Polygon(dc, arrow, 3);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(brush);
    }
    text(dc, TIMELINE_SCENE_NAME_BOX, timeline_scene_name(t.scene), INK);
    RECT zoom = {250, 0, ROWS_RIGHT, RULER_TOP};
    text(dc, zoom, "Zoom " + std::to_string(t.zoom) + " of 0-" +
                       std::to_string(TIMELINE_ZOOM_STEPS - 1), INK);
}

// The zoom gauge under the header: step s at x 4 + 2 s, as it is clicked.
void paint_gauge(HDC dc, const Timeline& t)
{
    fill(dc, 0, RULER_TOP, TIMELINE_RULER_LEFT - 2, RULER_BOTTOM, HEADER);
    fill(dc, 3, 29, 58, 36, GAUGE);
    for (int s = 0; s < TIMELINE_ZOOM_STEPS; ++s) fill(dc, 4 + 2 * s, 31, 5 + 2 * s, 34, GAUGE_STEP);
    // The thumb is three pixels wide and centred on its step: zoom 13 fills x 29 to 31 around the
    // step at x 30, and zoom 26 ends exactly at the groove's right edge, 58.
    fill(dc, 3 + 2 * t.zoom, 27, 6 + 2 * t.zoom, 38, GAUGE_THUMB);
}

// One tick per ten frames; the higher the zoom, the wider apart.
void paint_ruler(HDC dc, const Timeline& t)
{
    fill(dc, TIMELINE_RULER_LEFT - 2, RULER_TOP, ROWS_RIGHT, RULER_BOTTOM, RULER);
    int spacing = timeline_tick_spacing(t.zoom);
    // At zoom 0 ticks are 4 pixels apart, so five span only 20 and every tenth is labelled, 40
    // apart. From zoom 1 on, spacing is at least 6 and every fifth gets a label.
    int labelled = spacing * 5 >= 30 ? 5 : 10;   // room for a label between them
    for (int k = 0; TIMELINE_RULER_LEFT + k * spacing < ROWS_RIGHT; ++k) {
        int x = TIMELINE_RULER_LEFT + k * spacing;
        bool major = k % labelled == 0;
        // Short and long ticks both reach down to the ruler's bottom, so y 38 meets each of them.
        fill(dc, x, major ? 29 : 35, x + 1, RULER_BOTTOM, TICK);
        if (major) {
            RECT box = {x + 2, RULER_TOP, x + 60, 30};
            text(dc, box, std::to_string(k * FRAMES_PER_TICK), TICK);
        }
    }
    fill(dc, 0, RULER_BOTTOM, ROWS_RIGHT, TIMELINE_LAYER_TOP, ROW_LINE);
}

// Rows from the top layer shown; a hidden layer's row is grey, its switch
// empty and crossed.
void paint_rows(HDC dc, const Timeline& t, int height)
{
    int h = timeline_row_height();
    int bottom = height < ROWS_BOTTOM ? height : ROWS_BOTTOM;
    // The clip cuts a last row that fits only partly, keeping it off the horizontal scroll bar.
    // RestoreDC lifts it again for the drawing that follows.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, TIMELINE_LAYER_TOP, ROWS_RIGHT, bottom);
    int y = TIMELINE_LAYER_TOP;
    for (int layer = t.top_layer; layer <= TIMELINE_LAYERS && y < bottom; ++layer, y += h) {
        bool hidden = t.hidden[layer];
        fill(dc, 0, y, ROW_HEAD_WIDTH, y + h - 1, hidden ? HIDDEN_HEAD : ROW_HEAD);
        fill(dc, ROW_HEAD_WIDTH, y, ROWS_RIGHT, y + h - 1, hidden ? HIDDEN_BODY : ROW_BODY);
        fill(dc, 0, y + h - 1, ROWS_RIGHT, y + h, ROW_LINE);
        // With 31 pixel rows the top row starts at y 42, so mid is 42 + 31 - 15 = 58 and the
        // switch covers y 54 to 60.
        int mid = y + h - h / 2;   // where the switch is clicked
        RECT box = {1, mid - 4, 8, mid + 3};
        if (hidden) {
            FrameRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
            MoveToEx(dc, box.left, box.top, nullptr);
            // LineTo leaves out its end point, so each stroke aims one pixel beyond the corner it
            // has to reach.
            LineTo(dc, box.right, box.bottom);
            MoveToEx(dc, box.right - 1, box.top, nullptr);
            LineTo(dc, box.left - 1, box.bottom);
        } else {
            fill(dc, box.left, box.top, box.right, box.bottom, INK);
        }
        RECT name = {12, y, ROW_HEAD_WIDTH, y + h - 1};
        text(dc, name, "Layer " + std::to_string(layer), hidden ? HIDDEN_INK : INK);
        if (hidden) {
            // The note ends at x 200, which leaves TIMELINE_ROW_BODY_X, 300, showing the plain row
            // colour.
            RECT note = {ROW_HEAD_WIDTH + 6, y, ROW_HEAD_WIDTH + 120, y + h - 1};
            text(dc, note, "hidden", HIDDEN_INK);
        }
    }
    // Reached when layer 100 ends above the bottom edge: the space below it is blanked, so no
    // earlier rows remain there.
    if (y < bottom) fill(dc, 0, y, ROWS_RIGHT, bottom, HEADER);
    RestoreDC(dc, saved);
}

}  // namespace

std::string timeline_scene_name(int scene)
{
    return scene == 0 ? std::string("Root") : "Scene " + std::to_string(scene);
}

// Zoom is clamped to the gauge's steps, giving 4 pixels at step 0, 30 at 13 and 56 at 26. The
// result is always positive, which paint_ruler needs for its loop to end.
int timeline_tick_spacing(int zoom)
{
    if (zoom < 0) zoom = 0;
    if (zoom > TIMELINE_ZOOM_STEPS - 1) zoom = TIMELINE_ZOOM_STEPS - 1;
    return 4 + 2 * zoom;
}

void paint_timeline(HDC dc, const Timeline& t)
{
    RECT client;
    if (!t.window || !GetClientRect(t.window, &client)) return;
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    paint_header(dc, t, client.right);
    paint_gauge(dc, t);
    paint_ruler(dc, t);
    paint_rows(dc, t, client.bottom);
    // Painted after the ruler because the label of a tick near x 620 can run past that edge; this
    // covers the overhang.
    fill(dc, ROWS_RIGHT, 0, client.right, TIMELINE_LAYER_TOP, HEADER);
    SelectObject(dc, old_font);
}

}  // namespace testhost
