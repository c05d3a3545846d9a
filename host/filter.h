// The host's plug-in interface: the descriptor record every plug-in hands
// over, the host's service table, the records passed through both, and the
// message and control numbers. Declarations only; nothing here runs.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

struct FilterTable;
struct HostFunctions;

// Opaque handle of the host's current edit; valid for one call only.
typedef void* EditHandle;

// --- Records the host passes to the plug-ins -------------------------------

// One pixel of the host's picture: three 16-bit components.
struct Pixel {
    int16_t c0, c1, c2;
};
static_assert(sizeof(Pixel) == 6, "a pixel is 6 bytes");

// Picture and sound of one frame, as on_process receives it.
struct FrameBuffers {
    uint32_t reserved_00;
    Pixel* image;            // height rows of row_pitch pixels
    uint32_t reserved_08;
    int32_t width;           // pixels per row that belong to the picture
    int32_t height;          // rows
    int32_t row_pitch;       // pixels from one row start to the next
    uint32_t reserved_18[5];
    int16_t* audio;          // sample_count x channel_count samples
    int32_t sample_count;    // samples per channel
    int32_t channel_count;
    uint32_t reserved_38;
    EditHandle edit;
};
static_assert(offsetof(FrameBuffers, image) == 0x04, "");
static_assert(offsetof(FrameBuffers, width) == 0x0c, "");
static_assert(offsetof(FrameBuffers, height) == 0x10, "");
static_assert(offsetof(FrameBuffers, row_pitch) == 0x14, "");
static_assert(offsetof(FrameBuffers, audio) == 0x2c, "");
static_assert(offsetof(FrameBuffers, sample_count) == 0x30, "");
static_assert(offsetof(FrameBuffers, channel_count) == 0x34, "");
static_assert(offsetof(FrameBuffers, edit) == 0x3c, "");

// Per-frame status; only FRAME_FLAG_MARK of frame_flags is ours.
struct FrameState {
    uint32_t reserved_00[6];
    uint32_t frame_flags;
    uint32_t reserved_1c[9];
};
static_assert(sizeof(FrameState) == 64, "");
static_assert(offsetof(FrameState, frame_flags) == 0x18, "");
const uint32_t FRAME_FLAG_MARK = 0x02;

struct HostInfo {
    uint32_t reserved_00[2];
    int32_t filter_count;
    uint32_t reserved_0c[4];
    int32_t frame_limit;
    const char* source_path;
    uint32_t reserved_24;
    const char* output_path;
    uint32_t reserved_2c[8];
};
static_assert(sizeof(HostInfo) == 76, "");
static_assert(offsetof(HostInfo, filter_count) == 0x08, "");
static_assert(offsetof(HostInfo, frame_limit) == 0x1c, "");
static_assert(offsetof(HostInfo, source_path) == 0x20, "");
static_assert(offsetof(HostInfo, output_path) == 0x28, "");

struct SourceInfo {
    uint32_t reserved_00[6];
    int32_t sample_rate;
    int32_t channel_count;
    uint32_t reserved_20[8];
};
static_assert(sizeof(SourceInfo) == 64, "");
static_assert(offsetof(SourceInfo, sample_rate) == 0x18, "");
static_assert(offsetof(SourceInfo, channel_count) == 0x1c, "");

// --- Callbacks (caller-cleans, one 32-bit result) --------------------------

typedef BOOL (*OnProcess)(FilterTable* table, FrameBuffers* frame);
typedef BOOL (*OnInit)(FilterTable* table);
typedef BOOL (*OnExit)(FilterTable* table);
typedef BOOL (*OnWindowMessage)(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                EditHandle edit, FilterTable* table);
typedef BOOL (*OnSaveEnd)(FilterTable* table, EditHandle edit);
typedef BOOL (*OnProjectLoad)(FilterTable* table, EditHandle edit, void* data, int32_t size);
typedef BOOL (*OnProjectSave)(FilterTable* table, EditHandle edit, void* data, int32_t* size);

// --- The descriptor record --------------------------------------------------

struct FilterTable {
    uint32_t flags;
    int32_t window_width;
    int32_t window_height;
    const char* title;
    int32_t slider_count;
    const char* const* slider_names;
    const int32_t* slider_defaults;
    int32_t* slider_minimums;          // the selection editor lowers these
    const int32_t* slider_maximums;
    int32_t checkbox_count;
    const char* const* checkbox_names;
    const int32_t* checkbox_defaults;  // -1 declares a push button
    OnProcess on_process;
    OnInit on_init;
    OnExit on_exit;
    uint32_t reserved_3c;
    OnWindowMessage on_window_message;
    int32_t* slider_values;            // host
    int32_t* checkbox_values;          // host
    uint32_t reserved_4c;
    uint32_t reserved_50;
    const char* info_text;
    uint32_t reserved_58;
    OnSaveEnd on_save_end;
    HostFunctions* host_functions;     // host
    HWND window;                       // host
    HINSTANCE module_instance;         // host
    uint32_t reserved_6c;
    uint32_t reserved_70;
    OnProjectLoad on_project_load;
    OnProjectSave on_project_save;
    uint32_t reserved_7c;
    uint32_t reserved_80;
    uint32_t reserved_84;
    uint32_t reserved_88;
};
static_assert(sizeof(FilterTable) == 140, "the record is 35 words");
static_assert(offsetof(FilterTable, flags) == 0x00, "");
static_assert(offsetof(FilterTable, window_width) == 0x04, "");
static_assert(offsetof(FilterTable, window_height) == 0x08, "");
static_assert(offsetof(FilterTable, title) == 0x0c, "");
static_assert(offsetof(FilterTable, slider_count) == 0x10, "");
static_assert(offsetof(FilterTable, slider_names) == 0x14, "");
static_assert(offsetof(FilterTable, slider_defaults) == 0x18, "");
static_assert(offsetof(FilterTable, slider_minimums) == 0x1c, "");
static_assert(offsetof(FilterTable, slider_maximums) == 0x20, "");
static_assert(offsetof(FilterTable, checkbox_count) == 0x24, "");
static_assert(offsetof(FilterTable, checkbox_names) == 0x28, "");
static_assert(offsetof(FilterTable, checkbox_defaults) == 0x2c, "");
static_assert(offsetof(FilterTable, on_process) == 0x30, "");
static_assert(offsetof(FilterTable, on_init) == 0x34, "");
static_assert(offsetof(FilterTable, on_exit) == 0x38, "");
static_assert(offsetof(FilterTable, reserved_3c) == 0x3c, "");
static_assert(offsetof(FilterTable, on_window_message) == 0x40, "");
static_assert(offsetof(FilterTable, slider_values) == 0x44, "");
static_assert(offsetof(FilterTable, checkbox_values) == 0x48, "");
static_assert(offsetof(FilterTable, reserved_4c) == 0x4c, "");
static_assert(offsetof(FilterTable, reserved_50) == 0x50, "");
static_assert(offsetof(FilterTable, info_text) == 0x54, "");
static_assert(offsetof(FilterTable, reserved_58) == 0x58, "");
static_assert(offsetof(FilterTable, on_save_end) == 0x5c, "");
static_assert(offsetof(FilterTable, host_functions) == 0x60, "");
static_assert(offsetof(FilterTable, window) == 0x64, "");
static_assert(offsetof(FilterTable, module_instance) == 0x68, "");
static_assert(offsetof(FilterTable, reserved_6c) == 0x6c, "");
static_assert(offsetof(FilterTable, reserved_70) == 0x70, "");
static_assert(offsetof(FilterTable, on_project_load) == 0x74, "");
static_assert(offsetof(FilterTable, on_project_save) == 0x78, "");
static_assert(offsetof(FilterTable, reserved_7c) == 0x7c, "");
static_assert(offsetof(FilterTable, reserved_88) == 0x88, "");

// Flag bits of FilterTable::flags.
const uint32_t FILTER_FLAG_WINDOW_MESSAGES = 0x00000004;  // has on_window_message
const uint32_t FILTER_FLAG_MEMO_WINDOW = 0x00002000;      // memo only
const uint32_t FILTER_FLAG_RESIZABLE = 0x00004000;        // memo: user-sized window
const uint32_t FILTER_FLAG_NO_PROCESS = 0x00008000;       // no on_process
const uint32_t FILTER_FLAG_ALL_PLUGINS = 0x00040000;      // set by every plug-in
const uint32_t FILTER_FLAG_AUDIO = 0x00200000;            // works on the sound

// --- The host's service table -----------------------------------------------

struct HostFunctions {
    void* reserved_00[4];
    int (*has_project)(EditHandle edit);                                  // 0x10
    void* reserved_14;
    int (*current_frame)(EditHandle edit);                                // 0x18
    int (*frame_total)(EditHandle edit);                                  // 0x1c
    void* reserved_20;
    int (*jump_to_frame)(EditHandle edit, int frame);                     // 0x24
    int (*set_frame_total)(EditHandle edit, int count);                   // 0x28
    int (*duplicate_frame)(EditHandle edit, int to, int from);            // 0x2c
    int (*duplicate_picture)(EditHandle edit, int to, int from);          // 0x30
    void* reserved_34[3];
    int (*read_frame_state)(EditHandle edit, int frame, FrameState* status);   // 0x40
    int (*write_frame_state)(EditHandle edit, int frame, FrameState* status);  // 0x44
    void* reserved_48[3];
    int (*redraw_filter_window)(FilterTable* table);                      // 0x54
    void* reserved_58;
    int (*read_source_info)(EditHandle edit, SourceInfo* info);           // 0x5c
    void* reserved_60;
    int (*filter_enabled)(FilterTable* table);                            // 0x64
    void* reserved_68;
    int (*read_filtered_audio)(EditHandle edit, int frame, void* buffer); // 0x6c
    int (*read_selection)(EditHandle edit, int* start, int* end);         // 0x70
    int (*write_selection)(EditHandle edit, int start, int end);          // 0x74
    void* reserved_78[4];
    int (*load_setting)(FilterTable* table, const char* key, int default_value);  // 0x88
    int (*save_setting)(FilterTable* table, const char* key, int value);          // 0x8c
    void* reserved_90[4];
    int (*read_host_info)(EditHandle edit, HostInfo* info);               // 0xa0
    FilterTable* (*filter_by_index)(int index);                           // 0xa4
    void* reserved_a8[25];
    int (*push_undo)(EditHandle edit);                                    // 0x10c
    int (*add_shortcut_command)(FilterTable* table, const char* name, HWND window,
                                int id, int key, int modifiers);          // 0x110
};
static_assert(offsetof(HostFunctions, has_project) == 0x10, "");
static_assert(offsetof(HostFunctions, current_frame) == 0x18, "");
static_assert(offsetof(HostFunctions, frame_total) == 0x1c, "");
static_assert(offsetof(HostFunctions, jump_to_frame) == 0x24, "");
static_assert(offsetof(HostFunctions, set_frame_total) == 0x28, "");
static_assert(offsetof(HostFunctions, duplicate_frame) == 0x2c, "");
static_assert(offsetof(HostFunctions, duplicate_picture) == 0x30, "");
static_assert(offsetof(HostFunctions, read_frame_state) == 0x40, "");
static_assert(offsetof(HostFunctions, write_frame_state) == 0x44, "");
static_assert(offsetof(HostFunctions, redraw_filter_window) == 0x54, "");
static_assert(offsetof(HostFunctions, read_source_info) == 0x5c, "");
static_assert(offsetof(HostFunctions, filter_enabled) == 0x64, "");
static_assert(offsetof(HostFunctions, read_filtered_audio) == 0x6c, "");
static_assert(offsetof(HostFunctions, read_selection) == 0x70, "");
static_assert(offsetof(HostFunctions, write_selection) == 0x74, "");
static_assert(offsetof(HostFunctions, load_setting) == 0x88, "");
static_assert(offsetof(HostFunctions, save_setting) == 0x8c, "");
static_assert(offsetof(HostFunctions, read_host_info) == 0xa0, "");
static_assert(offsetof(HostFunctions, filter_by_index) == 0xa4, "");
static_assert(offsetof(HostFunctions, push_undo) == 0x10c, "");
static_assert(offsetof(HostFunctions, add_shortcut_command) == 0x110, "");

// --- Host messages delivered to on_window_message ----------------------------

const UINT MSG_VIEW_CHANGED = 1124;
const UINT MSG_PROJECT_CLOSED = 1126;
const UINT MSG_WINDOW_READY = 1127;
const UINT MSG_SETTING_CHANGED = 1135;   // wparam 0 or SLIDER_CHANGED_BASE + n
const UINT MSG_EDIT_CHANGED = 1136;
const UINT MSG_SHORTCUT_COMMAND = 1137;  // acts like WM_COMMAND

const WPARAM SLIDER_CHANGED_BASE = 0x10000;
const WPARAM CHECKBOX_CHANGED_BASE = 0x20000;

// Title under which the host lists its timeline component.
constexpr const char* TIMELINE_TITLE = "拡張編集";

// --- Control identifiers ------------------------------------------------------

const int CHECKBOX_ID_BASE = 12004;        // host-made button of checkbox n: 12004 + n
const int SETTINGS_EXTRA_CONTROL_ID = 12000;  // host control that compact layouts hide
const int DELETE_SELECTION_COMMAND = 5101; // WM_COMMAND to the host main window

// Shortcut modifier bits passed to add_shortcut_command.
const int SHORTCUT_MOD_1 = 1;
const int SHORTCUT_MOD_2 = 2;
const int SHORTCUT_MOD_4 = 4;

// --- The one export -----------------------------------------------------------

// Exported by name at ordinal 1 through host/plugin.def.
#define PLUGIN_EXPORT extern "C"
PLUGIN_EXPORT FilterTable* GetFilterTable(void);
