// Deliberately faulty: its button builds a caption in a scratch block, frees
// the block and then writes the caption's end into it. Built only for the
// filter-check test.
#include <stdlib.h>
#include <string.h>

#define FAULTY_TITLE "faulty freed"
#define FAULTY_BUTTON "caption"

#include "button_plugin.h"

// The compiler sees the fault this plug-in is made to have.
#pragma GCC diagnostic ignored "-Wuse-after-free"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle)
{
    char* caption = (char*)malloc(32);
    if (!caption) return FALSE;
    strcpy(caption, "pressed");
    SetWindowTextA(filter_table.window, caption);
    free(caption);
    ((volatile char*)caption)[16] = 0;   // the fault: a write after the free
    return FALSE;
}
