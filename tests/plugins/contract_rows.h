// One row per deliverable: its record as the host reads it, and what the
// suites that test every plug-in at once must know of it (does it pass keys
// on, is it a timeline tool). A new deliverable is judged by its row.
#pragma once

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

// Bit n goes with callback n of record_callbacks.
enum Callback {
    CB_PROCESS = 1 << 0,
    CB_INIT = 1 << 1,
    CB_EXIT = 1 << 2,
    CB_WINDOW_MESSAGE = 1 << 3,
    CB_SAVE_END = 1 << 4,
    CB_PROJECT_LOAD = 1 << 5,
    CB_PROJECT_SAVE = 1 << 6,
};

struct SliderRow {
    std::string name;
    int default_value, minimum, maximum;
};

struct CheckboxRow {
    std::string name;
    int default_value;
};

// What a plug-in does with a key that reaches its settings window.
enum Keys { KEEPS_KEYS, FORWARDS_KEYS };

struct RecordRow {
    const char* deliverable;
    uint32_t flags;
    int width, height;
    const char* title;
    const char* version;
    std::vector<SliderRow> sliders;
    std::vector<CheckboxRow> checkboxes;
    unsigned callbacks;
    Keys keys;   // FORWARDS_KEYS: posted on to the host's main window
    // A timeline tool (built on timeline_support) names a control whose
    // click acts on the timeline; 0 for every other plug-in.
    int timeline_button;

    bool forwards_keys() const { return keys == FORWARDS_KEYS; }
    bool timeline_tool() const { return timeline_button != 0; }
};

// A row names itself in a failed case by its deliverable.
inline void PrintTo(const RecordRow& row, std::ostream* out) { *out << row.deliverable; }

const std::vector<RecordRow>& record_rows();
// The row of a deliverable; the test fails when there is none.
const RecordRow& row_of(const char* deliverable);
// A control of the deliverable's settings window as traces name it, in
// UTF-8: a button as its record names it ("選択範囲1"), a timeline tool's
// numbered slider label as "label of 03", any other id as "control 12345".
std::string control_name(const char* deliverable, int id);

// The rows of the timeline tools, in table order.
std::vector<RecordRow> timeline_tool_rows();
