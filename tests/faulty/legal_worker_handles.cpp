// Correct: each press starts a short worker and keeps its thread handle
// until a timer sees the worker done and closes it; on_exit waits for the
// rest. Presses in quick succession hold a handle each for a moment, none
// for long. filter-check must pass it. Built only for the filter-check test.
#include "../../host/filter.h"

#define FAULTY_TITLE "legal worker handles"
#define FAULTY_BUTTON "count"
#define FAULTY_ON_EXIT on_exit

static void on_message(UINT) {}

#include "button_plugin.h"

static const UINT_PTR REAP_TIMER = 7;
static HANDLE workers[64];
static int worker_count;
static volatile LONG counted;

static DWORD WINAPI count_frames(void*)
{
    Sleep(120);   // longer than the host waits for its timers
    InterlockedIncrement(&counted);
    return 0;
}

static void close_finished()
{
    int kept = 0;
    for (int i = 0; i < worker_count; ++i)
        if (WaitForSingleObject(workers[i], 0) == WAIT_OBJECT_0) CloseHandle(workers[i]);
        else workers[kept++] = workers[i];
    worker_count = kept;
}

static void CALLBACK reap(HWND window, UINT, UINT_PTR id, DWORD)
{
    close_finished();
    if (!worker_count) KillTimer(window, id);
}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit) || worker_count == 64) return FALSE;
    HANDLE worker = CreateThread(nullptr, 0, count_frames, nullptr, 0, nullptr);
    if (!worker) return FALSE;
    workers[worker_count++] = worker;
    SetTimer(filter_table.window, REAP_TIMER, 10, reap);
    return FALSE;
}

static BOOL on_exit(FilterTable* table)
{
    if (worker_count) {
        WaitForMultipleObjects(worker_count, workers, TRUE, 5000);
        close_finished();
    }
    KillTimer(table->window, REAP_TIMER);
    return TRUE;
}
