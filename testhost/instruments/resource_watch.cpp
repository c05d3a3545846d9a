#include "resource_watch.h"

#include "import_hook.h"
#include "pe_image.h"

#include <stdlib.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <deque>
#include <map>
#include <set>

namespace testhost {

namespace {

WatchTally tally;
std::map<void*, long long>* blocks = nullptr;   // live block -> size
std::set<HGDIOBJ>* gdi_objects = nullptr;

// The allocation functions a test can count by name and make fail.
enum Allocator { ALLOC_GLOBAL, ALLOC_LOCAL, ALLOC_VIRTUAL, ALLOC_HEAP, ALLOC_MALLOC, ALLOC_COUNT };
const char* const ALLOCATOR_NAMES[ALLOC_COUNT] = {"GlobalAlloc", "LocalAlloc", "VirtualAlloc", "HeapAlloc",
                                                  "malloc"};
int allocator_calls[ALLOC_COUNT];
int failing_allocator = ALLOC_COUNT;
int failing_allocator_call = 0;

int allocator_of(const char* function)
{
    for (int n = 0; n < ALLOC_COUNT; ++n)
        if (strcmp(ALLOCATOR_NAMES[n], function) == 0) return n;
    return ALLOC_COUNT;
}

// Counts the call; true when it is the one a test made fail.
bool refuse(Allocator a)
{
    return ++allocator_calls[a] == failing_allocator_call && failing_allocator == a;
}

void note_alloc(void* block, long long bytes)
{
    if (!block) return;
    if (!blocks) blocks = new std::map<void*, long long>();
    ++tally.allocation_calls;
    auto it = blocks->find(block);
    if (it != blocks->end()) tally.live_bytes -= it->second;
    else ++tally.live_blocks;
    (*blocks)[block] = bytes;
    tally.live_bytes += bytes;
}

void note_free(void* block)
{
    if (!block || !blocks) return;
    auto it = blocks->find(block);
    if (it == blocks->end()) return;   // not made through a watched import
    tally.live_bytes -= it->second;
    --tally.live_blocks;
    blocks->erase(it);
}

HGDIOBJ note_gdi(HGDIOBJ object)
{
    if (!object) return object;
    if (!gdi_objects) gdi_objects = new std::set<HGDIOBJ>();
    if (gdi_objects->insert(object).second) ++tally.live_gdi_objects;
    return object;
}

void note_gdi_gone(HGDIOBJ object)
{
    if (gdi_objects && gdi_objects->erase(object)) --tally.live_gdi_objects;
}

// --- Freed blocks held back ------------------------------------------------------
//
// A block held back is poisoned and kept from its allocator, so nothing else
// can be handed the same memory: a write into it can only be a write after
// free, and a free of it a second free.

enum Release { BY_FREE, BY_HEAP_FREE, BY_GLOBAL_FREE, BY_LOCAL_FREE };
const char* const RELEASE_NAMES[] = {"free()", "HeapFree", "GlobalFree", "LocalFree"};

const unsigned char POISON = 0xDD;
const size_t HELD_BLOCKS_MAX = 4096;
const long long HELD_BYTES_MAX = 16 << 20;
const long long HELD_BLOCK_MAX = 1 << 20;   // larger blocks go back at once

struct Held {
    long long size;
    Release by;
    HANDLE heap;
};

bool poisoning = false;
std::map<void*, Held>& held()
{
    static std::map<void*, Held>* m = new std::map<void*, Held>();
    return *m;
}
std::deque<void*>& held_order()
{
    static std::deque<void*>* d = new std::deque<void*>();
    return *d;
}
long long held_bytes = 0;
std::vector<std::string>& freed_faults()
{
    static std::vector<std::string>* v = new std::vector<std::string>();
    return *v;
}
std::set<HANDLE>& movable_handles()
{
    static std::set<HANDLE>* s = new std::set<HANDLE>();
    return *s;
}

void fault(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void fault(const char* fmt, ...)
{
    char text[160];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    freed_faults().push_back(text);
}

// Records a write into the block since it was poisoned, and poisons it again.
void check_poison(void* block, const Held& h)
{
    unsigned char* bytes = (unsigned char*)block;
    for (long long i = 0; i < h.size; ++i)
        if (bytes[i] != POISON) {
            fault("a write at byte %lld of a %lld-byte block after its %s", i, h.size,
                  RELEASE_NAMES[h.by]);
            memset(bytes, POISON, (size_t)h.size);
            return;
        }
}

void release_now(void* block, const Held& h)
{
    switch (h.by) {
    case BY_FREE: free(block); break;
    case BY_HEAP_FREE: HeapFree(h.heap, 0, block); break;
    case BY_GLOBAL_FREE: GlobalFree(block); break;
    case BY_LOCAL_FREE: LocalFree(block); break;
    }
}

void release_oldest()
{
    void* block = held_order().front();
    held_order().pop_front();
    auto it = held().find(block);
    if (it == held().end()) return;   // its heap was destroyed
    check_poison(block, it->second);
    held_bytes -= it->second.size;
    Held h = it->second;
    held().erase(it);
    release_now(block, h);
}

// A free of a block held back is a second free: it is recorded and goes no
// further, so the allocator is not corrupted by it.
bool second_free(void* block, Release by)
{
    auto it = held().find(block);
    if (it == held().end()) return false;
    fault("a second %s of a %lld-byte block", RELEASE_NAMES[by], it->second.size);
    return true;
}

// A realloc of a block held back uses memory it gave up.
bool realloc_of_freed(void* block, const char* how)
{
    auto it = held().find(block);
    if (it == held().end()) return false;
    fault("%s of a %lld-byte block after its %s", how, it->second.size,
          RELEASE_NAMES[it->second.by]);
    return true;
}

// Takes over the free of a block the watched modules allocated: poisons it
// and holds it back. False when the block is released as usual.
bool hold_back(void* block, Release by, HANDLE heap = nullptr)
{
    if (!poisoning || !block || !blocks || movable_handles().count(block)) return false;
    auto it = blocks->find(block);
    if (it == blocks->end() || it->second > HELD_BLOCK_MAX) return false;
    Held h = {it->second, by, heap};
    note_free(block);
    memset(block, POISON, (size_t)h.size);
    held()[block] = h;
    held_order().push_back(block);
    held_bytes += h.size;
    while (held_order().size() > HELD_BLOCKS_MAX || held_bytes > HELD_BYTES_MAX) release_oldest();
    return true;
}

// --- Memory -------------------------------------------------------------------

// GlobalAlloc and LocalAlloc, with their ReAlloc and Free, have one shape.
template <HANDLE(WINAPI* alloc)(UINT, SIZE_T), Allocator allocator>
HANDLE WINAPI hook_handle_alloc(UINT flags, SIZE_T bytes)
{
    if (refuse(allocator)) return nullptr;
    HANDLE h = alloc(flags, bytes);
    note_alloc(h, bytes);
    if (h && (flags & GMEM_MOVEABLE)) movable_handles().insert(h);   // == LMEM_MOVEABLE
    return h;
}

template <HANDLE(WINAPI* reallocate)(HANDLE, SIZE_T, UINT), Release by>
HANDLE WINAPI hook_handle_realloc(HANDLE h, SIZE_T bytes, UINT flags)
{
    if (realloc_of_freed(h, by == BY_GLOBAL_FREE ? "GlobalReAlloc" : "LocalReAlloc")) return nullptr;
    HANDLE r = reallocate(h, bytes, flags);
    if (r && !(flags & GMEM_MODIFY)) {   // GMEM_MODIFY == LMEM_MODIFY
        note_free(h);
        note_alloc(r, bytes);
        if (r != h && movable_handles().erase(h)) movable_handles().insert(r);
    }
    return r;
}

template <HANDLE(WINAPI* release)(HANDLE), Release by>
HANDLE WINAPI hook_handle_free(HANDLE h)
{
    if (second_free(h, by)) return h;
    if (hold_back(h, by)) return nullptr;
    HANDLE r = release(h);
    if (!r) {
        note_free(h);
        movable_handles().erase(h);
    }
    return r;
}

LPVOID WINAPI hook_VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect)
{
    if (refuse(ALLOC_VIRTUAL)) return nullptr;
    LPVOID r = VirtualAlloc(address, bytes, type, protect);
    // Committing pages of a region reserved before makes no new block.
    if (r && (!address || (type & MEM_RESERVE))) note_alloc(r, bytes);
    return r;
}

BOOL WINAPI hook_VirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
{
    BOOL ok = VirtualFree(address, bytes, type);
    if (ok && (type & MEM_RELEASE)) note_free(address);
    return ok;
}

LPVOID WINAPI hook_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (refuse(ALLOC_HEAP)) return nullptr;
    LPVOID r = HeapAlloc(heap, flags, bytes);
    note_alloc(r, bytes);
    return r;
}

LPVOID WINAPI hook_HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    if (realloc_of_freed(block, "HeapReAlloc")) return nullptr;
    LPVOID r = HeapReAlloc(heap, flags, block, bytes);
    if (r) {
        note_free(block);
        note_alloc(r, bytes);
    }
    return r;
}

BOOL WINAPI hook_HeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    if (second_free(block, BY_HEAP_FREE)) return FALSE;
    if (hold_back(block, BY_HEAP_FREE, heap)) return TRUE;
    BOOL ok = HeapFree(heap, flags, block);
    if (ok) note_free(block);
    return ok;
}

// The blocks held back from a heap go with it.
BOOL WINAPI hook_HeapDestroy(HANDLE heap)
{
    for (auto it = held().begin(); it != held().end();) {
        if (it->second.by == BY_HEAP_FREE && it->second.heap == heap) {
            check_poison(it->first, it->second);
            held_bytes -= it->second.size;
            it = held().erase(it);
        } else {
            ++it;
        }
    }
    return HeapDestroy(heap);
}

void* __cdecl hook_malloc(size_t bytes)
{
    if (refuse(ALLOC_MALLOC)) return nullptr;
    void* r = malloc(bytes);
    note_alloc(r, (long long)bytes);
    return r;
}

void* __cdecl hook_calloc(size_t count, size_t size)
{
    void* r = calloc(count, size);
    note_alloc(r, (long long)count * (long long)size);
    return r;
}

void* __cdecl hook_realloc(void* block, size_t bytes)
{
    if (realloc_of_freed(block, "realloc()")) return nullptr;
    // Forget the old block first: realloc either frees it or hands it back.
    long long old_bytes = 0;
    bool known = blocks && blocks->count(block);
    if (known) old_bytes = (*blocks)[block];
    note_free(block);
    void* r = realloc(block, bytes);
    if (r) note_alloc(r, (long long)bytes);
    else if (known && bytes != 0) note_alloc(block, old_bytes);  // a failed realloc keeps it
    return r;
}

void __cdecl hook_free(void* block)
{
    if (second_free(block, BY_FREE) || hold_back(block, BY_FREE)) return;
    note_free(block);
    free(block);
}

// --- GDI ----------------------------------------------------------------------

HFONT WINAPI hook_CreateFontA(int h, int w, int esc, int orient, int weight, DWORD italic,
                              DWORD underline, DWORD strike, DWORD charset, DWORD precision,
                              DWORD clip, DWORD quality, DWORD pitch, LPCSTR face)
{
    return (HFONT)note_gdi(CreateFontA(h, w, esc, orient, weight, italic, underline, strike,
                                       charset, precision, clip, quality, pitch, face));
}

HFONT WINAPI hook_CreateFontIndirectA(const LOGFONTA* font)
{
    return (HFONT)note_gdi(CreateFontIndirectA(font));
}

HBRUSH WINAPI hook_CreateSolidBrush(COLORREF color)
{
    return (HBRUSH)note_gdi(CreateSolidBrush(color));
}

HBRUSH WINAPI hook_CreateBrushIndirect(const LOGBRUSH* brush)
{
    return (HBRUSH)note_gdi(CreateBrushIndirect(brush));
}

HBRUSH WINAPI hook_CreatePatternBrush(HBITMAP bitmap)
{
    return (HBRUSH)note_gdi(CreatePatternBrush(bitmap));
}

HPEN WINAPI hook_CreatePen(int style, int width, COLORREF color)
{
    return (HPEN)note_gdi(CreatePen(style, width, color));
}

HDC WINAPI hook_CreateCompatibleDC(HDC dc)
{
    return (HDC)note_gdi(CreateCompatibleDC(dc));
}

HBITMAP WINAPI hook_CreateCompatibleBitmap(HDC dc, int w, int h)
{
    return (HBITMAP)note_gdi(CreateCompatibleBitmap(dc, w, h));
}

HBITMAP WINAPI hook_CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data)
{
    return (HBITMAP)note_gdi(CreateBitmap(w, h, planes, bits, data));
}

HBITMAP WINAPI hook_CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset)
{
    return (HBITMAP)note_gdi(CreateDIBSection(dc, info, usage, bits, section, offset));
}

HRGN WINAPI hook_CreateRectRgn(int l, int t, int r, int b)
{
    return (HRGN)note_gdi(CreateRectRgn(l, t, r, b));
}

BOOL WINAPI hook_DeleteObject(HGDIOBJ object)
{
    BOOL ok = DeleteObject(object);
    if (ok) note_gdi_gone(object);
    return ok;
}

// A window's DC is borrowed from the system and must be given back.
HDC WINAPI hook_GetDC(HWND window) { return (HDC)note_gdi(GetDC(window)); }
HDC WINAPI hook_GetWindowDC(HWND window) { return (HDC)note_gdi(GetWindowDC(window)); }
HDC WINAPI hook_GetDCEx(HWND window, HRGN clip, DWORD flags)
{
    return (HDC)note_gdi(GetDCEx(window, clip, flags));
}

int WINAPI hook_ReleaseDC(HWND window, HDC dc)
{
    int released = ReleaseDC(window, dc);
    if (released) note_gdi_gone(dc);
    return released;
}

BOOL WINAPI hook_DeleteDC(HDC dc)
{
    BOOL ok = DeleteDC(dc);
    if (ok) note_gdi_gone(dc);
    return ok;
}

// --- Timers and hooks -------------------------------------------------------------

std::map<std::pair<HWND, UINT_PTR>, WatchedTimer>& timers()
{
    static std::map<std::pair<HWND, UINT_PTR>, WatchedTimer>* m =
        new std::map<std::pair<HWND, UINT_PTR>, WatchedTimer>();
    return *m;
}

std::map<HHOOK, WatchedHook>& hooks()
{
    static std::map<HHOOK, WatchedHook>* m = new std::map<HHOOK, WatchedHook>();
    return *m;
}

UINT_PTR WINAPI hook_SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC procedure)
{
    UINT_PTR r = SetTimer(window, id, ms, procedure);
    // A window's timer is known by the id it was given; a thread timer by
    // the one the system made.
    UINT_PTR key = window ? id : r;
    if (r) timers()[{window, key}] = {window, key, ms, procedure};
    return r;
}

BOOL WINAPI hook_KillTimer(HWND window, UINT_PTR id)
{
    timers().erase({window, id});
    return KillTimer(window, id);
}

HHOOK remember_hook(HHOOK hook, int type, HOOKPROC procedure)
{
    if (hook) hooks()[hook] = {hook, type, procedure};
    return hook;
}

HHOOK WINAPI hook_SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE module, DWORD thread)
{
    return remember_hook(SetWindowsHookExA(type, procedure, module, thread), type, procedure);
}

HHOOK WINAPI hook_SetWindowsHookExW(int type, HOOKPROC procedure, HINSTANCE module, DWORD thread)
{
    return remember_hook(SetWindowsHookExW(type, procedure, module, thread), type, procedure);
}

BOOL WINAPI hook_UnhookWindowsHookEx(HHOOK hook)
{
    BOOL ok = UnhookWindowsHookEx(hook);
    if (ok) hooks().erase(hook);
    return ok;
}

// --- Threads -------------------------------------------------------------------------

std::vector<WatchedThread>& threads()
{
    static std::vector<WatchedThread>* v = new std::vector<WatchedThread>();
    return *v;
}

// Keeps a handle of its own to each thread, so that it can be asked later
// whether the thread still runs, whatever the plug-in does with its own.
// Forgets the threads that ended.
void prune_threads()
{
    std::vector<WatchedThread>& all = threads();
    for (size_t i = 0; i < all.size();) {
        if (WaitForSingleObject(all[i].thread, 0) == WAIT_TIMEOUT) {
            ++i;
            continue;
        }
        CloseHandle(all[i].thread);
        all.erase(all.begin() + i);
    }
}

HANDLE remember_thread(HANDLE thread, const void* start)
{
    prune_threads();
    HANDLE own = nullptr;
    if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own,
                                  0, FALSE, DUPLICATE_SAME_ACCESS))
        threads().push_back({own, start});
    return thread;
}

HANDLE WINAPI hook_CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                LPTHREAD_START_ROUTINE start, LPVOID argument, DWORD flags,
                                LPDWORD id)
{
    return remember_thread(CreateThread(security, stack, start, argument, flags, id),
                           (const void*)start);
}

typedef unsigned(__stdcall* ThreadStart)(void*);
uintptr_t __cdecl hook_beginthreadex(void* security, unsigned stack, ThreadStart start,
                                     void* argument, unsigned flags, unsigned* id)
{
    typedef uintptr_t(__cdecl * Begin)(void*, unsigned, ThreadStart, void*, unsigned, unsigned*);
    static Begin begin =
        (Begin)(void*)GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_beginthreadex");
    if (!begin) return 0;
    return (uintptr_t)remember_thread((HANDLE)begin(security, stack, start, argument, flags, id),
                                      (const void*)start);
}

// --- Libraries loaded at run time ---------------------------------------------------

HMODULE pin(HMODULE module)
{
    HMODULE pinned;
    if (module)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           (LPCSTR)module, &pinned);
    return module;
}

HMODULE WINAPI hook_LoadLibraryA(LPCSTR name) { return pin(LoadLibraryA(name)); }
HMODULE WINAPI hook_LoadLibraryW(LPCWSTR name) { return pin(LoadLibraryW(name)); }
HMODULE WINAPI hook_LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    return pin(LoadLibraryExA(name, file, flags));
}
HMODULE WINAPI hook_LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    return pin(LoadLibraryExW(name, file, flags));
}

struct Hook {
    const char* dll;
    const char* function;
    void* replacement;
};

const Hook HOOKS[] = {
    {"kernel32.dll", "GlobalAlloc", (void*)hook_handle_alloc<GlobalAlloc, ALLOC_GLOBAL>},
    {"kernel32.dll", "GlobalReAlloc", (void*)hook_handle_realloc<GlobalReAlloc, BY_GLOBAL_FREE>},
    {"kernel32.dll", "GlobalFree", (void*)hook_handle_free<GlobalFree, BY_GLOBAL_FREE>},
    {"kernel32.dll", "LocalAlloc", (void*)hook_handle_alloc<LocalAlloc, ALLOC_LOCAL>},
    {"kernel32.dll", "LocalReAlloc", (void*)hook_handle_realloc<LocalReAlloc, BY_LOCAL_FREE>},
    {"kernel32.dll", "LocalFree", (void*)hook_handle_free<LocalFree, BY_LOCAL_FREE>},
    {"kernel32.dll", "VirtualAlloc", (void*)hook_VirtualAlloc},
    {"kernel32.dll", "VirtualFree", (void*)hook_VirtualFree},
    {"kernel32.dll", "HeapAlloc", (void*)hook_HeapAlloc},
    {"kernel32.dll", "HeapReAlloc", (void*)hook_HeapReAlloc},
    {"kernel32.dll", "HeapFree", (void*)hook_HeapFree},
    {"kernel32.dll", "HeapDestroy", (void*)hook_HeapDestroy},
    {"kernel32.dll", "LoadLibraryA", (void*)hook_LoadLibraryA},
    {"kernel32.dll", "LoadLibraryW", (void*)hook_LoadLibraryW},
    {"kernel32.dll", "LoadLibraryExA", (void*)hook_LoadLibraryExA},
    {"kernel32.dll", "LoadLibraryExW", (void*)hook_LoadLibraryExW},
    {"msvcrt.dll", "malloc", (void*)hook_malloc},
    {"msvcrt.dll", "calloc", (void*)hook_calloc},
    {"msvcrt.dll", "realloc", (void*)hook_realloc},
    {"msvcrt.dll", "free", (void*)hook_free},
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
    {"gdi32.dll", "DeleteObject", (void*)hook_DeleteObject},
    {"gdi32.dll", "DeleteDC", (void*)hook_DeleteDC},
    {"user32.dll", "GetDC", (void*)hook_GetDC},
    {"user32.dll", "GetWindowDC", (void*)hook_GetWindowDC},
    {"user32.dll", "GetDCEx", (void*)hook_GetDCEx},
    {"user32.dll", "ReleaseDC", (void*)hook_ReleaseDC},
    {"kernel32.dll", "CreateThread", (void*)hook_CreateThread},
    {"msvcrt.dll", "_beginthreadex", (void*)hook_beginthreadex},
    {"user32.dll", "SetTimer", (void*)hook_SetTimer},
    {"user32.dll", "KillTimer", (void*)hook_KillTimer},
    {"user32.dll", "SetWindowsHookExA", (void*)hook_SetWindowsHookExA},
    {"user32.dll", "SetWindowsHookExW", (void*)hook_SetWindowsHookExW},
    {"user32.dll", "UnhookWindowsHookEx", (void*)hook_UnhookWindowsHookEx},
};

BOOL CALLBACK collect_child(HWND window, LPARAM out);

BOOL CALLBACK collect_top_level(HWND window, LPARAM out)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId()) return TRUE;
    ((std::vector<HWND>*)out)->push_back(window);
    EnumChildWindows(window, collect_child, out);
    return TRUE;
}

BOOL CALLBACK collect_child(HWND window, LPARAM out)
{
    ((std::vector<HWND>*)out)->push_back(window);
    return TRUE;
}

}  // namespace

int count_kernel_handles()
{
    // Handle values are multiples of 4; stop well past the last one in use.
    int count = 0;
    uintptr_t last = 0;
    for (uintptr_t value = 4; value < last + 4096 || value < 8192; value += 4) {
        DWORD flags;
        if (GetHandleInformation((HANDLE)value, &flags)) {
            ++count;
            last = value;
        }
    }
    return count;
}

std::vector<HWND> process_windows()
{
    std::vector<HWND> out;
    EnumWindows(collect_top_level, (LPARAM)&out);
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr))
        collect_top_level(w, (LPARAM)&out);
    return out;
}

int count_windows() { return (int)process_windows().size(); }

std::vector<HWND> child_windows(HWND parent)
{
    std::vector<HWND> out;
    if (parent) EnumChildWindows(parent, collect_child, (LPARAM)&out);
    return out;
}

long long private_committed_bytes()
{
    long long total = 0;
    BYTE* address = nullptr;
    MEMORY_BASIC_INFORMATION info;
    while (VirtualQuery(address, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        BYTE* next = (BYTE*)info.BaseAddress + info.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return total;
}

void watch_module(HMODULE module)
{
    for (const Hook& h : HOOKS) hook_import(module, h.dll, h.function, h.replacement);
}

std::vector<HGDIOBJ> live_gdi_objects()
{
    return gdi_objects ? std::vector<HGDIOBJ>(gdi_objects->begin(), gdi_objects->end())
                       : std::vector<HGDIOBJ>();
}

WatchTally watch_tally()
{
    WatchTally t = tally;
    t.live_timers = (int)live_timers().size();
    t.live_hooks = (int)hooks().size();
    return t;
}

std::vector<WatchedThread> live_threads()
{
    prune_threads();
    return threads();
}

std::vector<WatchedTimer> live_timers()
{
    // A window's timers end with it.
    std::vector<WatchedTimer> out;
    for (auto it = timers().begin(); it != timers().end();) {
        if (it->second.window && !IsWindow(it->second.window)) {
            it = timers().erase(it);
        } else {
            out.push_back(it->second);
            ++it;
        }
    }
    return out;
}

std::vector<WatchedHook> live_hooks()
{
    std::vector<WatchedHook> out;
    for (const auto& h : hooks()) out.push_back(h.second);
    return out;
}

void poison_freed_blocks(bool on)
{
    if (!on)
        while (!held_order().empty()) release_oldest();
    poisoning = on;
}

std::vector<std::string> take_freed_block_faults()
{
    for (const auto& h : held()) check_poison(h.first, h.second);
    std::vector<std::string> out;
    out.swap(freed_faults());
    return out;
}

long long watched_block_size(const void* block)
{
    if (!blocks) return -1;
    auto it = blocks->find((void*)block);
    return it == blocks->end() ? -1 : it->second;
}

int allocation_calls_of(const char* function)
{
    int a = allocator_of(function);
    return a < ALLOC_COUNT ? allocator_calls[a] : 0;
}

void fail_allocation(const char* function, int nth)
{
    for (int& calls : allocator_calls) calls = 0;
    failing_allocator = allocator_of(function);
    failing_allocator_call = nth;
}

void clear_allocation_faults() { fail_allocation("", 0); }

void pin_imports(const std::string& plugin_path)
{
    PeImage image = read_pe_image(plugin_path);
    for (const std::string& dll : image.imports) pin(LoadLibraryA(dll.c_str()));
}

}  // namespace testhost
