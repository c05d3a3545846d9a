// Deliberately faulty: it darkens the picture walking the rows by the size
// of row_pitch, as if rows always ran downwards, so a picture whose rows run
// upwards is written past its top. Built only for the filter-check test.
#define PROCESS_TITLE "faulty pitch"
#include "process_plugin.h"

static BOOL on_process(FilterTable*, FrameBuffers* frame)
{
    int pitch = frame->row_pitch < 0 ? -frame->row_pitch : frame->row_pitch;
    if (!frame->image || frame->width <= 0 || frame->height <= 0 || pitch < frame->width)
        return TRUE;
    for (int y = 0; y < frame->height; ++y) {
        Pixel* row = frame->image + y * pitch;   // the fault: the sign is dropped
        for (int x = 0; x < frame->width; ++x) {
            row[x].c0 /= 2;
            row[x].c1 /= 2;
            row[x].c2 /= 2;
        }
    }
    return TRUE;
}
