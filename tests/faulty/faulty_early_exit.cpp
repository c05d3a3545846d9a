// Deliberately faulty: on_exit stores the caption size it measured at the
// first MSG_SETTING_CHANGED, which a host closed at once never sent. Built
// only for the filter-check test.
#include "../../host/filter.h"

#include <stdlib.h>

#define FAULTY_TITLE "faulty early exit"
#define FAULTY_BUTTON "go"

static int* caption_width;
static volatile int stored_width;   // what it keeps for the next run

static void on_message(UINT message)
{
    if (message == MSG_SETTING_CHANGED && !caption_width) {
        caption_width = (int*)malloc(sizeof *caption_width);
        if (caption_width) *caption_width = 80;
    }
}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }

#define FAULTY_ON_EXIT stop
static BOOL stop(FilterTable*)
{
    stored_width = *caption_width;   // the fault: null without that message
    free(caption_width);
    caption_width = nullptr;
    return TRUE;
}

#include "button_plugin.h"
