/*
 * Draws the project's frames as a row of tiles in a child window and turns clicks and drags there
 * into a new current frame or selection. The frames, current frame and selection live in
 * host().project; the strip itself keeps only its scroll position, the state of a drag and a copy
 * of what it last showed. refresh_frame_strip has to be called after a change of the project: it
 * compares the project with that copy, scrolls, and invalidates the window if something differs.
 * The painting then reads the project afresh, not the copy.
 */
#include "frame_strip.h"

#include "paint.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testhost {

namespace {

const char STRIP_CLASS[] = "WorkbenchFrameStrip";
const COLORREF BACKGROUND = RGB(244, 244, 246);
const COLORREF LABEL = RGB(255, 255, 255);
const COLORREF CURRENT_LABEL = RGB(255, 222, 64);
const COLORREF INK = RGB(20, 20, 20);
const COLORREF MARK = RGB(220, 30, 30);
const COLORREF SELECTION = RGB(20, 60, 210);
const COLORREF PLAYING = RGB(0, 170, 60);

// What the strip last drew, to redraw only on a change.
struct Shown {
    // A full copy, so that frames edited in place still show up as a difference.
    std::vector<Frame> frames;
    int current = -1, selection_start = -1, selection_end = -1, playing = -1;
    bool open = false;
};

struct Strip {
    HWND window = nullptr;
    HWND player = nullptr;
    void (*on_current_moved)() = nullptr;
    int first = 0;
    int anchor = -1;          // the tile the left button went down on
    // Set once the pointer leaves the anchor tile and kept until the release, so dragging back to
    // the anchor selects that one frame instead of counting as a click.
    bool dragging = false;
    Shown shown;
};
Strip strip;

// A closed project counts as empty, whatever its frame list holds.
int count() { return host().project.open ? (int)host().project.frames.size() : 0; }

// Counts whole tiles only: a client width of 250 gives 10. The minimum of 1 keeps paging and
// scrolling moving in a very narrow window.
int tiles_shown()
{
    RECT r;
    if (!strip.window || !GetClientRect(strip.window, &r)) return 0;
    return std::max(1, (int)r.right / STRIP_TILE_PITCH);
}

void set_first(int first)
{
    // The lower bound is applied last because count() - tiles_shown() is negative for a short
    // project: 5 frames in 10 tiles give -5, which becomes 0. With 100 frames the largest first
    // frame is 90.
    first = std::max(0, std::min(first, count() - tiles_shown()));
    if (first != strip.first) InvalidateRect(strip.window, nullptr, FALSE);
    strip.first = first;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // nMax is inclusive, and Windows stops the thumb at nMax - nPage + 1. For 100 frames and 10
    // tiles that is 99 - 10 + 1 = 90, the same limit as the clamp above.
    info.nMax = std::max(0, count() - 1);
    info.nPage = tiles_shown();
    info.nPos = strip.first;
    SetScrollInfo(strip.window, SB_HORZ, &info, TRUE);
}

// Scrolls no further than needed: a frame off the left becomes the first tile, one off the right
// the last. From first 0 with 10 tiles, frame 12 gives first 3.
void scroll_into_view(int frame)
{
    if (frame < 0) return;
    if (frame < strip.first) set_first(frame);
    else if (frame >= strip.first + tiles_shown()) set_first(frame - tiles_shown() + 1);
}

// "[123/300]" while the preview plays; its title otherwise.
int playing_frame()
{
    if (!strip.player) return -1;
    char caption[128] = "";
    GetWindowTextA(strip.player, caption, sizeof caption);
    if (caption[0] != '[') return -1;
    char* end = nullptr;
    long frame = strtol(caption + 1, &end, 10);
    // At least one digit must follow the bracket and a slash must follow the digits, so a title
    // that merely starts with "[" does not count as playing.
    return end != caption + 1 && *end == '/' ? (int)frame : -1;
}

// An open side gets no vertical edge, which shows that the selection goes on beyond the visible
// tiles.
void outline(HDC dc, int left, int top, int right, int bottom, bool open_left, bool open_right)
{
    fill(dc, left, top, right, top + 2, SELECTION);
    fill(dc, left, bottom - 2, right, bottom, SELECTION);
    if (!open_left) fill(dc, left, top, left + 2, bottom, SELECTION);
    if (!open_right) fill(dc, right - 2, top, right, bottom, SELECTION);
}

void paint(HDC dc)
{
    RECT client;
    if (!GetClientRect(strip.window, &client)) return;
    fill(dc, 0, 0, client.right, client.bottom, BACKGROUND);
    const Project& p = host().project;
    int n = count();
    if (n == 0) return;
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, INK);
    // If the project shrank and no refresh has run yet, last can lie below strip.first; the loop
    // and the outline then draw nothing instead of reading past the frames.
    int last = std::min(n - 1, strip.first + tiles_shown() - 1);
    int playing = playing_frame();
    for (int f = strip.first; f <= last; ++f) {
        const Frame& frame = p.frames[f];
        int x = (f - strip.first) * STRIP_TILE_PITCH;
        if (frame.state.frame_flags & FRAME_FLAG_MARK) fill(dc, x + 3, 2, x + STRIP_TILE_PITCH - 3, 7, MARK);
        fill(dc, x + 3, 8, x + STRIP_TILE_PITCH - 3, 30, frame_colour(frame.picture));
        RECT label = {x + 2, 30, x + STRIP_TILE_PITCH - 2, 44};
        fill(dc, label.left, label.top, label.right, label.bottom, f == p.current ? CURRENT_LABEL : LABEL);
        std::string number = std::to_string(frame.identity);
        DrawTextA(dc, number.c_str(), (int)number.size(), &label,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The playing bar wins when the playing frame is also the current one, since both use the
        // same rows.
        if (f == playing) fill(dc, x + 2, 47, x + STRIP_TILE_PITCH - 2, 53, PLAYING);
        else if (f == p.current) fill(dc, x + 2, 47, x + STRIP_TILE_PITCH - 2, 53, INK);
    }
    // The ends may come in either order. With tiles 10 to 19 shown, a selection of 5 to 12 is
    // clipped to 10 to 12 and outlined from x 0 to 72 with its left side open. A selection of -1
    // to -1 leaves from above to and draws nothing.
    int start = std::min(p.selection_start, p.selection_end), end = std::max(p.selection_start, p.selection_end);
    int from = std::max(start, strip.first), to = std::min(end, last);
    if (from <= to)
        outline(dc, (from - strip.first) * STRIP_TILE_PITCH, 0, (to - strip.first + 1) * STRIP_TILE_PITCH, 46,
                start < strip.first, end > last);
    SelectObject(dc, old_font);
}

// The frame under a client x, kept inside the project.
int frame_at(int x)
{
    // Integer division rounds toward zero, so x = -5 would land on the first tile. The explicit -1
    // lets a drag past the left edge reach the frame before it.
    int f = strip.first + (x < 0 ? -1 : x / STRIP_TILE_PITCH);
    return std::max(0, std::min(f, count() - 1));
}

void on_mouse(UINT message, int x)
{
    Project& p = host().project;
    if (count() == 0) return;
    int f = frame_at(x);
    switch (message) {
    case WM_LBUTTONDOWN:
        strip.anchor = f;
        strip.dragging = false;
        // The capture keeps moves and the release coming when the pointer leaves the strip.
        SetCapture(strip.window);
        break;
    case WM_MOUSEMOVE:
        // A negative anchor means the button did not go down on a tile, so plain hovering changes
        // nothing.
        if (strip.anchor < 0 || (f == strip.anchor && !strip.dragging)) break;
        strip.dragging = true;
        p.selection_start = std::min(strip.anchor, f);
        p.selection_end = std::max(strip.anchor, f);
        refresh_frame_strip();
        break;
    case WM_LBUTTONUP:
        if (strip.anchor < 0) break;
        // A click on the frame that is already current does not run the callback. The new frame is
        // stored first, so the callback sees it.
        if (!strip.dragging && f == strip.anchor && f != p.current) {
            p.current = f;
            if (strip.on_current_moved) strip.on_current_moved();
        }
        strip.anchor = -1;
        strip.dragging = false;
        if (GetCapture() == strip.window) ReleaseCapture();
        refresh_frame_strip();
        break;
    }
}

void on_scroll(int code)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // WM_HSCROLL carries only 16 bits of the thumb position; the scroll bar's own track position
    // has the full range.
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(strip.window, SB_HORZ, &info);
    int page = tiles_shown();
    switch (code) {
    case SB_LINELEFT: set_first(strip.first - 1); break;
    case SB_LINERIGHT: set_first(strip.first + 1); break;
    case SB_PAGELEFT: set_first(strip.first - page); break;
    case SB_PAGERIGHT: set_first(strip.first + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: set_first(info.nTrackPos); break;
    }
}

LRESULT CALLBACK strip_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint((HDC)wparam);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // the paint covers the whole client area
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // The cast keeps the sign: under capture, a point left of the client area arrives as 65535
        // and has to become -1.
        on_mouse(message, (short)LOWORD(lparam));
        return 0;
    // Losing the capture ends the drag, but the selection made so far stays in the project.
    case WM_CAPTURECHANGED:
        strip.anchor = -1;
        strip.dragging = false;
        return 0;
    case WM_HSCROLL:
        on_scroll(LOWORD(wparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

// Hues a golden angle apart: neighbouring pictures never look alike and
// a hundred frames stay tellable apart.
COLORREF frame_colour(int picture)
{
    unsigned step = (unsigned)picture * 2654435769u;   // 2^32 / golden ratio
    // The top 10 bits, 0 to 1023, are scaled to at most 1528, so sector is 0 to 5. Picture 1 gives
    // 632, hue 944, sector 3 and rise 179, hence RGB(90, 134, 235).
    int hue = (int)(step >> 22) * 6 * 255 / 1024;       // 0 .. 6 * 255
    int sector = hue / 255, rise = hue % 255;
    const int high = 235, low = 90;
    int up = low + (high - low) * rise / 255, down = high - (high - low) * rise / 255;
    switch (sector) {
    case 0: return RGB(high, up, low);
    case 1: return RGB(down, high, low);
    case 2: return RGB(low, high, up);
    case 3: return RGB(low, down, high);
    case 4: return RGB(up, low, high);
    default: return RGB(high, low, down);
    }
}

HWND create_frame_strip(HWND parent, int x, int y, int width, void (*on_current_moved)())
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    if (!GetClassInfoA(instance, STRIP_CLASS, &wc)) {
        wc.lpfnWndProc = strip_proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = STRIP_CLASS;
        if (!RegisterClassA(&wc)) return nullptr;
    }
    // AdjustWindowRectEx leaves scroll bars out of its sum, so the bar's height is added by hand
    // to keep the client area at STRIP_HEIGHT.
    RECT r = {0, 0, width, STRIP_HEIGHT};
    AdjustWindowRectEx(&r, WS_CHILD | WS_HSCROLL, FALSE, 0);
    r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    strip.window = CreateWindowExA(0, STRIP_CLASS, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL, x, y, width,
                                   r.bottom - r.top, parent, nullptr, instance, nullptr);
    strip.on_current_moved = on_current_moved;
    strip.first = 0;
    strip.shown = Shown();
    if (strip.window) refresh_frame_strip();
    return strip.window;
}

// A null window ends the following: playing_frame then reports -1.
void strip_follow_player(HWND player_window) { strip.player = player_window; }

void refresh_frame_strip()
{
    if (!strip.window) return;
    const Project& p = host().project;
    Shown now;
    now.open = p.open;
    if (p.open) now.frames = p.frames;
    now.current = p.current;
    now.selection_start = p.selection_start;
    now.selection_end = p.selection_end;
    now.playing = playing_frame();
    bool moved = now.current != strip.shown.current || now.frames.size() != strip.shown.frames.size();
    bool changed = moved || now.open != strip.shown.open || now.selection_start != strip.shown.selection_start ||
                   now.selection_end != strip.shown.selection_end || now.playing != strip.shown.playing;
    // The index is valid in both lists, because differing sizes have already set changed and keep
    // the loop from running.
    for (size_t i = 0; !changed && i < now.frames.size(); ++i) {
        const Frame &a = now.frames[i], &b = strip.shown.frames[i];
        changed = a.identity != b.identity || a.picture != b.picture ||
                  a.state.frame_flags != b.state.frame_flags;
    }
    set_first(strip.first);   // the project may have shrunk
    // Scrolls only when the playing frame changes, so a refresh in between leaves the user's own
    // scrolling alone. The current frame is followed only while nothing plays.
    if (now.playing >= 0 && now.playing != strip.shown.playing) scroll_into_view(now.playing);
    else if (moved && now.playing < 0) scroll_into_view(now.current);
    if (changed) InvalidateRect(strip.window, nullptr, FALSE);
    strip.shown = now;
}

HWND frame_strip_window() { return strip.window; }
int strip_first_frame() { return strip.first; }
int strip_tiles_shown() { return tiles_shown(); }
int strip_playing_frame() { return playing_frame(); }

POINT strip_point(int frame, int y)
{
    POINT p = {-1, y};
    // The x is the middle of the tile: with first 10, frame 12 gives 2 * 24 + 12 = 60.
    if (frame >= strip.first && frame < strip.first + tiles_shown() && frame < count())
        p.x = (frame - strip.first) * STRIP_TILE_PITCH + STRIP_TILE_PITCH / 2;
    return p;
}

}  // namespace testhost
