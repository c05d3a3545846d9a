// Deliberately faulty: it blends each picture with the one before, keeping
// the pointer to the last frame's picture, which is the host's again once
// on_process returns. Built only for the filter-check test.
#define PROCESS_TITLE "faulty kept frame"
#include "process_plugin.h"

static const Pixel* last_image;
static int last_width, last_height, last_pitch;

static BOOL on_process(FilterTable*, FrameBuffers* frame)
{
    if (!frame->image || frame->width <= 0 || frame->height <= 0 || frame->row_pitch < frame->width)
        return TRUE;
    if (last_image && last_width == frame->width && last_height == frame->height &&
        last_pitch == frame->row_pitch)
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x) {
                Pixel& p = frame->image[y * frame->row_pitch + x];
                const Pixel& q = last_image[y * frame->row_pitch + x];   // the fault
                p.c0 = (int16_t)((p.c0 + q.c0) / 2);
                p.c1 = (int16_t)((p.c1 + q.c1) / 2);
                p.c2 = (int16_t)((p.c2 + q.c2) / 2);
            }
    last_image = frame->image;
    last_width = frame->width;
    last_height = frame->height;
    last_pitch = frame->row_pitch;
    return TRUE;
}
