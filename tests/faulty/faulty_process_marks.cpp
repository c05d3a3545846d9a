// Deliberately faulty: on_process marks each frame it renders, so that the
// user sees which frames passed through it: it changes the project while
// the host is rendering it. Built only for the filter-check test.
#define PROCESS_TITLE "faulty process marks"
#include "process_plugin.h"

static BOOL on_process(FilterTable* table, FrameBuffers* frame)
{
    HostFunctions* host = table->host_functions;
    if (!frame || !host || !host->has_project(frame->edit)) return TRUE;
    int current = host->current_frame(frame->edit);
    FrameState state;
    if (host->read_frame_state(frame->edit, current, &state) && !(state.frame_flags & FRAME_FLAG_MARK)) {
        state.frame_flags |= FRAME_FLAG_MARK;
        host->write_frame_state(frame->edit, current, &state);   // the fault
    }
    return TRUE;
}
