// The thread part of the resource watch: threads the watched modules
// started that still run.
#include "resource_watch_parts.h"

#include <vector>

namespace testhost {

namespace {

using namespace watch;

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

const ImportReplacement THREAD_HOOKS[] = {
    {"kernel32.dll", "CreateThread", (void*)hook_CreateThread},
    {"msvcrt.dll", "_beginthreadex", (void*)hook_beginthreadex},
};

}  // namespace

Replacements watch::thread_replacements() { return replacements(THREAD_HOOKS); }

std::vector<HANDLE> watch::own_thread_handles()
{
    std::vector<HANDLE> out;
    for (const WatchedThread& t : threads()) out.push_back(t.thread);
    return out;
}

std::vector<WatchedThread> live_threads()
{
    prune_threads();
    return threads();
}

}  // namespace testhost
