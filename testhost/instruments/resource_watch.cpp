// The resource watch itself: the tally every part counts into, the import
// replacements of all parts installed at once, and the counts taken by
// enumeration (kernel handles, windows, committed memory).
#include "resource_watch_parts.h"

#include "import_hook.h"

#include <algorithm>

namespace testhost {

// watch_tally returns a copy of this with live_timers and live_hooks set from the timer and hook
// maps, whatever those two fields hold here.
WatchTally watch::tally;

namespace {

BOOL CALLBACK collect_child(HWND window, LPARAM out);

// EnumWindows hands over the windows of all processes, so foreign ones are dropped by process id.
// They still answer TRUE, because FALSE would end the enumeration.
BOOL CALLBACK collect_top_level(HWND window, LPARAM out)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId()) return TRUE;
    ((std::vector<HWND>*)out)->push_back(window);
    // EnumChildWindows goes down to grandchildren by itself. collect_child must therefore not
    // enumerate further, or deeper windows would be listed twice.
    EnumChildWindows(window, collect_child, out);
    return TRUE;
}

BOOL CALLBACK collect_child(HWND window, LPARAM out)
{
    ((std::vector<HWND>*)out)->push_back(window);
    return TRUE;
}

}  // namespace

namespace {

// The system's handle table as ntdll hands it out (its extended form, whose
// handle values are full width).
struct SystemHandleEntry {
    void* object;
    ULONG_PTR process_id;
    ULONG_PTR value;
    ULONG access;
    USHORT back_trace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
};
struct SystemHandles {
    ULONG_PTR count;
    ULONG_PTR reserved;
    // Really count entries long; the system writes them one after another into the buffer.
    SystemHandleEntry entries[1];
};
const ULONG SYSTEM_EXTENDED_HANDLE_INFORMATION = 64;
const LONG STATUS_INFO_LENGTH_MISMATCH_CODE = (LONG)0xC0000004;

// One query instead of a probe per value: the probe costs a server call
// for each of thousands of values.
bool listed_handles(std::vector<HANDLE>& out)
{
    typedef LONG(WINAPI * Query)(ULONG, void*, ULONG, ULONG*);
    static Query query = (Query)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                       "NtQuerySystemInformation");
    // Kept between calls at its grown size, so later calls seldom have to grow it again.
    static std::vector<BYTE> buffer(1 << 16);
    if (!query) return false;
    LONG status;
    ULONG needed = 0;
    // The table can grow between two queries, hence the loop and the spare 4096 bytes. From 65536
    // bytes with 300000 needed, the next size is the larger of 131072 and 304096. A buffer of 64
    // MB or more is not grown again, and the mismatch status then ends in false.
    while ((status = query(SYSTEM_EXTENDED_HANDLE_INFORMATION, buffer.data(),
                           (ULONG)buffer.size(), &needed)) == STATUS_INFO_LENGTH_MISMATCH_CODE &&
           buffer.size() < (64u << 20))
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    if (status != 0) return false;
    const SystemHandles* table = (const SystemHandles*)buffer.data();
    const ULONG_PTR self = GetCurrentProcessId();
    // The table covers the whole system; only the entries of this process are kept.
    for (ULONG_PTR i = 0; i < table->count; ++i)
        if (table->entries[i].process_id == self) out.push_back((HANDLE)table->entries[i].value);
    return true;
}

}  // namespace

std::vector<HANDLE> kernel_handles()
{
    std::vector<HANDLE> out;
    if (!listed_handles(out)) {
        out.clear();
        // Handle values are multiples of 4; stop well past the last one in use.
        uintptr_t last = 0;
        // Probes everything below 8192, then goes on until 4096 past the last valid value. With
        // the last handle at 6000 the bound is 10096, so 10092 is the last value tried.
        for (uintptr_t value = 4; value < last + 4096 || value < 8192; value += 4) {
            DWORD flags;
            if (GetHandleInformation((HANDLE)value, &flags)) {
                out.push_back((HANDLE)value);
                last = value;
            }
        }
    }
    // The watch's own thread handles would otherwise show up as handles the plug-in holds.
    std::vector<HANDLE> own = watch::own_thread_handles();
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](HANDLE h) { return std::find(own.begin(), own.end(), h) != own.end(); }),
              out.end());
    return out;
}

std::string kernel_handle_kind(HANDLE handle)
{
    typedef LONG(WINAPI * Query)(HANDLE, int, void*, ULONG, ULONG*);
    static Query query = (Query)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                       "NtQueryObject");
    const int OBJECT_TYPE_INFORMATION = 2;
    // The record starts with the type's name as a counted UTF-16 string.
    struct TypeName {
        USHORT length, maximum;
        const wchar_t* text;
    };
    // Holds the record and the name's characters, which text points to, so the name is copied out
    // before returning. The alignment suits the pointer in TypeName.
    alignas(8) BYTE buffer[1024];
    if (!query || query(handle, OBJECT_TYPE_INFORMATION, buffer, sizeof buffer, nullptr) != 0)
        return "kernel handle";
    const TypeName* name = (const TypeName*)buffer;
    std::string out;
    // length is in bytes: "Event" has length 10, giving 5 characters and "event". Names are cut at
    // 40 characters, and anything outside ASCII becomes a question mark.
    for (USHORT i = 0; name->text && i < name->length / 2 && out.size() < 40; ++i) {
        wchar_t ch = name->text[i];
        if (ch >= L'A' && ch <= L'Z') ch = (wchar_t)(ch - L'A' + L'a');
        out += ch < 0x80 ? (char)ch : '?';
    }
    // The kernel's type name for a mutex is Mutant.
    if (out == "mutant") out = "mutex";
    return out.empty() ? "kernel handle" : out;
}

int count_kernel_handles() { return (int)kernel_handles().size(); }

std::vector<HWND> process_windows()
{
    std::vector<HWND> out;
    EnumWindows(collect_top_level, (LPARAM)&out);
    // EnumWindows leaves out message-only windows, so they are walked as children of HWND_MESSAGE,
    // each one found being the starting point for the next. collect_top_level again filters by
    // process and adds their children.
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr))
        collect_top_level(w, (LPARAM)&out);
    return out;
}

int count_windows() { return (int)process_windows().size(); }

std::vector<HWND> child_windows(HWND parent)
{
    std::vector<HWND> out;
    // With a null parent EnumChildWindows would act like EnumWindows and list windows of other
    // processes; here null gives an empty list.
    if (parent) EnumChildWindows(parent, collect_child, (LPARAM)&out);
    return out;
}

long long private_committed_bytes()
{
    long long total = 0;
    BYTE* address = nullptr;
    MEMORY_BASIC_INFORMATION info;
    // Walks the address space region by region; VirtualQuery fails above the last user address,
    // which ends the loop.
    while (VirtualQuery(address, &info, sizeof info) == sizeof info) {
        // MEM_PRIVATE leaves out loaded images and mapped views, and MEM_COMMIT leaves out address
        // space only reserved.
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        BYTE* next = (BYTE*)info.BaseAddress + info.RegionSize;
        // At the top of the address space the sum can wrap to a low address, and the walk would
        // start over.
        if (next <= address) break;
        address = next;
    }
    return total;
}

namespace {
std::set<HMODULE>& watched_modules()
{
    // Never deleted, so it can still be asked while static objects are being destroyed at exit.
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
        // One view can consist of several regions, for instance with different protection, which
        // share their AllocationBase. Regions come in address order, so comparing with the last
        // base is enough to count each view once.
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
    // Entered before the first import is replaced, so that is_watched_module already knows the
    // module when a replacement runs.
    watched_modules().insert(module);
    for (const Replacements& part : parts)
        for (size_t n = 0; n < part.count; ++n) {
            const ImportReplacement& h = part.first[n];
            // The result is not looked at: a module need not import every function in the tables.
            hook_import(module, h.dll, h.function, h.replacement);
        }
}

WatchTally watch_tally()
{
    WatchTally t = watch::tally;
    // live_timers also forgets the timers of destroyed windows, so taking the tally tidies the
    // timer map.
    t.live_timers = (int)live_timers().size();
    t.live_hooks = (int)live_hooks().size();
    return t;
}

}  // namespace testhost
