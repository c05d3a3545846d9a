// Counts what a plug-in holds on to. Under Wine GetGuiResources and
// GetProcessHandleCount answer 0, so kernel handles are read from the
// system's handle table (probed one by one where it cannot be read),
// windows are enumerated, and memory blocks and GDI objects are counted
// through hooks on the plug-in's own imports of the creating and releasing
// functions.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testhost {

// Valid kernel handles of this process.
std::vector<HANDLE> kernel_handles();
int count_kernel_handles();
// Memory the host lends a plug-in for one call (a project's block, a save's
// buffer) is the host's to free: a free of any part of it through one of
// the plug-in's imports is not passed on, and is logged as a violation.
void lend_memory(const void* begin, size_t bytes, const char* what);
void end_lending(const void* begin);

// What a kernel handle is a handle to, as the system names it in lower case
// ("event", "key", "file"); "kernel handle" where it cannot be told.
std::string kernel_handle_kind(HANDLE handle);

// Every window of this process: top-level, message-only and their children.
int count_windows();
std::vector<HWND> process_windows();

// All descendants of parent, in enumeration order.
std::vector<HWND> child_windows(HWND parent);

// Committed private memory of the process, in bytes.
long long private_committed_bytes();
// Views of files and sections mapped into the process (MapViewOfFile).
int count_mapped_views();

// What the watched modules created and did not release yet.
struct WatchTally {
    int live_blocks = 0;        // memory blocks from the heap, global, local, virtual, C runtime
    long long live_bytes = 0;
    int allocation_calls = 0;   // allocations so far, freed or not
    int live_gdi_objects = 0;   // pens, brushes, fonts, bitmaps, regions, DCs made or borrowed
    int gdi_made = 0;           // GDI objects made or borrowed so far, released or not
    int live_timers = 0;        // SetTimer not yet killed, on a window that still exists
    int live_hooks = 0;         // SetWindowsHookEx not yet unhooked
};

// Hooks module's imports of the allocation and GDI functions into one
// process-wide tally. A module that is unloaded needs no unhooking. Libraries
// the module loads at run time are pinned, so that their own load and unload
// costs do not count against it.
void watch_module(HMODULE module);
WatchTally watch_tally();
// The GDI objects and DCs the watched modules made or borrowed and still hold.
std::vector<HGDIOBJ> live_gdi_objects();

// A GDI object a watched module made or borrowed and has not released: the
// function that made it, its place among all made (WatchTally::gdi_made
// counts them), and what the watcher said was going on then.
struct WatchedGdiObject {
    HGDIOBJ object = nullptr;
    const char* made_by = "";
    int serial = 0;
    std::string made_in;
};
std::vector<WatchedGdiObject> live_gdi_records();   // in the order they were made
// Tells the watch how to describe the moment a resource is made.
void watch_context(std::string (*describe)());
// That description now, or empty.
std::string watch_context_description();

// Size of a live block a watched module allocated; -1 when none lives there.
long long watched_block_size(const void* block);
// The live blocks made after the first allocation_calls allocations
// (WatchTally::allocation_calls), and their bytes. A block from a private
// heap lives until HeapFree or HeapDestroy of that heap.
int live_blocks_made_after(int allocation_calls, long long* bytes = nullptr);

// What the watched modules took from tables shared beyond their own life and
// did not give back: global atoms (the session's table, by name) and library
// references (by the name they were loaded with), each reference with what
// the watcher said was going on when it was taken, oldest first.
typedef std::map<std::string, std::vector<std::string>> HeldReferences;
HeldReferences held_atoms();
HeldReferences held_libraries();
// Timer resolutions and timer-queue timers taken and not given
// back, and releases of what was not held (a handle closed twice, the
// module's own library freed), each by what it is.
HeldReferences held_system_resources();

// Calls of one allocation function ("GlobalAlloc", "LocalAlloc",
// "VirtualAlloc", "HeapAlloc", "malloc") by the watched modules, failed or
// not, since the last fail_allocation or clear_allocation_faults.
int allocation_calls_of(const char* function);
// Counts from 0 again, and makes the nth call (from 1) of that function fail
// as if memory had run out.
void fail_allocation(const char* function, int nth);
// Counts from 0 again, and fails none.
void clear_allocation_faults();

// A timer or hook a watched module set and has not released.
struct WatchedTimer {
    HWND window;   // null for a thread timer
    UINT_PTR id;
    UINT interval_ms;
    TIMERPROC procedure;   // null when WM_TIMER goes to the window
    // A KillTimer of its id that named another window (null for one), and
    // so killed nothing.
    bool kill_missed = false;
    HWND killed_with = nullptr;
};
std::vector<WatchedTimer> live_timers();
struct WatchedHook {
    HHOOK hook;
    int type;   // WH_...
    HOOKPROC procedure;
};
std::vector<WatchedHook> live_hooks();
// A thread a watched module started that has not ended yet.
struct WatchedThread {
    HANDLE thread;       // the watch's own handle
    const void* start;   // its start routine
};
std::vector<WatchedThread> live_threads();

// While on, the blocks the watched modules free from the heap, the C
// runtime and fixed global or local memory are filled with a poison and
// held back for a while instead of released, so that a write after the
// free, or a second free, shows. Off releases every block held back.
void poison_freed_blocks(bool on);
// What was done to freed blocks since the last call ("a write at byte 4 of
// a 32-byte block freed with free()", "a second HeapFree of a 16-byte
// block"), every block still held back checked now; and forgets it.
std::vector<std::string> take_freed_block_faults();

// Loads every DLL that the plug-in file imports and keeps it loaded.
void pin_imports(const std::string& plugin_path);

}  // namespace testhost
