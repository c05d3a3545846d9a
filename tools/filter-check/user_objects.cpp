// USER objects the plug-in makes and must destroy: menus, icons and cursors
// it creates, accelerator tables. The system has a few thousand per process;
// one made per message and never destroyed runs the host out of them. Under
// Wine GetGuiResources answers 0, so they are counted through the plug-in's
// imports. Shared icons and cursors (LoadIcon, LoadCursor, LoadImage with
// LR_SHARED) belong to the system and are not counted.
#include "check.h"

#include "import_hook.h"

#include <map>

namespace filter_check {

namespace {

std::map<void*, bool> live;   // handle -> a menu

template <class H>
H made(H handle)
{
    if (handle) live[(void*)handle] = false;
    return handle;
}

HMENU made_menu(HMENU menu)
{
    if (menu) live[(void*)menu] = true;
    return menu;
}

BOOL gone(void* handle, BOOL destroyed)
{
    if (destroyed) live.erase(handle);
    return destroyed;
}

HMENU WINAPI create_menu() { return made_menu(CreateMenu()); }
HMENU WINAPI create_popup_menu() { return made_menu(CreatePopupMenu()); }
HMENU WINAPI load_menu_a(HINSTANCE i, LPCSTR n) { return made_menu(LoadMenuA(i, n)); }
HMENU WINAPI load_menu_w(HINSTANCE i, LPCWSTR n) { return made_menu(LoadMenuW(i, n)); }
BOOL WINAPI destroy_menu(HMENU m) { return gone(m, DestroyMenu(m)); }
HICON WINAPI create_icon_indirect(PICONINFO info) { return made(CreateIconIndirect(info)); }
HICON WINAPI copy_icon(HICON icon) { return made(CopyIcon(icon)); }
BOOL WINAPI destroy_icon(HICON icon) { return gone(icon, DestroyIcon(icon)); }
BOOL WINAPI destroy_cursor(HCURSOR cursor) { return gone(cursor, DestroyCursor(cursor)); }
HANDLE WINAPI load_image_a(HINSTANCE i, LPCSTR n, UINT type, int cx, int cy, UINT flags)
{
    HANDLE h = LoadImageA(i, n, type, cx, cy, flags);
    return type != IMAGE_BITMAP && !(flags & LR_SHARED) ? made(h) : h;
}
HANDLE WINAPI load_image_w(HINSTANCE i, LPCWSTR n, UINT type, int cx, int cy, UINT flags)
{
    HANDLE h = LoadImageW(i, n, type, cx, cy, flags);
    return type != IMAGE_BITMAP && !(flags & LR_SHARED) ? made(h) : h;
}
HACCEL WINAPI create_accelerators_a(LPACCEL a, int n) { return made(CreateAcceleratorTableA(a, n)); }
HACCEL WINAPI create_accelerators_w(LPACCEL a, int n) { return made(CreateAcceleratorTableW(a, n)); }
BOOL WINAPI destroy_accelerators(HACCEL a) { return gone(a, DestroyAcceleratorTable(a)); }

}  // namespace

void count_user_objects(HMODULE module)
{
    const struct { const char* function; void* replacement; } hooks[] = {
        {"CreateMenu", (void*)create_menu},
        {"CreatePopupMenu", (void*)create_popup_menu},
        {"LoadMenuA", (void*)load_menu_a},
        {"LoadMenuW", (void*)load_menu_w},
        {"DestroyMenu", (void*)destroy_menu},
        {"CreateIconIndirect", (void*)create_icon_indirect},
        {"CopyIcon", (void*)copy_icon},
        {"DestroyIcon", (void*)destroy_icon},
        {"DestroyCursor", (void*)destroy_cursor},
        {"LoadImageA", (void*)load_image_a},
        {"LoadImageW", (void*)load_image_w},
        {"CreateAcceleratorTableA", (void*)create_accelerators_a},
        {"CreateAcceleratorTableW", (void*)create_accelerators_w},
        {"DestroyAcceleratorTable", (void*)destroy_accelerators},
    };
    for (const auto& h : hooks) hook_import(module, "user32.dll", h.function, h.replacement);
}

// A menu destroyed with the window it belongs to, or as a submenu of
// another, is gone without DestroyMenu: only those still there count.
int live_user_objects()
{
    for (auto at = live.begin(); at != live.end();)
        at = at->second && !IsMenu((HMENU)at->first) ? live.erase(at) : std::next(at);
    return (int)live.size();
}

}  // namespace filter_check
