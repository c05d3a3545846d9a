// Correct, though unusual: it inverts the picture with rows running either
// way (row y starts at image + y * row_pitch, the pitch signed), halves the
// sound by the count the frame carries whatever the source's rate, checks
// the source's channels against it, and asks the host to redraw its window
// from on_process (worth a note, no fault). filter-check must pass it.
// Built only for its test.
#define PROCESS_TITLE "legal pitch"
#include "process_plugin.h"

static BOOL on_process(FilterTable* table, FrameBuffers* frame)
{
    HostFunctions* host = table->host_functions;
    int pitch = frame->row_pitch;
    int rows = pitch < 0 ? -pitch : pitch;
    if (frame->image && frame->width > 0 && frame->height > 0 && rows >= frame->width)
        for (int y = 0; y < frame->height; ++y) {
            Pixel* row = frame->image + (ptrdiff_t)y * pitch;
            for (int x = 0; x < frame->width; ++x) {
                row[x].c0 = (int16_t)~row[x].c0;
                row[x].c1 = (int16_t)~row[x].c1;
                row[x].c2 = (int16_t)~row[x].c2;
            }
        }
    SourceInfo info;
    if (frame->audio && frame->sample_count > 0 && frame->channel_count > 0 &&
        host->read_source_info(frame->edit, &info) && info.channel_count == frame->channel_count) {
        long long samples = (long long)frame->sample_count * frame->channel_count;
        for (long long i = 0; i < samples; ++i) frame->audio[i] /= 2;
    }
    host->redraw_filter_window(table);
    return TRUE;
}
