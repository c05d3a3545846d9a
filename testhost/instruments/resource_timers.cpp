// The timer and hook part of the resource watch: SetTimer and
// SetWindowsHookEx calls of the watched modules not yet undone.
#include "resource_watch_parts.h"

namespace testhost {

namespace {

using namespace watch;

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
    if (r) timers()[{window, key}] = {window, key, ms, procedure, false, nullptr};
    return r;
}

BOOL WINAPI hook_KillTimer(HWND window, UINT_PTR id)
{
    BOOL killed = KillTimer(window, id);
    if (timers().erase({window, id}) || killed) return killed;
    // A timer is known by its window and id together: one of this id on
    // another window lives on.
    for (auto& t : timers())
        if (t.first.second == id && !t.second.kill_missed) {
            t.second.kill_missed = true;
            t.second.killed_with = window;
        }
    return killed;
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

const ImportReplacement TIMER_AND_HOOK_HOOKS[] = {
    {"user32.dll", "SetTimer", (void*)hook_SetTimer},
    {"user32.dll", "KillTimer", (void*)hook_KillTimer},
    {"user32.dll", "SetWindowsHookExA", (void*)hook_SetWindowsHookExA},
    {"user32.dll", "SetWindowsHookExW", (void*)hook_SetWindowsHookExW},
    {"user32.dll", "UnhookWindowsHookEx", (void*)hook_UnhookWindowsHookEx},
};

}  // namespace

Replacements watch::timer_and_hook_replacements() { return replacements(TIMER_AND_HOOK_HOOKS); }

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

}  // namespace testhost
