// Deliberately faulty: its command shows the length of one sample, read
// from the source's sound, and divides by the sampling rate, which a video
// without sound gives as 0. Built only for the filter-check test.
#define FAULTY_TITLE "faulty silent divide"
#define FAULTY_BUTTON "sample length"
#include "button_plugin.h"

#include <stdio.h>

static volatile int32_t zero_rate_seen;

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    SourceInfo info;
    if (!host->has_project(edit) || !host->read_source_info(edit, &info)) return FALSE;
    int32_t rate = info.sample_rate;
    zero_rate_seen = rate;
    int nanoseconds = 1000000000 / rate;   // the fault: 0 for a video without sound
    char caption[64];
    snprintf(caption, sizeof caption, "%d ns a sample", nanoseconds);
    SetWindowTextA(filter_table.window, caption);
    SetWindowTextA(filter_table.window, FAULTY_TITLE);
    return FALSE;
}
