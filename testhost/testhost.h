// Our own host: loads a plug-in DLL the way the host does, builds its
// settings window from the record, serves HostFunctions over an in-memory
// project, and lets a test drive and observe all of it.
#pragma once

#include "../host/filter.h"
#include "files.h"
#include "record_fields.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testhost {

// Every service of HostFunctions that the host serves, for the call log and
// the failure switches.
enum Service {
    SVC_HAS_PROJECT,
    SVC_CURRENT_FRAME,
    SVC_FRAME_TOTAL,
    SVC_JUMP_TO_FRAME,
    SVC_SET_FRAME_TOTAL,
    SVC_DUPLICATE_FRAME,
    SVC_DUPLICATE_PICTURE,
    SVC_READ_FRAME_STATE,
    SVC_WRITE_FRAME_STATE,
    SVC_REDRAW_FILTER_WINDOW,
    SVC_READ_SOURCE_INFO,
    SVC_FILTER_ENABLED,
    SVC_READ_FILTERED_AUDIO,
    SVC_READ_SELECTION,
    SVC_WRITE_SELECTION,
    SVC_LOAD_SETTING,
    SVC_SAVE_SETTING,
    SVC_READ_HOST_INFO,
    SVC_FILTER_BY_INDEX,
    SVC_PUSH_UNDO,
    SVC_ADD_SHORTCUT_COMMAND,
    SVC_COUNT
};
const char* service_name(Service service);

// One frame of the project. `identity` names the frame it was made as, so a
// test can tell which old frame stands where; `picture` names the picture it
// shows (duplicate_picture copies only that).
struct Frame {
    int identity;
    int picture;
    FrameState state;
};

// What a plug-in did against the host's contract, by kind, so that whoever
// sorts violations sorts them by what happened and never by their wording.
enum ViolationKind {
    VIOLATION_FRAME_OUTSIDE,         // a frame number outside the project named to the host
    VIOLATION_FOREIGN_EDIT_HANDLE,   // not the edit handle the host lent (null included)
    VIOLATION_STATUS_REWRITTEN,      // a status written back with more than the mark changed
    VIOLATION_FAULT,                 // a processor fault in the plug-in's code
    VIOLATION_VALUE_OVERRUN,         // a write past slider_values or checkbox_values
    VIOLATION_VALUE_OUT_OF_RANGE,    // a slider value written outside its minimum and maximum
    VIOLATION_MESSAGE_BOX,           // a message box shown
    VIOLATION_ENDLESS_RECURSION,     // on_window_message nested within itself without end
    VIOLATION_TIMELINE_INPUT,        // input the timeline component cannot take (a scroll without its bar)
    VIOLATION_REGISTERS_CHANGED,     // a callback gave back other ebx, esi, edi or ebp
    VIOLATION_BUFFER_TOO_SMALL,      // a buffer handed to a service smaller than it must fill
    VIOLATION_FOREIGN_SETTING,       // save_setting on another filter's record
    VIOLATION_HOST_WINDOW_HIDDEN,    // the host's main or timeline window hidden by a command
    VIOLATION_UNDO_AFTER_CHANGE,     // push_undo after the change it was to keep
    VIOLATION_LENT_MEMORY_FREED,     // memory the host lent for a call freed by the plug-in
    VIOLATION_POSTED_NOWHERE,        // a message posted to no window, or to every window
    VIOLATION_CALL_OUT_OF_TURN,      // a host call while unloading, or one changing the project from on_process
    VIOLATION_NOTICES_TO_HOST,       // a device's notices sent to a window of the host's
};

struct Violation {
    ViolationKind kind;
    std::string sentence;   // what happened, with the values seen
};

struct LoggedCall {
    Service service;
    int args[3];
    int frames_at_call;   // the frame count when the call came
    bool frame_outside;   // a frame number outside 0 .. frames_at_call - 1 was passed
    bool refused;         // made to fail by the test
};

struct Shortcut {
    FilterTable* table;
    std::string name;
    HWND window;
    int id;
    int key;
    int modifiers;
};

struct Project {
    bool open = false;
    std::vector<Frame> frames;
    int current = 0;
    int selection_start = 0;
    int selection_end = 0;
    int frame_limit = 100000;
    int sample_rate = 48000;
    int channel_count = 2;
    int frame_rate = 30;
    int undo_points = 0;
    std::vector<int> undo_pictures;   // every frame's picture at the last undo point
    int next_identity = 0;
    std::string source_path;
    std::string output_path;
    bool null_paths = false;   // HostInfo then carries null path pointers

    // The frame rate is frame_rate / frame_rate_scale frames per second, so a
    // frame can last longer than a second.
    int frame_rate_scale = 1;
};

// A plug-in loaded and started by the test host.
struct Plugin {
    HMODULE module = nullptr;
    FilterTable* table = nullptr;
    HWND window = nullptr;
    std::string path;
    // The values the record points to, each followed by VALUE_GUARD_WORDS
    // words of VALUE_GUARD, so that a write past the counts shows.
    std::vector<int32_t> slider_values;
    std::vector<int32_t> checkbox_values;
    std::vector<HWND> slider_labels;     // the "Static" name labels, in slider order
    std::vector<HWND> slider_controls;
    std::vector<HWND> slider_value_boxes;  // the "Edit" beside each slider
    std::vector<HWND> checkbox_controls;
    HWND extra_control = nullptr;        // control id 12000
    POINT placed = {};                   // where the host put the window
    bool started = false;                // on_init came; on_exit is due
    BOOL init_result = TRUE;             // on_init's answer (TRUE when absent)
    int redraw_requests = 0;             // nonzero results of on_window_message
    int redraw_calls = 0;                // redraw_filter_window calls
    LRESULT last_result = 0;             // result of the last forwarded message
    std::vector<UINT> messages;          // every message forwarded, in order
};

struct LoadOptions {
    bool caption = false;    // a caption costs ~2 s per destroy under Wine
    bool show = true;
    bool start = true;       // on_init, MSG_WINDOW_READY, first MSG_SETTING_CHANGED
    // A resizable plug-in's window gets a sizing frame, which under Wine
    // costs ~2 s per destroy like a caption.
    bool sizing_frame = true;
};

const size_t LOG_LIMIT = 200000;

// The host's whole state. One per process.
struct Host {
    // Called by unload_plugin just before the library goes, for a watcher to
    // hold still what of the plug-in still runs.
    void (*before_unload)(Plugin* p) = nullptr;
    Project project;
    std::vector<FilterTable*> filters;           // the host's filter list
    std::vector<Plugin*> plugins;                // loaded through load_plugin
    std::vector<Shortcut> shortcuts;
    std::map<std::string, int> settings;         // title + '/' + key
    std::map<const FilterTable*, bool> disabled; // filter_enabled answers 0
    bool failing[SVC_COUNT] = {};
    int calls[SVC_COUNT] = {};
    std::vector<LoggedCall> log;                 // bounded: LOG_LIMIT calls since clear_log
    int unlogged_calls = 0;                      // calls past the bound
    // Told of every call, logged or not: a watchdog for a plug-in stuck
    // calling the host.
    void (*call_watch)(const LoggedCall& call) = nullptr;
    int outside_frame_calls = 0;
    HWND main_window = nullptr;
    std::vector<MSG> forwarded_keys;             // key messages the main window got
    int delete_commands = 0;                     // WM_COMMAND 5101 handled
    HostFunctions functions = {};
    // read_filtered_audio reports this count instead of the frame's when
    // 0 or more (it still writes only the frame's samples).
    int audio_samples_reported = -1;

    // When 0 or more, set_frame_total adds at most this many frames, as a
    // host that cannot grow the project by the whole request.
    int frames_granted = -1;
    // Fault injection: the call with this index in the log (counted from
    // clear_log) fails, whatever its service; -1 fails none.
    int fail_call_index = -1;
    // What a refused read_selection leaves in its answers: 0, a selection
    // reaching the last frame; 1, two frames near the start. A plug-in that
    // ignores the refusal but keeps the end in range shows with the second.
    int refused_selection = 0;

    // Answers where the host's contract leaves a choice; a test runs both.
    bool refuse_reversed_selection = false;   // write_selection with start > end
    int host_info_without_edit = 1;           // read_host_info(null): filter_count filled
    int host_info_without_project = 0;        // read_host_info with no project open
    // A real checkbox's WM_COMMAND reaches the plug-in after checkbox_values
    // took the new state (true), or before (false).
    bool checkbox_values_before_command = true;

    // What the host saw a plug-in do against its contract. Every test that
    // runs a plug-in fails on any of them (tests/test_main.cpp).
    std::vector<Violation> violations;
};

Host& host();
EditHandle edit_handle();     // the handle the host passes for its edit
HostFunctions* host_functions();

// Set-up between cases.
void reset_host();                        // new empty state; plug-ins stay loaded
void new_project(int frames);             // identities and pictures 0 .. frames - 1
void close_project();
int frame_count();
void set_failing(Service service, bool fail = true);
void clear_log();
void log_violation(ViolationKind kind, const std::string& sentence);
const int VALUE_GUARD_WORDS = 4;
const int32_t VALUE_GUARD = 0x5A5A0F0F;
// "slider_values[1] (one past its 1 entries) was set to 10", for each value
// array the plug-in wrote past; the guard words are put back. Empty if none.
std::string value_overruns(Plugin* p);
std::vector<Violation> take_violations();   // and forget them
std::vector<LoggedCall> calls_of(Service service);
void add_filter(FilterTable* table);      // puts a record into the host's filter list
void remove_filter(FilterTable* table);
// Every frame's status carries bits and words of the host's own besides the
// mark, as a real project does; this is the status frame `identity` starts with.
FrameState initial_frame_state(int identity);
bool frame_marked(int frame);
void set_frame_marked(int frame, bool marked);
std::vector<int> identities();            // identity of every frame, in order
int samples_per_frame();
// The sound read_filtered_audio delivers for a frame: interleaved 16-bit,
// every sample naming its frame, channel and position.
std::vector<int16_t> frame_audio(int frame);

// Loading.
std::string plugin_dir();                 // where the built DLLs are
std::string plugin_path(const char* name);  // plugin_dir() + name + ".dll"
// The plug-ins the build made, sorted: the names in BUILT_PLUGINS, which
// ctest sets; none when it is not set.
std::vector<std::string> built_plugins();
// Paths of the *.dll files of a folder (not folders named so), sorted.
std::vector<std::string> plugin_files(const std::string& dir);
Plugin* load_plugin(const std::string& path, const LoadOptions& options = LoadOptions());
Plugin* load_named(const char* name, const LoadOptions& options = LoadOptions());
void start_plugin(Plugin* plugin);        // when loaded with start = false
void unload_plugin(Plugin* plugin);       // on_exit, window destroyed, FreeLibrary
// Every control the host made in the settings window.
std::vector<HWND> host_made_controls(const Plugin* plugin);

// The callbacks, called as the host calls them, inside the fault guard.
// The test programs start the guard, reporting its faults as violations.
void install_fault_guard();
BOOL call_on_init(Plugin* plugin);        // also keeps init_result
BOOL call_on_exit(Plugin* plugin);
BOOL call_on_process(Plugin* plugin, FrameBuffers* frame);
BOOL call_on_save_end(Plugin* plugin);
BOOL call_on_project_load(Plugin* plugin, void* data, int32_t size);
BOOL call_on_project_save(Plugin* plugin, void* data, int32_t* size);

// Driving a plug-in as the host and the user would.
LRESULT send_message(Plugin* plugin, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT press(Plugin* plugin, int control_id);   // a real click on that control
void set_slider(Plugin* plugin, int n, int value);   // as the user drags it
void set_checkbox(Plugin* plugin, int n, bool ticked);
const Shortcut* find_shortcut(FilterTable* table, int id);
std::vector<Shortcut> shortcuts_of(const FilterTable* table);  // in registration order
LRESULT invoke_shortcut(const Shortcut& shortcut);   // MSG_SHORTCUT_COMMAND
std::string window_text(HWND window);
SIZE window_size(HWND window);
// A small visible window of the test program's, made active: another window
// the user works in. Made once and kept to the end of the program, since
// destroying the active window costs Wine about 2 s.
HWND activate_window_elsewhere();
// True when window lies behind other in the order of top-level windows.
bool behind(HWND window, HWND other);

// Message pump.
void pump(DWORD milliseconds);
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms);

// Texts: the test sources hold CP932 bytes; print them readably.
std::string to_utf8(const char* cp932);
// And back: UTF-8 (the docs, the release texts) as the plug-ins' CP932.
std::string to_cp932(const std::string& utf8);

}  // namespace testhost
