// What every check of filter-check is made of: its result, the options it
// runs under, the figures it adds to the summary, and the steps the checks
// share. Each check registers itself in its own check_*.cpp with a
// RegisterCheck; checks() is the one table they form.
#pragma once

#include "resource_watch.h"
#include "testhost.h"

#include <string>
#include <vector>

namespace filter_check {

using namespace testhost;

enum Verdict { VERDICT_NONE, VERDICT_PASS, VERDICT_FAIL, VERDICT_NOT_APPLICABLE };
extern const char* const VERDICT_NAMES[];

struct CheckResult {
    Verdict verdict = VERDICT_NONE;
    std::string detail;
    double seconds = 0;   // how long the check ran
};

// Figures the summary adds up over all plug-ins.
enum Figure { FIG_MESSAGES, FIG_FAULT_RUNS, FIG_CYCLES, FIG_FRAMES, FIG_COUNT };
extern const char* const FIGURE_NAMES[FIG_COUNT];

struct Options {
    int cycles = 50;
    int timeout_seconds = 120;        // all the checks of one plug-in together
    int step_timeout_seconds = 30;    // one step of a check
    int jobs = 4;                     // child processes at the same time
    long long max_size = 0;   // bytes a DLL must stay under; 0 for no budget
};

// What a check is given: the plug-in, the options, the figures to add to.
struct CheckContext {
    std::string path;
    Options options;
    int figures[FIG_COUNT] = {};
    // A check registered in several parts runs each in a child of its own,
    // side by side: this one does its share, part of parts. Each part
    // describes the whole check when it passes, so that the parts agree.
    int part = 0;
    int parts = 1;
};

typedef CheckResult (*CheckFunction)(CheckContext& context);

// Checks ordered below this read the file and the record only. They run
// first, one after the other in one child, and find whether the host can
// use the plug-in at all; the later checks then run side by side.
const int HOST_CHECKS_FROM = 40;

struct Check {
    int order;          // checks run by ascending order
    const char* name;   // as the report, the child's protocol and the tests name it
    CheckFunction run;
    int parts;          // children that share its work
};

// A check's file adds it to the table with one static object:
//   static const RegisterCheck registered(40, "life cycle", check_life_cycle);
// A long check whose work divides (see CheckContext) names its parts too.
struct RegisterCheck {
    RegisterCheck(int order, const char* name, CheckFunction run, int parts = 1);
};

// Every registered check, in the order they run.
const std::vector<Check>& checks();
int check_count();
int find_check(const std::string& name);   // -1 when there is none so named

// Names what the check does next ("button 0 \"Go\" with slider 1 at 0"), for
// a crash or a plug-in stuck calling the host to be reported with it.
void step(const std::string& what);
const std::string& step_name();

// The plug-in's callback running now, for a crash or a hang to name with
// the step: the guard wraps each call into the plug-in in one.
struct InCallback {
    InCallback(const char* name, UINT message = 0, WPARAM wparam = 0, LPARAM lparam = 0);
    ~InCallback();
    const char* name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    const InCallback* outer;
};

// --- Between the plug-in and the host -------------------------------------------
//
// Every callback that carries an edit handle is given a fresh one, valid
// for that call; a host call with any other (null, kept from an earlier
// call, never given) is a finding of whichever check saw it.

void install_host_guard();               // once per process
void loading_plugin();                    // before each load: the host's own handle is good
void guard_edit_handles(Plugin* p);       // after it (null when the load failed)
// Told of every callback the host makes into the plug-in, the outermost
// only (a message sent from within a callback is part of it): before it
// runs, and after it with the callback's name, the message (0 when it is
// not on_window_message) and its result.
struct CallbackWatch {
    void (*before)();
    void (*after)(const char* callback, UINT message, BOOL result);
};
void watch_callbacks(const CallbackWatch* watch);   // null: none
// "on_init answered 1 in the first start of this process (...) and 0 in
// start 2 (...)": empty while every start answered alike.
std::string init_answer_change();
// Whether the plug-in's last ClipCursor left the cursor clipped, and where;
// it is released. The clip is recorded only, never done.
bool take_cursor_clip(RECT& rect);

// What the module holds of the desktop's shared state (desktop_hold.cpp):
// keys it pressed and has not released (recorded, not done), where it put
// the pointer if elsewhere than it is (recorded, not done), a window it
// locked with LockWindowUpdate, the topmost state it last asked for a
// window (1, 0, or -1 when it asked nothing) and the step it asked in. The
// takes forget what they answer; take_window_lock unlocks.
void watch_desktop_hold(HMODULE module);
std::vector<int> take_keys_held();
bool take_window_lock();
bool take_pointer_moved(POINT& to);
// The settings every program shares that the module set (recorded, not
// done) and left other than they were: one finding each.
std::vector<std::string> shared_settings_changed();
int asked_topmost(HWND window, std::string* step = nullptr);

// The wave output devices the module opens (wave_devices.cpp): their
// notices sent to a window of the host's are a breach.
void watch_wave_devices(HMODULE module);

// Counts the menus, icons, cursors and accelerator tables the module makes
// and destroys (user_objects.cpp); live_user_objects() those still there.
void count_user_objects(HMODULE module);
// The window of the caret the module made (CreateCaret) while it is still
// the thread's caret, else null.
HWND own_caret();
// The system's dialogs the module opens (files, colours, fonts, folders)
// answer "cancelled" without being made, as a user cancels them.
void cancel_system_dialogs(HMODULE module);
int live_user_objects();
// Their handles, the kind of one ("menu", "icon", "cursor", "accelerator
// table"), and how many were made so far, destroyed or not.
std::vector<const void*> live_user_object_handles();
const char* user_object_kind(const void* handle);
int user_objects_made();
// What those made after the first made_before and still held are, and where
// the first was made: ": 8 menus (CreatePopupMenu), the first made in ...";
// empty when none.
std::string user_growth(int made_before);
// "fonts", "brushes", "accelerator tables".
std::string plural(const char* kind);
// "WM_COMMAND (0x111)", the host's own by their names too; "message 0x..." else.
std::string message_label(UINT m);
// Window classes the module registered that are still registered.
struct OwnClass {
    HINSTANCE instance;
    std::string name;   // "#49153" for one registered by atom
    std::string made_in;
};
std::vector<OwnClass> registered_classes();
// System hot keys the module registered and did not unregister (recorded
// only: see user_objects.cpp), each with where it was registered.
struct HotKey {
    HWND window;
    int id;
    UINT modifiers;   // MOD_...
    UINT key;         // the virtual-key code
    std::string made_in;
};
std::vector<HotKey> live_hot_keys();
// A drop of one file as the host hands it with WM_DROPFILES (a real HDROP),
// and what the plug-in did with it: read it (DragQueryFile, DragQueryPoint)
// and finished it (DragFinish). take_drop frees one not finished.
struct DropUse {
    bool read = false;
    bool finished = false;
};
HDROP hand_drop(const char* path);
DropUse take_drop();
// Gives the names of the mutexes, events, semaphores and file mappings the
// module makes or opens an ending of this process's own (named_objects.cpp).
void isolate_object_names(HMODULE module);
// Closes every menu this thread opens (a popup menu, a system menu) as soon
// as it shows, as a user would: its modal loop would otherwise wait for one.
void dismiss_menus();

// What a faulting address was, when it is one of the host's read-only texts;
// empty otherwise.
std::string fault_address_note(const void* address);
// Calls a callback of the plug-in (up to 8 argument words) as the host does;
// one that returns with the caller's saved registers changed (its stack
// overrun) is a breach, named with the step.
uint32_t call_plugin(const char* callback, void* function, std::initializer_list<uint32_t> args);
// "3 host calls with an edit handle ... (first: ...)", or empty; forgets them.
std::string take_bad_edit_handles();

// --- Findings ---------------------------------------------------------------

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends "; " between the findings of one check.
void add_finding(std::string& findings, const std::string& finding);
// The first few of many findings, and how many more there were.
std::string join_capped(const std::vector<std::string>& findings, size_t shown = 3);

// Windows of this thread that were not there before: "" when none, else
// "windows grew by 2 <over> (\"Static\", \"Button\")", the first few classes.
// A plug-in makes its windows on the host's thread; the sound system makes
// message windows of its own on threads of its own, when it first needs them.
std::string new_windows(const std::vector<HWND>& before, const std::string& over);
// The host's windows a plug-in may disable for a while, never for good:
// 0 its main window, 1 the settings window, 2 the timeline component's.
const int HOST_WINDOWS = 3;
extern const char* const HOST_WINDOW_NAMES[HOST_WINDOWS];
HWND host_window(int which, HWND settings_window);   // null when it does not exist

// What the GDI objects made since before and still held are, and where the
// first was made: ": 49 fonts (CreateFontIndirectA), the first in button 0
// \"write\" ..., in on_window_message (WM_COMMAND, ...)"; empty when none.
std::string gdi_growth(const WatchTally& before);

// What the plug-in holds of the tables that outlive it: global atoms, the
// session's, library references and system resources (timer resolutions,
// timer-queue timers, wrong releases), each by name.
struct SharedHold {
    HeldReferences atoms, libraries, system;
};
SharedHold shared_hold();
// One finding for each that grew since before: "global atoms held grew from
// 0 to 49 <over> (GlobalAddAtom without GlobalDeleteAtom: \"name\" 49 more,
// the first taken in on_init)".
std::vector<std::string> shared_growth(const SharedHold& before, const std::string& over);

// Whether address lies in module's image (a window procedure, a thread's start).
bool in_module(const void* address, HMODULE module);

// --- The record ---------------------------------------------------------------

struct RecordVerdict {
    bool usable = true;       // the host can build a window from it
    std::string why;          // what makes it unusable
    std::string findings;     // empty when the record is sound
    std::string notes;        // conventions the host does not need kept
    int texts = 0;
};
RecordVerdict inspect_record(const FilterTable* t, HMODULE module);

// --- The file -----------------------------------------------------------------

// What is wrong with the file before anything loads it.
enum FileFault {
    FILE_SOUND,
    FILE_NOT_FOR_THIS_HOST,   // a 64-bit DLL, another machine's, a program: the export check's
    FILE_DAMAGED,             // not a PE file, truncated or corrupt: the size and imports check's
};
struct FileProblem {
    FileFault fault = FILE_SOUND;
    std::string text;
};
FileProblem file_problem(const std::string& path);

// A text the plug-in hands the host: where it starts and how long it reads.
struct TextSpan {
    std::string what;
    const char* text;
    int length;
};
const int TEXT_MAX = 256;
// Checks one text as the host reads it (there, NUL-terminated within max
// bytes, CP932); adds what is wrong to findings, and where it lies to spans.
// False when it cannot be read at all.
bool check_text(const char* what, const char* text, int max, bool may_be_empty,
                std::string& findings, std::vector<TextSpan>& spans);
// "a runs into b (a missing NUL)" for each text whose bytes reach the next.
void add_texts_running_on(const std::vector<TextSpan>& spans, std::string& findings);

// --- Shortcuts ------------------------------------------------------------------

// One add_shortcut_command as it came, its name judged then.
// What a callback's locals hold before it sets them (see call_plugin).
const uint32_t STACK_PAINT = 0xFEEEFEEE;

struct ShortcutCall {
    int id;
    int key;                // the default virtual-key code
    int modifiers;          // the modifier bits
    std::string step;       // what the check was doing
    std::string name;       // the text, when it could be read
    std::string findings;   // what is wrong with the text
    TextSpan span;          // where it lay
};
// The calls since the plug-in was loaded, and forgets them.
std::vector<ShortcutCall> take_shortcut_calls();

// --- Loading ------------------------------------------------------------------

// The DLL loaded by itself, outside the host.
struct RawLoad {
    HMODULE module = nullptr;
    bool exported = false;          // GetProcAddress finds GetFilterTable
    FilterTable* table = nullptr;   // what its first call handed out
    DWORD error = 0;                // LoadLibrary's, when it failed
};
RawLoad raw_load(const std::string& path);
// When an earlier child saw the load itself crash or hang, this one does not
// load the DLL again: raw_load finds nothing, and skip_reason gives why.
void cannot_load(const std::string& why);
const std::string& load_failure();
bool usable_in_host(const std::string& path, std::string& reason);
std::string skip_reason(const std::string& path);   // empty when the host can use it

// Loads the plug-in into the host with its edit handles guarded, and starts
// it when asked.
// shown: the settings window on the screen; the host keeps it hidden until
// the user opens it, and a hidden one costs less to make and destroy.
Plugin* load_for_check(const std::string& path, bool start = true, bool shown = true);
// Starts the plug-in in the host over the standard project for one check.
// Null when the check cannot go on; r then says why.
Plugin* start_for_check(const std::string& path, CheckResult& r);
// The check has nothing to try on this plug-in.
CheckResult not_applicable(Plugin* p, const char* why);
LoadOptions check_options(bool start = true);
// Runs what a day's work leaves pending: posted input, timers.
void settle();

// --- The project ------------------------------------------------------------------

const int PROJECT_FRAMES = 30;
// A project with a selection inside it, a current frame and a few marks.
void standard_project();
// Frames, marks, pictures, selection, current frame; not the undo points.
std::string project_fingerprint();

// The save's two calls as the host makes them, and the block loaded back.
void save_and_load(FilterTable* t);

// --- Commands ----------------------------------------------------------------------

// A push button, numbered label or shortcut of the plug-in.
struct Command {
    std::string label;
    bool shortcut;
    int id;
};
std::vector<Command> commands_of(Plugin* p);

// The host's own notices, as it sends them.
struct HostMessage {
    UINT message;
    WPARAM wparam;
    const char* name;
};
extern const HostMessage HOST_MESSAGES[];
extern const int HOST_MESSAGE_COUNT;
// Sends one as the host does (the project closed first for MSG_PROJECT_CLOSED).
void send_host_message(Plugin* p, const HostMessage& m);
void run_command(Plugin* p, const Command& c);   // as the user would
// An ordinary frame in the host's own buffers, reused from frame to frame.
FrameBuffers host_frame(int width, int height, int samples, int channels);

}  // namespace filter_check
