// Deliberately faulty: to smooth the join between frames it fades out the
// end of the frame before, through the pointer to that frame's sound, which
// is the host's again once on_process returned. Built only for the
// filter-check test.
#define PROCESS_TITLE "faulty kept sound"
#include "process_plugin.h"

static int16_t* last_audio;
static int last_samples, last_channels;

static BOOL on_process(FilterTable*, FrameBuffers* frame)
{
    if (!frame->audio || frame->sample_count < 64 || frame->channel_count <= 0) return TRUE;
    if (last_audio && last_samples == frame->sample_count && last_channels == frame->channel_count)
        for (int i = 0; i < 64; ++i)   // the fault: written after it returned
            for (int c = 0; c < last_channels; ++c) {
                int16_t& s = last_audio[(last_samples - 64 + i) * last_channels + c];
                s = (int16_t)(s * (64 - i) / 64);
            }
    last_audio = frame->audio;
    last_samples = frame->sample_count;
    last_channels = frame->channel_count;
    return TRUE;
}
