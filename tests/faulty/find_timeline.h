// The host's timeline component among its filters, or null: how a timeline
// tool finds it.
#pragma once
#include "../../host/filter.h"

static FilterTable* find_timeline(FilterTable* table)
{
    HostInfo info;
    if (!table->host_functions->read_host_info(nullptr, &info)) return nullptr;
    for (int i = 0; i < info.filter_count; ++i) {
        FilterTable* f = table->host_functions->filter_by_index(i);
        if (f && f->title && lstrcmpA(f->title, "拡張編集") == 0) return f;
    }
    return nullptr;
}
