// Deliberately faulty: its button looks for the next marked frame on a
// worker thread of its own, which asks the host for each frame's status,
// and waits for it. Built only for the filter-check test.
#define FAULTY_TITLE "faulty worker call"
#define FAULTY_BUTTON "next mark"
#include "button_plugin.h"

struct Search {
    HostFunctions* host;
    EditHandle edit;
    int found;
};

static DWORD WINAPI search(void* argument)
{
    Search* s = (Search*)argument;
    int total = s->host->frame_total(s->edit);   // the fault: the host's thread only
    for (int f = s->host->current_frame(s->edit) + 1; f < total; ++f) {
        FrameState state;
        if (s->host->read_frame_state(s->edit, f, &state) && (state.frame_flags & FRAME_FLAG_MARK)) {
            s->found = f;
            break;
        }
    }
    return 0;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!host->has_project(edit)) return FALSE;
    Search s = {host, edit, -1};
    HANDLE worker = CreateThread(nullptr, 0, search, &s, 0, nullptr);
    if (!worker) return FALSE;
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    return s.found >= 0 && host->jump_to_frame(edit, s.found);
}
