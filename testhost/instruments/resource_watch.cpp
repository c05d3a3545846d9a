// The resource watch itself: the tally every part counts into, the import
// replacements of all parts installed at once, and the counts taken by
// enumeration (kernel handles, windows, committed memory).
#include "resource_watch_parts.h"

#include "import_hook.h"

namespace testhost {

WatchTally watch::tally;

namespace {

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

std::vector<HANDLE> kernel_handles()
{
    // Handle values are multiples of 4; stop well past the last one in use.
    std::vector<HANDLE> out;
    uintptr_t last = 0;
    for (uintptr_t value = 4; value < last + 4096 || value < 8192; value += 4) {
        DWORD flags;
        if (GetHandleInformation((HANDLE)value, &flags)) {
            out.push_back((HANDLE)value);
            last = value;
        }
    }
    return out;
}

int count_kernel_handles() { return (int)kernel_handles().size(); }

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

namespace {
std::set<HMODULE>& watched_modules()
{
    static std::set<HMODULE>* m = new std::set<HMODULE>();
    return *m;
}
}  // namespace

bool watch::is_watched_module(HMODULE module) { return watched_modules().count(module) != 0; }

int count_mapped_views()
{
    int views = 0;
    void* last_base = nullptr;
    BYTE* address = nullptr;
    MEMORY_BASIC_INFORMATION info;
    while (VirtualQuery(address, &info, sizeof info) == sizeof info) {
        if (info.Type == MEM_MAPPED && info.AllocationBase != last_base) {
            ++views;
            last_base = info.AllocationBase;
        }
        BYTE* next = (BYTE*)info.BaseAddress + info.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return views;
}

void watch_module(HMODULE module)
{
    using namespace watch;
    const Replacements parts[] = {memory_replacements(), library_replacements(), gdi_replacements(),
                                  thread_replacements(), timer_and_hook_replacements(),
                                  atom_replacements(), system_replacements()};
    watched_modules().insert(module);
    for (const Replacements& part : parts)
        for (size_t n = 0; n < part.count; ++n) {
            const ImportReplacement& h = part.first[n];
            hook_import(module, h.dll, h.function, h.replacement);
        }
}

WatchTally watch_tally()
{
    WatchTally t = watch::tally;
    t.live_timers = (int)live_timers().size();
    t.live_hooks = (int)live_hooks().size();
    return t;
}

}  // namespace testhost
