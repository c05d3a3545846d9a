// USER objects the plug-in makes and must destroy: menus, icons and cursors
// it creates, accelerator tables. The system has a few thousand per process;
// one made per message and never destroyed runs the host out of them. Under
// Wine GetGuiResources answers 0, so they are counted through the plug-in's
// imports. Shared icons and cursors (LoadIcon, LoadCursor, LoadImage with
// LR_SHARED) belong to the system and are not counted.
#include "check.h"

#include "import_hook.h"
#include "resource_watch_parts.h"

#include <limits.h>
#include <stdlib.h>
#include <shlobj.h>
#include <string.h>

#include <algorithm>

#include <map>

namespace filter_check {

namespace {

struct Made {
    const char* kind;      // "menu", "icon", "cursor", "accelerator table"
    const char* made_by;
    int serial;
    std::string made_in;
};
std::map<void*, Made> live;
int made_so_far = 0;

void* note(void* handle, const char* kind, const char* made_by)
{
    if (handle && !live.count(handle))
        live[handle] = {kind, made_by, ++made_so_far, testhost::watch::context_now()};
    return handle;
}

template <class H>
H made(H handle, const char* made_by, const char* kind = "icon")
{
    return (H)note((void*)handle, kind, made_by);
}

HMENU made_menu(HMENU menu, const char* made_by) { return made(menu, made_by, "menu"); }

BOOL gone(void* handle, BOOL destroyed)
{
    if (destroyed) live.erase(handle);
    return destroyed;
}

HMENU WINAPI create_menu() { return made_menu(CreateMenu(), "CreateMenu"); }
HMENU WINAPI create_popup_menu() { return made_menu(CreatePopupMenu(), "CreatePopupMenu"); }
HMENU WINAPI load_menu_a(HINSTANCE i, LPCSTR n) { return made_menu(LoadMenuA(i, n), "LoadMenuA"); }
HMENU WINAPI load_menu_w(HINSTANCE i, LPCWSTR n) { return made_menu(LoadMenuW(i, n), "LoadMenuW"); }
BOOL WINAPI destroy_menu(HMENU m) { return gone(m, DestroyMenu(m)); }
HMENU WINAPI load_menu_indirect_a(const MENUTEMPLATEA* m)
{
    return made_menu(LoadMenuIndirectA(m), "LoadMenuIndirectA");
}
HMENU WINAPI load_menu_indirect_w(const MENUTEMPLATEW* m)
{
    return made_menu(LoadMenuIndirectW(m), "LoadMenuIndirectW");
}
HICON WINAPI create_icon_indirect(PICONINFO info)
{
    return made(CreateIconIndirect(info), "CreateIconIndirect", info && !info->fIcon ? "cursor" : "icon");
}
HICON WINAPI create_icon(HINSTANCE i, int w, int h, BYTE planes, BYTE bits, const BYTE* and_bits,
                         const BYTE* xor_bits)
{
    return made(CreateIcon(i, w, h, planes, bits, and_bits, xor_bits), "CreateIcon");
}
HCURSOR WINAPI create_cursor(HINSTANCE i, int x, int y, int w, int h, const void* and_bits,
                             const void* xor_bits)
{
    return made(CreateCursor(i, x, y, w, h, and_bits, xor_bits), "CreateCursor", "cursor");
}
HICON WINAPI create_icon_from_resource_ex(PBYTE bits, DWORD size, BOOL icon, DWORD version,
                                          int cx, int cy, UINT flags)
{
    HICON h = CreateIconFromResourceEx(bits, size, icon, version, cx, cy, flags);
    return flags & LR_SHARED ? h : made(h, "CreateIconFromResourceEx", icon ? "icon" : "cursor");
}
HANDLE WINAPI copy_image(HANDLE h, UINT type, int cx, int cy, UINT flags)
{
    HANDLE copy = CopyImage(h, type, cx, cy, flags);
    if (copy && (flags & LR_COPYDELETEORG) && copy != h) live.erase(h);
    return type == IMAGE_BITMAP || copy == h ? copy
           : made(copy, "CopyImage", type == IMAGE_CURSOR ? "cursor" : "icon");
}
HCURSOR WINAPI load_cursor_from_file_a(LPCSTR n)
{
    return made(LoadCursorFromFileA(n), "LoadCursorFromFileA", "cursor");
}
HCURSOR WINAPI load_cursor_from_file_w(LPCWSTR n)
{
    return made(LoadCursorFromFileW(n), "LoadCursorFromFileW", "cursor");
}
// What ExtractIcon answers for a file without icons is 1, no icon.
HICON extracted(HICON icon, const char* made_by)
{
    return icon == (HICON)1 ? icon : made(icon, made_by);
}
HICON WINAPI extract_icon_a(HINSTANCE i, LPCSTR file, UINT n)
{
    return extracted(ExtractIconA(i, file, n), "ExtractIconA");
}
HICON WINAPI extract_icon_w(HINSTANCE i, LPCWSTR file, UINT n)
{
    return extracted(ExtractIconW(i, file, n), "ExtractIconW");
}
void extracted_all(HICON* large, HICON* small, UINT got, const char* made_by)
{
    if (got == UINT_MAX) return;
    for (UINT n = 0; n < got; ++n) {
        if (large) made(large[n], made_by);
        if (small) made(small[n], made_by);
    }
}
UINT WINAPI extract_icon_ex_a(LPCSTR file, int first, HICON* large, HICON* small, UINT n)
{
    UINT got = ExtractIconExA(file, first, large, small, n);
    if (first != -1) extracted_all(large, small, got > n ? n : got, "ExtractIconExA");
    return got;
}
UINT WINAPI extract_icon_ex_w(LPCWSTR file, int first, HICON* large, HICON* small, UINT n)
{
    UINT got = ExtractIconExW(file, first, large, small, n);
    if (first != -1) extracted_all(large, small, got > n ? n : got, "ExtractIconExW");
    return got;
}
HICON WINAPI copy_icon(HICON icon) { return made(CopyIcon(icon), "CopyIcon"); }
BOOL WINAPI destroy_icon(HICON icon) { return gone(icon, DestroyIcon(icon)); }
BOOL WINAPI destroy_cursor(HCURSOR cursor) { return gone(cursor, DestroyCursor(cursor)); }
HANDLE WINAPI load_image_a(HINSTANCE i, LPCSTR n, UINT type, int cx, int cy, UINT flags)
{
    HANDLE h = LoadImageA(i, n, type, cx, cy, flags);
    return type != IMAGE_BITMAP && !(flags & LR_SHARED)
               ? made(h, "LoadImageA", type == IMAGE_CURSOR ? "cursor" : "icon") : h;
}
HANDLE WINAPI load_image_w(HINSTANCE i, LPCWSTR n, UINT type, int cx, int cy, UINT flags)
{
    HANDLE h = LoadImageW(i, n, type, cx, cy, flags);
    return type != IMAGE_BITMAP && !(flags & LR_SHARED)
               ? made(h, "LoadImageW", type == IMAGE_CURSOR ? "cursor" : "icon") : h;
}
HACCEL WINAPI create_accelerators_a(LPACCEL a, int n)
{
    return made(CreateAcceleratorTableA(a, n), "CreateAcceleratorTableA", "accelerator table");
}
HACCEL WINAPI create_accelerators_w(LPACCEL a, int n)
{
    return made(CreateAcceleratorTableW(a, n), "CreateAcceleratorTableW", "accelerator table");
}
BOOL WINAPI destroy_accelerators(HACCEL a) { return gone(a, DestroyAcceleratorTable(a)); }

// The drop the host hands with WM_DROPFILES: read and finished or not.
HDROP handed;
DropUse drop_use;

void note_drop_read(HDROP drop)
{
    if (drop && drop == handed) drop_use.read = true;
}
UINT WINAPI drag_query_file_a(HDROP d, UINT n, LPSTR to, UINT size)
{
    note_drop_read(d);
    return DragQueryFileA(d, n, to, size);
}
UINT WINAPI drag_query_file_w(HDROP d, UINT n, LPWSTR to, UINT size)
{
    note_drop_read(d);
    return DragQueryFileW(d, n, to, size);
}
BOOL WINAPI drag_query_point(HDROP d, POINT* at)
{
    note_drop_read(d);
    return DragQueryPoint(d, at);
}
void WINAPI drag_finish(HDROP d)
{
    if (d && d == handed) {
        if (drop_use.finished) return;   // a second finish would free it twice
        drop_use.finished = true;
    }
    DragFinish(d);
}

// Window classes the module registered, by name, and where.
std::vector<OwnClass> classes;

ATOM registered_class(ATOM atom, HINSTANCE instance, const std::string& name)
{
    if (atom) classes.push_back({instance, name, testhost::watch::context_now()});
    return atom;
}
std::string class_name(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? format("#%u", (unsigned)(UINT_PTR)name) : std::string(name);
}
std::string class_name(LPCWSTR name)
{
    if (IS_INTRESOURCE(name)) return format("#%u", (unsigned)(UINT_PTR)name);
    char narrow[256] = "";
    WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}
ATOM WINAPI register_class_a(const WNDCLASSA* c)
{
    return registered_class(RegisterClassA(c), c->hInstance, class_name(c->lpszClassName));
}
ATOM WINAPI register_class_w(const WNDCLASSW* c)
{
    return registered_class(RegisterClassW(c), c->hInstance, class_name(c->lpszClassName));
}
ATOM WINAPI register_class_ex_a(const WNDCLASSEXA* c)
{
    return registered_class(RegisterClassExA(c), c->hInstance, class_name(c->lpszClassName));
}
ATOM WINAPI register_class_ex_w(const WNDCLASSEXW* c)
{
    return registered_class(RegisterClassExW(c), c->hInstance, class_name(c->lpszClassName));
}

// System hot keys are recorded, never registered: the checks run side by
// side in processes of their own, and a key one of them took would make the
// others' registration fail. Taken twice, by id or by key, a key fails as
// the system fails it.
std::vector<HotKey> hot_keys;

// A window's hot keys go with it.
void forget_hot_keys_of_gone_windows()
{
    hot_keys.erase(std::remove_if(hot_keys.begin(), hot_keys.end(),
                                  [](const HotKey& h) { return h.window && !IsWindow(h.window); }),
                   hot_keys.end());
}

BOOL WINAPI register_hot_key(HWND window, int id, UINT modifiers, UINT key)
{
    forget_hot_keys_of_gone_windows();
    for (const HotKey& h : hot_keys)
        if ((h.window == window && h.id == id) ||
            (h.key == key && (h.modifiers & 0xF) == (modifiers & 0xF))) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    hot_keys.push_back({window, id, modifiers, key, testhost::watch::context_now()});
    return TRUE;
}

BOOL WINAPI unregister_hot_key(HWND window, int id)
{
    for (auto at = hot_keys.begin(); at != hot_keys.end(); ++at)
        if (at->window == window && at->id == id) {
            hot_keys.erase(at);
            return TRUE;
        }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}

// A menu's modal loop waits for the user; here the user closes it at once.
// The menu window's creation wakes the loop with a message, and the loop's
// message filter ends it. A dialog's is woken the same way.
HHOOK creation_hook, filter_hook;

// A modal dialog's loop waits for the user too (a "Set step..." box, a file
// dialog): the user cancels it, as with Esc; one that takes no Cancel is
// closed, and one that takes neither is confirmed. All three go at the
// loop's first message, before the dialog is shown: the first that ends it
// wins, and the rest go with the dialog. (Under Wine a dialog shown and
// hidden at once costs two seconds.)
HWND cancelled_dialog = nullptr;

void cancel_dialog(const MSG* m)
{
    HWND dialog = m && m->hwnd ? GetAncestor(m->hwnd, GA_ROOT) : nullptr;
    if (!dialog || dialog == cancelled_dialog) return;
    cancelled_dialog = dialog;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK on_window_creation(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_CREATEWND) {
        char cls[16] = "";
        if (GetClassNameA((HWND)wparam, cls, sizeof cls) &&
            (lstrcmpA(cls, "#32768") == 0 || lstrcmpA(cls, "#32770") == 0))
            PostMessageA((HWND)wparam, WM_NULL, 0, 0);
    }
    // A new dialog may come with the handle of one gone.
    if (code == HCBT_DESTROYWND && (HWND)wparam == cancelled_dialog) cancelled_dialog = nullptr;
    return CallNextHookEx(creation_hook, code, wparam, lparam);
}

// The system's own dialogs (a file to open or save, a colour, a font, a
// folder) are cancelled by the user at once, before they are made: under
// Wine each is shown for two seconds, and its shell keeps registry keys of
// its own open.
BOOL WINAPI cancelled_common_dialog(void*) { return FALSE; }
void* WINAPI cancelled_folder_dialog(void*) { return nullptr; }

LRESULT CALLBACK on_modal_message(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == MSGF_MENU) EndMenu();
    if (code == MSGF_DIALOGBOX) cancel_dialog((const MSG*)lparam);
    return CallNextHookEx(filter_hook, code, wparam, lparam);
}

}  // namespace

std::vector<OwnClass> registered_classes()
{
    std::vector<OwnClass> out;
    for (auto at = classes.begin(); at != classes.end();) {
        WNDCLASSA info;
        bool still = at->name[0] == '#'
                         ? GetClassInfoA(at->instance, MAKEINTATOM(atoi(at->name.c_str() + 1)), &info)
                         : GetClassInfoA(at->instance, at->name.c_str(), &info);
        if (still) {
            out.push_back(*at);
            ++at;
        } else {
            at = classes.erase(at);
        }
    }
    return out;
}

std::vector<HotKey> live_hot_keys()
{
    forget_hot_keys_of_gone_windows();
    return hot_keys;
}

HDROP hand_drop(const char* path)
{
    size_t length = strlen(path) + 2;   // the list ends with an empty name
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + length);
    DROPFILES* d = memory ? (DROPFILES*)GlobalLock(memory) : nullptr;
    if (!d) {
        if (memory) GlobalFree(memory);
        return nullptr;
    }
    d->pFiles = sizeof(DROPFILES);
    d->pt.x = d->pt.y = 8;
    memcpy(d + 1, path, length - 1);
    GlobalUnlock(memory);
    handed = (HDROP)memory;
    drop_use = DropUse();
    return handed;
}

DropUse take_drop()
{
    DropUse use = drop_use;
    if (handed && !use.finished) GlobalFree(handed);
    handed = nullptr;
    drop_use = DropUse();
    return use;
}

void dismiss_menus()
{
    if (creation_hook) return;
    creation_hook = SetWindowsHookExA(WH_CBT, on_window_creation, nullptr, GetCurrentThreadId());
    filter_hook = SetWindowsHookExA(WH_MSGFILTER, on_modal_message, nullptr, GetCurrentThreadId());
}

// The caret the module made, until it destroys it (an edit control's own
// caret is made by the system, not through the module's imports).
HWND caret_made = nullptr;

BOOL WINAPI create_caret(HWND window, HBITMAP shape, int width, int height)
{
    BOOL ok = CreateCaret(window, shape, width, height);
    if (ok) caret_made = window;
    return ok;
}

BOOL WINAPI destroy_caret()
{
    caret_made = nullptr;
    return DestroyCaret();
}

HWND own_caret()
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (!caret_made || !GetGUIThreadInfo(GetCurrentThreadId(), &gui)) return nullptr;
    return gui.hwndCaret == caret_made ? caret_made : nullptr;
}

void cancel_system_dialogs(HMODULE module)
{
    for (const char* f : {"GetOpenFileNameA", "GetOpenFileNameW", "GetSaveFileNameA",
                          "GetSaveFileNameW", "ChooseColorA", "ChooseColorW", "ChooseFontA",
                          "ChooseFontW", "PrintDlgA", "PrintDlgW"})
        hook_import(module, "comdlg32.dll", f, (void*)cancelled_common_dialog);
    for (const char* f : {"SHBrowseForFolderA", "SHBrowseForFolderW"})
        hook_import(module, "shell32.dll", f, (void*)cancelled_folder_dialog);
}

void count_user_objects(HMODULE module)
{
    const struct { const char* function; void* replacement; } hooks[] = {
        {"CreateCaret", (void*)create_caret},
        {"DestroyCaret", (void*)destroy_caret},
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
        {"RegisterHotKey", (void*)register_hot_key},
        {"RegisterClassA", (void*)register_class_a},
        {"RegisterClassW", (void*)register_class_w},
        {"RegisterClassExA", (void*)register_class_ex_a},
        {"RegisterClassExW", (void*)register_class_ex_w},
        {"UnregisterHotKey", (void*)unregister_hot_key},
        {"LoadMenuIndirectA", (void*)load_menu_indirect_a},
        {"LoadMenuIndirectW", (void*)load_menu_indirect_w},
        {"CreateIcon", (void*)create_icon},
        {"CreateCursor", (void*)create_cursor},
        {"CreateIconFromResourceEx", (void*)create_icon_from_resource_ex},
        {"CopyImage", (void*)copy_image},
        {"LoadCursorFromFileA", (void*)load_cursor_from_file_a},
        {"LoadCursorFromFileW", (void*)load_cursor_from_file_w},
    };
    for (const auto& h : hooks) hook_import(module, "user32.dll", h.function, h.replacement);
    const struct { const char* function; void* replacement; } shell[] = {
        {"ExtractIconA", (void*)extract_icon_a},
        {"ExtractIconW", (void*)extract_icon_w},
        {"ExtractIconExA", (void*)extract_icon_ex_a},
        {"ExtractIconExW", (void*)extract_icon_ex_w},
        {"DragQueryFileA", (void*)drag_query_file_a},
        {"DragQueryFileW", (void*)drag_query_file_w},
        {"DragQueryPoint", (void*)drag_query_point},
        {"DragFinish", (void*)drag_finish},
    };
    for (const auto& h : shell) hook_import(module, "shell32.dll", h.function, h.replacement);
}

// A menu destroyed with the window it belongs to, or as a submenu of
// another, is gone without DestroyMenu: only those still there count.
int live_user_objects()
{
    for (auto at = live.begin(); at != live.end();)
        at = at->second.kind[0] == 'm' && !IsMenu((HMENU)at->first) ? live.erase(at)
                                                                     : std::next(at);
    return (int)live.size();
}

std::vector<const void*> live_user_object_handles()
{
    live_user_objects();
    std::vector<const void*> out;
    for (const auto& o : live) out.push_back(o.first);
    return out;
}

const char* user_object_kind(const void* handle)
{
    auto at = live.find((void*)handle);
    return at == live.end() ? "USER object" : at->second.kind;
}

int user_objects_made() { return made_so_far; }

std::string user_growth(int made_before)
{
    live_user_objects();
    std::vector<const Made*> grown;
    for (const auto& o : live)
        if (o.second.serial > made_before) grown.push_back(&o.second);
    if (grown.empty()) return "";
    std::sort(grown.begin(), grown.end(), [](const Made* a, const Made* b) { return a->serial < b->serial; });
    std::map<std::string, int> groups;
    std::vector<std::string> order;
    for (const Made* m : grown) {
        std::string key = format("%s (%s)", m->kind, m->made_by);
        if (!groups[key]++) order.push_back(key);
    }
    std::vector<std::string> parts;
    for (const std::string& k : order) {
        size_t kind_end = k.find(" (");
        parts.push_back(format("%d %s%s", groups[k],
                               groups[k] == 1 ? k.c_str() : plural(k.substr(0, kind_end).c_str()).c_str(),
                               groups[k] == 1 ? "" : k.c_str() + kind_end));
    }
    std::string out = ": " + join_capped(parts);
    if (!grown.front()->made_in.empty()) out += ", the first made in " + grown.front()->made_in;
    return out;
}

}  // namespace filter_check
