// Named kernel objects (mutexes, events, semaphores, file mappings) belong
// to the session, not the process: the checks run side by side in
// processes of their own, and a plug-in that keeps a second copy from
// starting would find the copy another check runs. Each name the plug-in
// gives gets this process's own ending, so that only its own earlier
// starts are found.
#include "check.h"

#include "import_hook.h"

#include <string>

namespace filter_check {

namespace {

std::string own_name(LPCSTR name)
{
    return format("%s (filter-check %lu)", name, (unsigned long)GetCurrentProcessId());
}

std::wstring own_name(LPCWSTR name)
{
    wchar_t ending[40];
    wsprintfW(ending, L" (filter-check %lu)", (unsigned long)GetCurrentProcessId());
    return std::wstring(name) + ending;
}

// The name the object gets: null (unnamed) stays null.
#define OWN(name) ((name) ? own_name(name).c_str() : nullptr)

HANDLE WINAPI create_mutex_a(LPSECURITY_ATTRIBUTES s, BOOL owned, LPCSTR name)
{
    return CreateMutexA(s, owned, OWN(name));
}
HANDLE WINAPI create_mutex_w(LPSECURITY_ATTRIBUTES s, BOOL owned, LPCWSTR name)
{
    return CreateMutexW(s, owned, OWN(name));
}
HANDLE WINAPI open_mutex_a(DWORD access, BOOL inherit, LPCSTR name)
{
    return OpenMutexA(access, inherit, OWN(name));
}
HANDLE WINAPI open_mutex_w(DWORD access, BOOL inherit, LPCWSTR name)
{
    return OpenMutexW(access, inherit, OWN(name));
}
HANDLE WINAPI create_event_a(LPSECURITY_ATTRIBUTES s, BOOL manual, BOOL set, LPCSTR name)
{
    return CreateEventA(s, manual, set, OWN(name));
}
HANDLE WINAPI create_event_w(LPSECURITY_ATTRIBUTES s, BOOL manual, BOOL set, LPCWSTR name)
{
    return CreateEventW(s, manual, set, OWN(name));
}
HANDLE WINAPI open_event_a(DWORD access, BOOL inherit, LPCSTR name)
{
    return OpenEventA(access, inherit, OWN(name));
}
HANDLE WINAPI open_event_w(DWORD access, BOOL inherit, LPCWSTR name)
{
    return OpenEventW(access, inherit, OWN(name));
}
HANDLE WINAPI create_semaphore_a(LPSECURITY_ATTRIBUTES s, LONG count, LONG most, LPCSTR name)
{
    return CreateSemaphoreA(s, count, most, OWN(name));
}
HANDLE WINAPI create_semaphore_w(LPSECURITY_ATTRIBUTES s, LONG count, LONG most, LPCWSTR name)
{
    return CreateSemaphoreW(s, count, most, OWN(name));
}
HANDLE WINAPI create_file_mapping_a(HANDLE file, LPSECURITY_ATTRIBUTES s, DWORD protect,
                                    DWORD high, DWORD low, LPCSTR name)
{
    return CreateFileMappingA(file, s, protect, high, low, OWN(name));
}
HANDLE WINAPI create_file_mapping_w(HANDLE file, LPSECURITY_ATTRIBUTES s, DWORD protect,
                                    DWORD high, DWORD low, LPCWSTR name)
{
    return CreateFileMappingW(file, s, protect, high, low, OWN(name));
}
HANDLE WINAPI open_file_mapping_a(DWORD access, BOOL inherit, LPCSTR name)
{
    return OpenFileMappingA(access, inherit, OWN(name));
}
HANDLE WINAPI open_file_mapping_w(DWORD access, BOOL inherit, LPCWSTR name)
{
    return OpenFileMappingW(access, inherit, OWN(name));
}

}  // namespace

void isolate_object_names(HMODULE module)
{
    const struct { const char* function; void* replacement; } hooks[] = {
        {"CreateMutexA", (void*)create_mutex_a},
        {"CreateMutexW", (void*)create_mutex_w},
        {"OpenMutexA", (void*)open_mutex_a},
        {"OpenMutexW", (void*)open_mutex_w},
        {"CreateEventA", (void*)create_event_a},
        {"CreateEventW", (void*)create_event_w},
        {"OpenEventA", (void*)open_event_a},
        {"OpenEventW", (void*)open_event_w},
        {"CreateSemaphoreA", (void*)create_semaphore_a},
        {"CreateSemaphoreW", (void*)create_semaphore_w},
        {"CreateFileMappingA", (void*)create_file_mapping_a},
        {"CreateFileMappingW", (void*)create_file_mapping_w},
        {"OpenFileMappingA", (void*)open_file_mapping_a},
        {"OpenFileMappingW", (void*)open_file_mapping_w},
    };
    for (const auto& h : hooks) hook_import(module, "kernel32.dll", h.function, h.replacement);
}

}  // namespace filter_check
