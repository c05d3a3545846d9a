/*
 * Gives other code one way to get a plug-in's FilterTable and to walk its callbacks and fixed
 * fields by name or byte offset. get_filter_table obtains the record, and the other parts describe
 * its layout.
 */
#include "record_fields.h"

namespace testhost {

FilterTable* get_filter_table(HMODULE module)
{
    typedef FilterTable* (*GetTable)(void);
    // A null module and a missing export both end in a null get, so neither is called.
    GetTable get = module ? (GetTable)(void*)GetProcAddress(module, "GetFilterTable") : nullptr;
    return get ? get() : nullptr;
}

void record_callbacks(const FilterTable* t, RecordCallback (&out)[RECORD_CALLBACK_COUNT])
{
    // The order here fixes which bit of a callback set stands for which entry: on_init is entry 1,
    // bit 2.
    const RecordCallback all[RECORD_CALLBACK_COUNT] = {
        {"on_process", (const void*)t->on_process},
        {"on_init", (const void*)t->on_init},
        {"on_exit", (const void*)t->on_exit},
        {"on_window_message", (const void*)t->on_window_message},
        {"on_save_end", (const void*)t->on_save_end},
        {"on_project_load", (const void*)t->on_project_load},
        {"on_project_save", (const void*)t->on_project_save},
    };
    for (int n = 0; n < RECORD_CALLBACK_COUNT; ++n) out[n] = all[n];
}

// Taken with offsetof, so the offsets follow the struct if its layout changes.
const int RESERVED_OFFSETS[10] = {
    offsetof(FilterTable, reserved_3c), offsetof(FilterTable, reserved_4c),
    offsetof(FilterTable, reserved_50), offsetof(FilterTable, reserved_58),
    offsetof(FilterTable, reserved_6c), offsetof(FilterTable, reserved_70),
    offsetof(FilterTable, reserved_7c), offsetof(FilterTable, reserved_80),
    offsetof(FilterTable, reserved_84), offsetof(FilterTable, reserved_88),
};

const int HOST_FIELD_OFFSETS[5] = {
    offsetof(FilterTable, slider_values), offsetof(FilterTable, checkbox_values),
    offsetof(FilterTable, host_functions), offsetof(FilterTable, window),
    offsetof(FilterTable, module_instance),
};

}  // namespace testhost
