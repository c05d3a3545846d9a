// Routines the four timeline tools share: finding the timeline component,
// numbering a settings window's labels, measuring it, and the simulated
// input into the component's window. Compiled into each tool.
#pragma once

#include "../host/filter.h"

// Outer size of a window, width first.
struct WindowSize {
    int width;
    int height;
};

// The order given to the popup picker. Its address is the timer's id, so the
// caller keeps it at a fixed place while a pick may run.
struct PickRequest {
    int (*callback)(HWND list_box, int argument);
    int argument;
};

void debug_print(const char* format, ...);
int count_filters(FilterTable* table);
FilterTable* find_filter_by_title(FilterTable* table, const char* title);
void number_child_controls(HWND parent, const char* class_name, int first_id);
int get_window_size(HWND window, WindowSize* size);
void start_popup_pick(FilterTable* own, FilterTable* timeline, PickRequest* request);
// Ends a pick that may still run and forgets it: the timer procedure lives
// in this library, so no tick may come once the host can free it.
void stop_popup_pick(FilterTable* own, PickRequest* request);
void CALLBACK popup_pick_timer(HWND window, UINT message, UINT_PTR timer_id, DWORD time);
int click_zoom_level(HWND window, int step);
int timeline_layer_height(FilterTable* timeline);
