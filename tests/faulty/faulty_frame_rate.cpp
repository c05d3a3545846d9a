// Deliberately faulty: it halves the sound, counting the frame's samples
// from the source's rate as if every project ran at 30 frames per second,
// so at 59.94 it writes past the sound it was given. Built only for the
// filter-check test.
#define PROCESS_TITLE "faulty frame rate"
#include "process_plugin.h"

static BOOL on_process(FilterTable* table, FrameBuffers* frame)
{
    SourceInfo info;
    if (!frame->audio || frame->sample_count <= 0 ||
        !table->host_functions->read_source_info(frame->edit, &info) ||
        info.channel_count != frame->channel_count)
        return TRUE;
    int samples = info.sample_rate / 30 * info.channel_count;   // the fault
    for (int i = 0; i < samples; ++i) frame->audio[i] /= 2;
    return TRUE;
}
