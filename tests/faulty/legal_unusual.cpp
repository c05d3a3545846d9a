// Correct, though unusual: 32 sliders and 32 checkboxes, a 1400 x 1000
// window, scratch memory in on_process freed before it returns, a project
// block of up to 1 MiB, and at start a timer, a hook, its settings window
// subclassed, a font of its own on a host label and its own unhandled-
// exception filter, all given back in on_exit. filter-check must pass it. Built only for its test.
#include "../../host/filter.h"

#include <stdlib.h>
#include <string.h>

// Sizes the arrays and is also the count given in filter_table. NAMES must list N entries: a
// shorter list would compile and leave null names at the end.
#define N 32
#define NAMES "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s11", "s12", \
    "s13", "s14", "s15", "s16", "s17", "s18", "s19", "s20", "s21", "s22", "s23", "s24", "s25", \
    "s26", "s27", "s28", "s29", "s30", "s31"
#define ZEROS 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, \
    0, 0, 0, 0
#define HUNDREDS 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, \
    100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100

static const char* const slider_names[N] = {NAMES};
static const int32_t slider_defaults[N] = {ZEROS};
static int32_t slider_minimums[N] = {ZEROS};
static const int32_t slider_maximums[N] = {HUNDREDS};
static const char* const checkbox_names[N] = {NAMES};
static const int32_t checkbox_defaults[N] = {ZEROS};

static const int32_t BLOCK_MAX = 1 << 20;
// Null exactly when block_size is 0; project_load replaces it and on_exit_filter frees it.
static char* block = nullptr;   // the project's block, as loaded
static int32_t block_size = 0;

static BOOL on_process(FilterTable*, FrameBuffers* f)
{
    // The pitch test also turns away negative pitches, so a full row of width pixels can be read
    // from image on.
    if (f->width <= 0 || f->height <= 0 || f->row_pitch < f->width || !f->image) return TRUE;
    // A row of scratch, freed before returning.
    Pixel* row = (Pixel*)malloc((size_t)f->width * sizeof(Pixel));
    if (!row) return TRUE;
    // Copied out and straight back, so the picture stays as it was.
    memcpy(row, f->image, (size_t)f->width * sizeof(Pixel));
    memcpy(f->image, row, (size_t)f->width * sizeof(Pixel));
    free(row);
    return TRUE;
}

static WNDPROC host_procedure;
static LPTOP_LEVEL_EXCEPTION_FILTER host_filter;
static HHOOK message_hook;
static HFONT label_font, host_label_font;
const UINT_PTR BLINK_TIMER = 3;

static LRESULT CALLBACK first_look(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProcA(host_procedure, window, message, wparam, lparam);
}

static LRESULT CALLBACK message_filter(int code, WPARAM wparam, LPARAM lparam)
{
    // Passes the call along so that other hooks in the chain still see it.
    return CallNextHookEx(message_hook, code, wparam, lparam);
}

static LONG WINAPI crash_note(EXCEPTION_POINTERS* e)
{
    // Defers to the filter that was set before; with none, the search goes on as if this one
    // weren't there.
    return host_filter ? host_filter(e) : EXCEPTION_CONTINUE_SEARCH;
}

static HWND first_label(FilterTable* table)
{
    return FindWindowExA(table->window, nullptr, "Static", nullptr);
}

static BOOL on_init_filter(FilterTable* table)
{
    SetTimer(table->window, BLINK_TIMER, 1000, nullptr);
    host_filter = SetUnhandledExceptionFilter(crash_note);
    // No module handle is needed, as the hook covers only this thread and its procedure lies in
    // this process.
    message_hook = SetWindowsHookExA(WH_MSGFILTER, message_filter, nullptr, GetCurrentThreadId());
    host_procedure = (WNDPROC)SetWindowLongPtrA(table->window, GWLP_WNDPROC, (LONG_PTR)first_look);
    HWND label = first_label(table);
    // A negative height asks for characters 11 units high, rather than a cell of that height.
    label_font = CreateFontA(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, "Arial");
    if (label && label_font) {
        // Read before the new font is set, or the host's font would be lost. Null here means the
        // label uses the system font.
        host_label_font = (HFONT)SendMessageA(label, WM_GETFONT, 0, 0);
        SendMessageA(label, WM_SETFONT, (WPARAM)label_font, FALSE);
    }
    return TRUE;
}

static BOOL on_exit_filter(FilterTable* table)
{
    KillTimer(table->window, BLINK_TIMER);
    // A null host_filter brings back the default handling.
    SetUnhandledExceptionFilter(host_filter);
    if (message_hook) UnhookWindowsHookEx(message_hook);
    message_hook = nullptr;
    if (host_procedure) SetWindowLongPtrA(table->window, GWLP_WNDPROC, (LONG_PTR)host_procedure);
    host_procedure = nullptr;
    HWND label = first_label(table);
    // The label must let go of label_font before it is deleted. A null host_label_font puts the
    // system font back.
    if (label && label_font) SendMessageA(label, WM_SETFONT, (WPARAM)host_label_font, FALSE);
    if (label_font) DeleteObject(label_font);
    label_font = nullptr;
    free(block);
    block = nullptr;
    block_size = 0;
    return TRUE;
}

static BOOL project_load(FilterTable*, EditHandle, void* data, int32_t size)
{
    // Dropped before any check, so a project with no usable block doesn't keep, and later save,
    // the previous project's data.
    free(block);
    block = nullptr;
    block_size = 0;
    // A block of exactly 1048576 bytes is kept; one byte more is treated like no block at all, and
    // the load still succeeds.
    if (!data || size <= 0 || size > BLOCK_MAX) return TRUE;
    block = (char*)malloc((size_t)size);
    if (!block) return FALSE;
    memcpy(block, data, (size_t)size);
    block_size = size;
    return TRUE;
}

static BOOL project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    if (!size) return FALSE;
    // A call without a buffer only asks for the size, which is 0 when nothing is loaded.
    if (!data) {
        *size = block_size;
        return TRUE;
    }
    // On a fill, size comes in as the buffer's room: with a block of 300 bytes and room for 200,
    // it fails and writes nothing.
    if (*size < block_size) return FALSE;
    memcpy(data, block, (size_t)block_size);
    *size = block_size;
    return TRUE;
}

// Filled by position, so each entry has to stay in the order FilterTable declares.
static FilterTable filter_table = {
    FILTER_FLAG_ALL_PLUGINS,
    1400, 1000,
    "legal unusual",
    N, slider_names, slider_defaults, slider_minimums, slider_maximums,
    N, checkbox_names, checkbox_defaults,
    on_process, on_init_filter, on_exit_filter, 0,
    nullptr, nullptr, nullptr, 0, 0,
    "legal unusual ver 0.1 by test",
    0, nullptr, nullptr, nullptr, nullptr, 0, 0,
    project_load, project_save, 0, 0, 0, 0,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }
