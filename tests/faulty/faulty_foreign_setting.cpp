// Deliberately faulty: its button switches the timeline's row height by
// saving the component's own "small_layer" setting, a setting that is not
// the plug-in's to write. Built only for the filter-check test.
#define FAULTY_TITLE "faulty foreign setting"
#define FAULTY_BUTTON "smaller rows"
#define FAULTY_ON_INIT start
#include "button_plugin.h"
#include "find_timeline.h"

static FilterTable* timeline;

static BOOL start(FilterTable* t)
{
    timeline = find_timeline(t);
    return timeline != nullptr;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle)
{
    if (!timeline) return FALSE;
    int rows = host->load_setting(timeline, "small_layer", 0);   // reading it is fine
    host->save_setting(timeline, "small_layer", rows >= 2 ? 0 : rows + 1);   // the fault
    return FALSE;
}
