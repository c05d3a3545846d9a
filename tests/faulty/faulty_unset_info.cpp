// Deliberately faulty: on_save_end reads the output's path from the host's
// record without looking at whether the host filled it in. Built only for the
// filter-check test.
#define FAULTY_TITLE "faulty unset info"
#include "save_end_plugin.h"
static char last_output[MAX_PATH];
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    t->host_functions->read_host_info(edit, &info);   // the fault: its answer is not looked at
    if (!info.output_path) return TRUE;
    int n = 0;
    for (; n + 1 < MAX_PATH && info.output_path[n]; ++n) last_output[n] = info.output_path[n];
    last_output[n] = '\0';
    OutputDebugStringA(last_output);
    return TRUE;
}
