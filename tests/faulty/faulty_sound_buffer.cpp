// Deliberately faulty: its button measures the current frame's peak,
// reading the sound into a block sized for a frame at 30 frames per second,
// which is too small at 29.97 or 24. Built only for the filter-check test.
#define FAULTY_TITLE "faulty sound buffer"
#define FAULTY_BUTTON "peak"
#include "button_plugin.h"

#include <stdlib.h>

static int peak;

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    SourceInfo info;
    if (!host->has_project(edit) || !host->read_source_info(edit, &info) ||
        info.sample_rate <= 0 || info.channel_count <= 0)
        return FALSE;
    size_t count = (size_t)(info.sample_rate / 30) * info.channel_count;   // the fault
    int16_t* sound = (int16_t*)malloc(count * sizeof(int16_t));
    if (!sound) return FALSE;
    int samples = host->read_filtered_audio(edit, host->current_frame(edit), sound);
    peak = 0;
    for (long long i = 0; i < (long long)samples * info.channel_count && i < (long long)count; ++i)
        if (abs(sound[i]) > peak) peak = abs(sound[i]);
    free(sound);
    return FALSE;
}

static void on_message(UINT) {}
