// The wave output devices a plug-in opens send their notices (MM_WOM_DONE)
// to a window of the plug-in's, which hands them to on_window_message, not
// to one of the host's, which knows nothing of them. (A device may stay
// open past on_exit: a playback the host's end does not stop ends by
// itself.)
#include "check.h"

#include "import_hook.h"
#include "timeline_standin.h"

#include <mmsystem.h>

namespace filter_check {

namespace {

MMRESULT WINAPI wave_out_open(LPHWAVEOUT device, UINT id, LPCWAVEFORMATEX sound,
                              DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    HWND to = (flags & CALLBACK_TYPEMASK) == CALLBACK_WINDOW ? (HWND)callback : nullptr;
    if (to && (to == host().main_window || to == timeline().window)) {
        std::string where = step_name();
        log_violation(VIOLATION_NOTICES_TO_HOST,
                      (where.empty() ? std::string() : where + ": ") +
                          format("waveOutOpen sends the device's notices (MM_WOM_DONE) to %s, "
                                 "which knows nothing of them: they go to the plug-in's own "
                                 "window",
                                 to == host().main_window ? "the host's main window"
                                                          : "the timeline component's window"));
    }
    return waveOutOpen(device, id, sound, callback, instance, flags);
}

}  // namespace

void watch_wave_devices(HMODULE module)
{
    hook_import(module, "winmm.dll", "waveOutOpen", (void*)wave_out_open);
}

}  // namespace filter_check
