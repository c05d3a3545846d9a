// Deliberately faulty: it halves loud sound, measuring the peak as if the
// sound were always stereo, so mono is read past its end. Built only for
// the filter-check test.
#include "../../host/filter.h"
static int peak;
static BOOL proc(FilterTable*, FrameBuffers* f)
{
    if (!f->audio || f->sample_count <= 0 || f->channel_count <= 0) return TRUE;
    int p = 0;
    for (int i = 0; i < f->sample_count * 2; ++i) {
        int v = f->audio[i] < 0 ? -f->audio[i] : f->audio[i];
        if (v > p) p = v;
    }
    peak = p;
    if (peak > 16000)
        for (int i = 0; i < f->sample_count * f->channel_count; ++i) f->audio[i] /= 2;
    return TRUE;
}
static FilterTable t = {FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_AUDIO, 0, 0, "faulty audio read",
    0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, proc, nullptr, nullptr, 0,
    nullptr, nullptr, nullptr, 0, 0, "faulty audio read ver 0.1 by test"};
PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &t; }
