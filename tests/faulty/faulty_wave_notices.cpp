// Deliberately faulty: its button opens the wave device with its notices
// sent to the window that owns its settings window, the host's main
// window, which knows nothing of them: MM_WOM_DONE never reaches the
// plug-in, and the device is only closed by the next press. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty wave notices"
#define FAULTY_BUTTON "beep"
#include "button_plugin.h"

#include <mmsystem.h>

static HWAVEOUT device;

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    if (device) {
        waveOutReset(device);
        waveOutClose(device);
        device = nullptr;
    }
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWND owner = GetWindow(filter_table.window, GW_OWNER);   // the fault: the host's window
    if (waveOutOpen(&device, WAVE_MAPPER, &format, (DWORD_PTR)owner, 0, CALLBACK_WINDOW) !=
        MMSYSERR_NOERROR)
        device = nullptr;
    return FALSE;
}
