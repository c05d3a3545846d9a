// The system resource part of the resource watch: devices, timer
// resolutions and timer-queue timers the watched modules took and did not
// give back, and releases that were none (a handle closed that was not
// open, the module's own library freed). Each outlives the module: a device
// stays busy for every other program, a timer fires into code that is gone.
#include "resource_watch_parts.h"

#include <mmsystem.h>

namespace testhost {

namespace {

using namespace watch;

// Keyed by the handle or value taken; the entry's name says what it is.
std::map<uintptr_t, SharedEntry>& taken()
{
    static std::map<uintptr_t, SharedEntry>* m = new std::map<uintptr_t, SharedEntry>();
    return *m;
}

// Releases that released nothing: never given back, each its own key.
std::map<uintptr_t, SharedEntry>& wrong_releases()
{
    static std::map<uintptr_t, SharedEntry>* m = new std::map<uintptr_t, SharedEntry>();
    return *m;
}

void note_wrong_release(const char* what)
{
    static uintptr_t next = 0;
    take_reference(wrong_releases(), ++next, what);
}

// A timer resolution is asked for and given back by value, as often as asked.
const uintptr_t PERIOD_KEYS = (uintptr_t)1 << 31;

MMRESULT WINAPI hook_waveOutOpen(LPHWAVEOUT device, UINT id, LPCWAVEFORMATEX format,
                                 DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    MMRESULT r = waveOutOpen(device, id, format, callback, instance, flags);
    if (r == MMSYSERR_NOERROR && device && !(flags & WAVE_FORMAT_QUERY))
        take_reference(taken(), (uintptr_t)*device, "a wave output device (waveOutOpen without waveOutClose)");
    return r;
}

MMRESULT WINAPI hook_waveOutClose(HWAVEOUT device)
{
    MMRESULT r = waveOutClose(device);
    if (r == MMSYSERR_NOERROR) give_back_reference(taken(), (uintptr_t)device);
    return r;
}

MMRESULT WINAPI hook_waveInOpen(LPHWAVEIN device, UINT id, LPCWAVEFORMATEX format,
                                DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    MMRESULT r = waveInOpen(device, id, format, callback, instance, flags);
    if (r == MMSYSERR_NOERROR && device && !(flags & WAVE_FORMAT_QUERY))
        take_reference(taken(), (uintptr_t)*device, "a wave input device (waveInOpen without waveInClose)");
    return r;
}

MMRESULT WINAPI hook_waveInClose(HWAVEIN device)
{
    MMRESULT r = waveInClose(device);
    if (r == MMSYSERR_NOERROR) give_back_reference(taken(), (uintptr_t)device);
    return r;
}

MMRESULT WINAPI hook_timeBeginPeriod(UINT period)
{
    MMRESULT r = timeBeginPeriod(period);
    if (r == TIMERR_NOERROR)
        take_reference(taken(), PERIOD_KEYS | period,
                       "a timer resolution (timeBeginPeriod without timeEndPeriod)");
    return r;
}

MMRESULT WINAPI hook_timeEndPeriod(UINT period)
{
    MMRESULT r = timeEndPeriod(period);
    if (r == TIMERR_NOERROR) give_back_reference(taken(), PERIOD_KEYS | period);
    return r;
}

BOOL WINAPI hook_CreateTimerQueueTimer(PHANDLE timer, HANDLE queue, WAITORTIMERCALLBACK callback,
                                       PVOID parameter, DWORD due, DWORD period, ULONG flags)
{
    BOOL ok = CreateTimerQueueTimer(timer, queue, callback, parameter, due, period, flags);
    if (ok && timer)
        take_reference(taken(), (uintptr_t)*timer,
                       "a timer-queue timer (CreateTimerQueueTimer without DeleteTimerQueueTimer)");
    return ok;
}

BOOL WINAPI hook_DeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE done)
{
    BOOL ok = DeleteTimerQueueTimer(queue, timer, done);
    // Pending when the timer still ran: deleted all the same.
    if (ok || GetLastError() == ERROR_IO_PENDING) give_back_reference(taken(), (uintptr_t)timer);
    return ok;
}

BOOL WINAPI hook_CloseHandle(HANDLE handle)
{
    BOOL ok = CloseHandle(handle);
    if (!ok && handle && handle != INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_HANDLE)
        note_wrong_release("a handle that was not open closed (CloseHandle twice?)");
    return ok;
}

const ImportReplacement SYSTEM_HOOKS[] = {
    {"winmm.dll", "waveOutOpen", (void*)hook_waveOutOpen},
    {"winmm.dll", "waveOutClose", (void*)hook_waveOutClose},
    {"winmm.dll", "waveInOpen", (void*)hook_waveInOpen},
    {"winmm.dll", "waveInClose", (void*)hook_waveInClose},
    {"winmm.dll", "timeBeginPeriod", (void*)hook_timeBeginPeriod},
    {"winmm.dll", "timeEndPeriod", (void*)hook_timeEndPeriod},
    {"kernel32.dll", "CreateTimerQueueTimer", (void*)hook_CreateTimerQueueTimer},
    {"kernel32.dll", "DeleteTimerQueueTimer", (void*)hook_DeleteTimerQueueTimer},
    {"kernel32.dll", "CloseHandle", (void*)hook_CloseHandle},
};

}  // namespace

void watch::note_own_library_freed()
{
    note_wrong_release("its own module freed (FreeLibrary of the module the host loaded)");
}

Replacements watch::system_replacements() { return replacements(SYSTEM_HOOKS); }

HeldReferences held_system_resources()
{
    HeldReferences out = by_name(taken());
    for (const auto& e : by_name(wrong_releases()))
        out[e.first].insert(out[e.first].end(), e.second.begin(), e.second.end());
    return out;
}

}  // namespace testhost
