// Correct: the frames it is pressed on are kept in a private heap made in
// on_init, one node each, and on_exit destroys the heap without freeing the
// nodes one by one: HeapDestroy gives back every block in it. filter-check
// must pass it. Built only for the filter-check test.
#define FAULTY_TITLE "legal private heap"
#define FAULTY_BUTTON "remember"
#define FAULTY_ON_INIT start
#define FAULTY_ON_EXIT stop
#include "button_plugin.h"

struct Visited {
    int frame;
    Visited* next;
};

static HANDLE visits_heap;
static Visited* visits;

static BOOL start(FilterTable*)
{
    visits_heap = HeapCreate(0, 0, 0);
    visits = nullptr;
    return visits_heap != nullptr;
}

static BOOL stop(FilterTable*)
{
    if (visits_heap) HeapDestroy(visits_heap);   // every node with it
    visits_heap = nullptr;
    visits = nullptr;
    return TRUE;
}

static void on_message(UINT) {}

static BOOL on_press(HostFunctions* host, EditHandle edit)
{
    if (!visits_heap || !host->has_project(edit)) return FALSE;
    int frame = host->current_frame(edit);
    for (Visited* v = visits; v; v = v->next)
        if (v->frame == frame) return FALSE;
    Visited* v = (Visited*)HeapAlloc(visits_heap, 0, sizeof *v);
    if (!v) return FALSE;
    v->frame = frame;
    v->next = visits;
    visits = v;
    return FALSE;
}
