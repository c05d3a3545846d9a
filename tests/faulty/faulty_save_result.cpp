// Deliberately faulty: on_save_end answers 0 when the output holds nothing
// it can use, though the host takes 0 for a failed output. Built only for
// the filter-check test.
#define FAULTY_TITLE "faulty save result"
#include "save_end_plugin.h"
static BOOL save_end(FilterTable* t, EditHandle edit)
{
    HostInfo info;
    if (!t->host_functions->read_host_info(edit, &info)) return TRUE;
    // The fault: "nothing to do" is not a failure of the output.
    if (!info.output_path || !info.output_path[0]) return FALSE;
    return TRUE;
}
