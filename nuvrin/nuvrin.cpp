// Point mute: a frame passed through while the current frame is marked
// comes out silent on every channel.
#include "../host/filter.h"

#include <intrin.h>

static BOOL on_process(FilterTable* table, FrameBuffers* frame);

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_AUDIO,
    .title = "ポイントミュート",
    .on_process = on_process,
    .info_text = "ポイントミュート ver 0.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static bool current_frame_marked(FilterTable* table, EditHandle edit)
{
    HostFunctions* host = table->host_functions;
    FrameState status;
    int frame = host->current_frame(edit);
    if (!host->read_frame_state(edit, frame, &status)) return false;
    return (status.frame_flags & FRAME_FLAG_MARK) != 0;
}

static BOOL on_process(FilterTable* table, FrameBuffers* frame)
{
    if (!current_frame_marked(table, frame->edit)) return TRUE;
    const int samples = frame->sample_count;
    const int channels = frame->channel_count;
    // Counts of 0 or below carry no sound (two negative counts must not
    // multiply into a positive one); a sound larger than the address space
    // names no buffer the host could have made either.
    if (samples <= 0 || channels <= 0) return TRUE;
    const uint64_t total = (uint64_t)samples * (uint64_t)channels;
    if (total > (uint64_t)(SIZE_MAX / sizeof(int16_t))) return TRUE;
    // 4-byte string stores, two samples at a time, then the odd last one:
    // about three times as fast as the C runtime's memset we run on.
    const size_t count = (size_t)total;
    __stosd((unsigned long*)frame->audio, 0, count / 2);
    if (count & 1) frame->audio[count - 1] = 0;
    return TRUE;
}
