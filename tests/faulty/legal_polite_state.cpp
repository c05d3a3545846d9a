// Correct: its command changes the host's process and thread state for a
// moment and puts every piece back before it returns (the error mode around
// a drive probe, the x87 precision around a sum, the current folder around a
// relative open, the thread's priority and the process's priority class
// around a task, the clipboard opened and closed, the host's main window
// locked against drawing and unlocked on every way out, Ctrl pressed and
// released around a click, the pointer moved and put back), and it captures the mouse while its button is
// held down. From its first press on it keeps the display awake and the
// screen saver off, as for a preview, and gives both back in on_exit.
// filter-check must pass it. Built only for the filter-check test.
#include "../../host/filter.h"

#include <float.h>

#define FAULTY_TITLE "legal polite state"
#define FAULTY_BUTTON "work"
#define FAULTY_ON_EXIT on_exit

static volatile float total;
static BOOL saver_was_on;

#include "button_plugin.h"

static BOOL on_exit(FilterTable*)
{
    SetThreadExecutionState(ES_CONTINUOUS);
    if (saver_was_on) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    return TRUE;
}

static void on_message(UINT message)
{
    if (message == WM_LBUTTONDOWN) SetCapture(filter_table.window);
    if (message == WM_LBUTTONUP && GetCapture() == filter_table.window) ReleaseCapture();
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    BOOL saver = FALSE;   // off for the preview as well, until on_exit
    if (!saver_was_on && SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &saver, 0) && saver &&
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0))
        saver_was_on = TRUE;
    LockWindowUpdate(GetWindow(filter_table.window, GW_OWNER));
    if (!host->has_project(edit)) {
        LockWindowUpdate(nullptr);
        return FALSE;
    }
    LockWindowUpdate(nullptr);

    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_CONTROL;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &keys[0], sizeof keys[0]);
    SendInput(1, &keys[1], sizeof keys[1]);

    POINT pointer;
    if (GetCursorPos(&pointer)) {   // shown over the button, then back
        SetCursorPos(pointer.x + 40, pointer.y + 10);
        SetCursorPos(pointer.x, pointer.y);
    }

    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    GetDiskFreeSpaceExA("A:\\", nullptr, nullptr, nullptr);
    SetErrorMode(mode);

    unsigned int control = _controlfp(0, 0);
    _controlfp(_PC_24, _MCW_PC);
    float sum = 0;
    for (int i = 1; i < 100; ++i) sum += 1.0f / i;
    total = sum;
    _controlfp(control, _MCW_PC);

    char folder[MAX_PATH], temp[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n && n < sizeof folder && GetTempPathA(sizeof temp, temp) && SetCurrentDirectoryA(temp)) {
        DWORD attributes = GetFileAttributesA("settings.ini");
        (void)attributes;
        SetCurrentDirectoryA(folder);
    }

    HANDLE thread = GetCurrentThread();
    int priority = GetThreadPriority(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
    SetThreadPriority(thread, priority);
    HANDLE process = GetCurrentProcess();
    DWORD priority_class = GetPriorityClass(process);
    if (priority_class && SetPriorityClass(process, HIGH_PRIORITY_CLASS))
        SetPriorityClass(process, priority_class);

    if (OpenClipboard(filter_table.window)) {
        HANDLE text = GetClipboardData(CF_TEXT);
        (void)text;
        CloseClipboard();
    }
    return FALSE;
}
