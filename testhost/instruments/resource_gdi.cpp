// The GDI part of the resource watch: pens, brushes, fonts, bitmaps,
// regions and DCs the watched modules made or borrowed (GetDC, BeginPaint)
// and not released.
#include "resource_watch_parts.h"

#include <algorithm>

namespace testhost {

namespace {

using namespace watch;

// Each live object with what made it, when, and where the watcher says it was.
std::map<HGDIOBJ, WatchedGdiObject>* gdi_objects = nullptr;
// Null until watch_context() sets it, and context_now() then gives an empty string. It is called
// anew for each object recorded, so the function must stay callable as long as the hooks are in
// use.
std::string (*describe_context)() = nullptr;

// The create and borrow hooks wrap their real call in this one. The real function runs first, as
// an argument, and its result is handed back unchanged whether or not it was recorded, so the
// module sees what it would see without the watch.
HGDIOBJ note_gdi(const char* made_by, HGDIOBJ object)
{
    // A failed creation leaves nothing to release, so it gets no record and no serial.
    if (!object) return object;
    if (!gdi_objects) gdi_objects = new std::map<HGDIOBJ, WatchedGdiObject>();
    // A handle still on record keeps its first record and is not tallied again. Two GetDC calls
    // that yield the same DC, as a window with its own DC gives, make one live object. Tallying
    // both would leave live_gdi_objects too high, since note_gdi_gone takes off one for each
    // record erased.
    if (gdi_objects->count(object)) return object;
    WatchedGdiObject& o = (*gdi_objects)[object];
    o.object = object;
    o.made_by = made_by;
    // gdi_made only goes up here, and deletion does not lower it, so a serial tells the order of
    // creation. With gdi_made at 6, the next object gets serial 7 even if the six before it are
    // gone.
    o.serial = ++tally.gdi_made;
    // Taken now, because by the time a leak is listed the context has moved on.
    o.made_in = context_now();
    ++tally.live_gdi_objects;
    return object;
}

// The counterpart of note_gdi for every release hook, whether the object was deleted or a DC given
// back.
void note_gdi_gone(HGDIOBJ object)
{
    // erase() returns 1 for a recorded handle and 0 for one never noted, such as a stock object,
    // so the tally falls only when a record really goes.
    if (gdi_objects && gdi_objects->erase(object)) --tally.live_gdi_objects;
}

// The pattern of the creation hooks: the same signature and calling convention as the real
// function, all arguments passed through, and the function's name kept as made_by for the report.
HFONT WINAPI hook_CreateFontA(int h, int w, int esc, int orient, int weight, DWORD italic,
                              DWORD underline, DWORD strike, DWORD charset, DWORD precision,
                              DWORD clip, DWORD quality, DWORD pitch, LPCSTR face)
{
    return (HFONT)note_gdi("CreateFontA",
                           CreateFontA(h, w, esc, orient, weight, italic, underline, strike,
                                       charset, precision, clip, quality, pitch, face));
}

HFONT WINAPI hook_CreateFontIndirectA(const LOGFONTA* font)
{
    return (HFONT)note_gdi("CreateFontIndirectA", CreateFontIndirectA(font));
}

HBRUSH WINAPI hook_CreateSolidBrush(COLORREF color)
{
    return (HBRUSH)note_gdi("CreateSolidBrush", CreateSolidBrush(color));
}

HBRUSH WINAPI hook_CreateBrushIndirect(const LOGBRUSH* brush)
{
    return (HBRUSH)note_gdi("CreateBrushIndirect", CreateBrushIndirect(brush));
}

// The brush is an object apart from the bitmap it was made from. Deleting one does not delete the
// other, so each keeps its own record until its own DeleteObject.
HBRUSH WINAPI hook_CreatePatternBrush(HBITMAP bitmap)
{
    return (HBRUSH)note_gdi("CreatePatternBrush", CreatePatternBrush(bitmap));
}

HPEN WINAPI hook_CreatePen(int style, int width, COLORREF color)
{
    return (HPEN)note_gdi("CreatePen", CreatePen(style, width, color));
}

// A memory DC is made, not borrowed: its record ends with DeleteDC, while those from GetDC end
// with ReleaseDC.
HDC WINAPI hook_CreateCompatibleDC(HDC dc)
{
    return (HDC)note_gdi("CreateCompatibleDC", CreateCompatibleDC(dc));
}

HBITMAP WINAPI hook_CreateCompatibleBitmap(HDC dc, int w, int h)
{
    return (HBITMAP)note_gdi("CreateCompatibleBitmap", CreateCompatibleBitmap(dc, w, h));
}

HBITMAP WINAPI hook_CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data)
{
    return (HBITMAP)note_gdi("CreateBitmap", CreateBitmap(w, h, planes, bits, data));
}

// The pixel memory handed out through bits is not recorded here; only the bitmap handle is, and
// DeleteObject on it ends the record.
HBITMAP WINAPI hook_CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset)
{
    return (HBITMAP)note_gdi("CreateDIBSection", CreateDIBSection(dc, info, usage, bits, section, offset));
}

HRGN WINAPI hook_CreateRectRgn(int l, int t, int r, int b)
{
    return (HRGN)note_gdi("CreateRectRgn", CreateRectRgn(l, t, r, b));
}

// The wide variants have hooks of their own because a module imports them under separate names,
// and the record then tells which one was called.
HFONT WINAPI hook_CreateFontW(int h, int w, int esc, int orient, int weight, DWORD italic,
                              DWORD underline, DWORD strike, DWORD charset, DWORD precision,
                              DWORD clip, DWORD quality, DWORD pitch, LPCWSTR face)
{
    return (HFONT)note_gdi("CreateFontW",
                           CreateFontW(h, w, esc, orient, weight, italic, underline, strike,
                                       charset, precision, clip, quality, pitch, face));
}

HFONT WINAPI hook_CreateFontIndirectW(const LOGFONTW* font)
{
    return (HFONT)note_gdi("CreateFontIndirectW", CreateFontIndirectW(font));
}

HBRUSH WINAPI hook_CreateHatchBrush(int hatch, COLORREF color)
{
    return (HBRUSH)note_gdi("CreateHatchBrush", CreateHatchBrush(hatch, color));
}

HBRUSH WINAPI hook_CreateDIBPatternBrushPt(const void* packed, UINT usage)
{
    return (HBRUSH)note_gdi("CreateDIBPatternBrushPt", CreateDIBPatternBrushPt(packed, usage));
}

HPEN WINAPI hook_CreatePenIndirect(const LOGPEN* pen)
{
    return (HPEN)note_gdi("CreatePenIndirect", CreatePenIndirect(pen));
}

HPEN WINAPI hook_ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count,
                              const DWORD* dashes)
{
    return (HPEN)note_gdi("ExtCreatePen", ExtCreatePen(style, width, brush, count, dashes));
}

HBITMAP WINAPI hook_CreateBitmapIndirect(const BITMAP* bitmap)
{
    return (HBITMAP)note_gdi("CreateBitmapIndirect", CreateBitmapIndirect(bitmap));
}

HBITMAP WINAPI hook_CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                   const void* bits, const BITMAPINFO* info, UINT usage)
{
    return (HBITMAP)note_gdi("CreateDIBitmap", CreateDIBitmap(dc, header, init, bits, info, usage));
}

HRGN WINAPI hook_CreateRectRgnIndirect(const RECT* r)
{
    return (HRGN)note_gdi("CreateRectRgnIndirect", CreateRectRgnIndirect(r));
}

HRGN WINAPI hook_CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    return (HRGN)note_gdi("CreateRoundRectRgn", CreateRoundRectRgn(l, t, r, b, w, h));
}

HRGN WINAPI hook_CreateEllipticRgn(int l, int t, int r, int b)
{
    return (HRGN)note_gdi("CreateEllipticRgn", CreateEllipticRgn(l, t, r, b));
}

HRGN WINAPI hook_CreatePolygonRgn(const POINT* points, int count, int mode)
{
    return (HRGN)note_gdi("CreatePolygonRgn", CreatePolygonRgn(points, count, mode));
}

HPALETTE WINAPI hook_CreatePalette(const LOGPALETTE* palette)
{
    return (HPALETTE)note_gdi("CreatePalette", CreatePalette(palette));
}

// Like a memory DC, this one is owned by the caller and leaves the record through DeleteDC.
HDC WINAPI hook_CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode)
{
    return (HDC)note_gdi("CreateDCA", CreateDCA(driver, device, port, mode));
}

HDC WINAPI hook_CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* mode)
{
    return (HDC)note_gdi("CreateDCW", CreateDCW(driver, device, port, mode));
}

// Exported by user32, yet the result is a GDI bitmap that the caller must delete, so it is
// recorded like one from CreateBitmap.
HBITMAP WINAPI hook_LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    return (HBITMAP)note_gdi("LoadBitmapA", LoadBitmapA(instance, name));
}

HBITMAP WINAPI hook_LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    return (HBITMAP)note_gdi("LoadBitmapW", LoadBitmapW(instance, name));
}

// The record goes only after the real call succeeds. A bitmap still selected into a DC, for
// instance, is not deleted, and so stays listed as live.
BOOL WINAPI hook_DeleteObject(HGDIOBJ object)
{
    BOOL ok = DeleteObject(object);
    if (ok) note_gdi_gone(object);
    return ok;
}

// A window's DC is borrowed from the system and must be given back.
HDC WINAPI hook_GetDC(HWND window) { return (HDC)note_gdi("GetDC", GetDC(window)); }
HDC WINAPI hook_GetWindowDC(HWND window) { return (HDC)note_gdi("GetWindowDC", GetWindowDC(window)); }
HDC WINAPI hook_GetDCEx(HWND window, HRGN clip, DWORD flags)
{
    return (HDC)note_gdi("GetDCEx", GetDCEx(window, clip, flags));
}

// ReleaseDC returns 0 when the DC was not released, and the record then stays.
int WINAPI hook_ReleaseDC(HWND window, HDC dc)
{
    int released = ReleaseDC(window, dc);
    if (released) note_gdi_gone(dc);
    return released;
}

// So is the one BeginPaint hands out, until EndPaint.
HDC WINAPI hook_BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    // The handle returned is also stored in paint->hdc, which is how hook_EndPaint finds the
    // record again.
    return (HDC)note_gdi("BeginPaint", BeginPaint(window, paint));
}

// The DC is read from the paint structure, as EndPaint takes no DC of its own. The null test
// guards that read; the call itself is passed on either way.
BOOL WINAPI hook_EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint) note_gdi_gone(paint->hdc);
    return EndPaint(window, paint);
}

// Takes off DCs made by CreateCompatibleDC, CreateDCA and CreateDCW, again only on success.
BOOL WINAPI hook_DeleteDC(HDC dc)
{
    BOOL ok = DeleteDC(dc);
    if (ok) note_gdi_gone(dc);
    return ok;
}

// Each row names the exporting DLL, the function and its hook. Fonts, pens and the like come from
// gdi32, while LoadBitmap and the calls that borrow a window's DC come from user32. A new creation
// hook records nothing until it has a row here, and its release function must be covered too, or
// its objects would stay live for good.
const ImportReplacement GDI_HOOKS[] = {
    {"gdi32.dll", "CreateFontA", (void*)hook_CreateFontA},
    {"gdi32.dll", "CreateFontIndirectA", (void*)hook_CreateFontIndirectA},
    {"gdi32.dll", "CreateSolidBrush", (void*)hook_CreateSolidBrush},
    {"gdi32.dll", "CreateBrushIndirect", (void*)hook_CreateBrushIndirect},
    {"gdi32.dll", "CreatePatternBrush", (void*)hook_CreatePatternBrush},
    {"gdi32.dll", "CreatePen", (void*)hook_CreatePen},
    {"gdi32.dll", "CreateCompatibleDC", (void*)hook_CreateCompatibleDC},
    {"gdi32.dll", "CreateCompatibleBitmap", (void*)hook_CreateCompatibleBitmap},
    {"gdi32.dll", "CreateBitmap", (void*)hook_CreateBitmap},
    {"gdi32.dll", "CreateDIBSection", (void*)hook_CreateDIBSection},
    {"gdi32.dll", "CreateRectRgn", (void*)hook_CreateRectRgn},
    {"gdi32.dll", "CreateFontW", (void*)hook_CreateFontW},
    {"gdi32.dll", "CreateFontIndirectW", (void*)hook_CreateFontIndirectW},
    {"gdi32.dll", "CreateHatchBrush", (void*)hook_CreateHatchBrush},
    {"gdi32.dll", "CreateDIBPatternBrushPt", (void*)hook_CreateDIBPatternBrushPt},
    {"gdi32.dll", "CreatePenIndirect", (void*)hook_CreatePenIndirect},
    {"gdi32.dll", "ExtCreatePen", (void*)hook_ExtCreatePen},
    {"gdi32.dll", "CreateBitmapIndirect", (void*)hook_CreateBitmapIndirect},
    {"gdi32.dll", "CreateDIBitmap", (void*)hook_CreateDIBitmap},
    {"gdi32.dll", "CreateRectRgnIndirect", (void*)hook_CreateRectRgnIndirect},
    {"gdi32.dll", "CreateRoundRectRgn", (void*)hook_CreateRoundRectRgn},
    {"gdi32.dll", "CreateEllipticRgn", (void*)hook_CreateEllipticRgn},
    {"gdi32.dll", "CreatePolygonRgn", (void*)hook_CreatePolygonRgn},
    {"gdi32.dll", "CreatePalette", (void*)hook_CreatePalette},
    {"gdi32.dll", "CreateDCA", (void*)hook_CreateDCA},
    {"gdi32.dll", "CreateDCW", (void*)hook_CreateDCW},
    {"user32.dll", "LoadBitmapA", (void*)hook_LoadBitmapA},
    {"user32.dll", "LoadBitmapW", (void*)hook_LoadBitmapW},
    {"gdi32.dll", "DeleteObject", (void*)hook_DeleteObject},
    {"gdi32.dll", "DeleteDC", (void*)hook_DeleteDC},
    {"user32.dll", "GetDC", (void*)hook_GetDC},
    {"user32.dll", "GetWindowDC", (void*)hook_GetWindowDC},
    {"user32.dll", "GetDCEx", (void*)hook_GetDCEx},
    {"user32.dll", "ReleaseDC", (void*)hook_ReleaseDC},
    {"user32.dll", "BeginPaint", (void*)hook_BeginPaint},
    {"user32.dll", "EndPaint", (void*)hook_EndPaint},
};

}  // namespace

// The table is private to this source, so this is the way it reaches the code that patches
// imports.
Replacements watch::gdi_replacements() { return replacements(GDI_HOOKS); }

// Copies of the live records, oldest first; empty when nothing was ever recorded.
std::vector<WatchedGdiObject> live_gdi_records()
{
    std::vector<WatchedGdiObject> out;
    if (gdi_objects)
        for (const auto& o : *gdi_objects) out.push_back(o.second);
    // The map is ordered by handle value, which says nothing of age, so the serial sets the order.
    std::sort(out.begin(), out.end(), [](const WatchedGdiObject& a, const WatchedGdiObject& b) {
        return a.serial < b.serial;
    });
    return out;
}

// Replaces any describer set before; null goes back to an empty context.
void watch_context(std::string (*describe)()) { describe_context = describe; }

// Shared by the parts of the watch: note_gdi stores the result with each object, and the memory
// part puts it before a logged violation.
std::string watch::context_now() { return describe_context ? describe_context() : std::string(); }

std::string watch_context_description() { return watch::context_now(); }

// Handles only, in handle order and not by age. The result is a copy, so a caller can delete
// objects while walking it without upsetting the map.
std::vector<HGDIOBJ> live_gdi_objects()
{
    std::vector<HGDIOBJ> out;
    if (gdi_objects)
        for (const auto& o : *gdi_objects) out.push_back(o.first);
    return out;
}

}  // namespace testhost
