// The parts of a plug-in's record that every reader of it walks: the record
// asked for through the export, its seven callbacks, and the words that hold
// 0 until the host fills them.
#pragma once

#include "../host/filter.h"

namespace testhost {

// Asks the module for its record, as the host does after loading it; null
// when it exports no GetFilterTable or that hands back none.
FilterTable* get_filter_table(HMODULE module);

struct RecordCallback {
    const char* name;       // "on_process" ...
    const void* function;   // null when the record leaves it out
};
const int RECORD_CALLBACK_COUNT = 7;
// The callbacks in record order; entry n goes with bit 1 << n of a set.
void record_callbacks(const FilterTable* table, RecordCallback (&out)[RECORD_CALLBACK_COUNT]);

// Byte offsets of the reserved words, and of the fields only the host fills.
extern const int RESERVED_OFFSETS[10];
extern const int HOST_FIELD_OFFSETS[5];

}  // namespace testhost
