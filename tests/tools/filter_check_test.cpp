// filter-check catches what it is there for: each deliberately faulty
// plug-in fails the check aimed at its fault and no other, a crash or a hang
// is reported and the run goes on, and the exit code and summary tell.
#include <gtest/gtest.h>

#include "check.h"
#include "testhost.h"

#include <stdio.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace testhost;

namespace {

using filter_check::check_count;
using filter_check::checks;

struct Row {
    std::string verdict;   // "pass", "FAIL", "n/a"
    std::string detail;
};

struct CheckRun {
    DWORD exit_code = 0xFFFFFFFF;
    std::string output;
    std::map<std::string, std::map<std::string, Row>> rows;   // plug-in -> check -> row
    std::map<std::string, std::string> closing;               // plug-in -> "passed: ..." line
    std::string summary;
};

std::string env(const char* name)
{
    static char buf[32767];   // the most an environment variable holds
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The faulty plug-ins are built into build/faulty/.
std::string faulty_dir()
{
    std::string dir = env("FAULTY_PLUGIN_DIR");
    return dir.empty() ? exe_folder() + "..\\faulty" : dir;
}

std::string faulty_path(const char* name) { return faulty_dir() + "\\" + name + ".dll"; }

// build/bin/, where the test programs are.
std::string tool_path() { return exe_folder() + "filter-check.exe"; }

void parse(CheckRun& run)
{
    std::istringstream in(run.output);
    std::string line, plugin;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("filter-check:", 0) == 0) run.summary = line;
        else if (!line.empty() && line[0] != ' ') plugin = line;
        else if (line.rfind("  ", 0) == 0 && !plugin.empty()) {
            std::string rest = line.substr(2);
            if (rest.rfind("passed:", 0) == 0 || rest.rfind("FAILED:", 0) == 0) {
                run.closing[plugin] = rest;
                continue;
            }
            for (int k = 0; k < check_count(); ++k) {
                std::string c = checks()[k].name;
                if (rest.compare(0, c.size(), c) != 0 || rest.size() <= c.size() ||
                    rest[c.size()] != ' ')
                    continue;
                std::istringstream fields(rest.substr(c.size()));
                Row row;
                fields >> row.verdict;
                std::getline(fields, row.detail);
                size_t text = row.detail.find_first_not_of(' ');
                row.detail.erase(0, text == std::string::npos ? row.detail.size() : text);
                run.rows[plugin][c] = row;
            }
        }
    }
}

// Runs filter-check as a plug-in author would and reads its table.
CheckRun run_filter_check(const std::vector<std::string>& args)
{
    CheckRun run;
    static int runs = 0;
    ScopedTempFile file(temp_path("run" + std::to_string(++runs) + ".txt"));
    // Its output goes to the file through an inherited handle.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(file.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return run;
    std::string cmd = "\"" + tool_path() + "\"";
    for (const std::string& a : args) cmd += " \"" + a + "\"";
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
        if (WaitForSingleObject(pi.hProcess, 240000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
        GetExitCodeProcess(pi.hProcess, &run.exit_code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    read_file(file.path(), run.output);
    parse(run);
    return run;
}

// One run over the faulty plug-ins, with a sound one after the crashing one.
struct Fault {
    const char* plugin;
    const char* check;      // the check aimed at the fault
    const char* evidence;   // what that check must have seen
    const char* also;       // other checks that meet the same fault on their way ("a, b"), or null
};

const Fault FAULTS[] = {
    // on_process writes past a 1 x 1 picture, and so past the inputs' small one.
    {"faulty_overrun", "frame extremes", "wrote outside the picture", "inputs"},
    {"faulty_crash", "message storm", "crashed: exception 0xC0000005 at faulty_crash.dll+0x",
     nullptr},
    // The window it leaves at every start shows in the inputs' starts too.
    {"faulty_leak", "life cycle", "windows grew", "inputs"},
    {"faulty_record", "record", "slider 0 default 50 is outside 0 to 10", nullptr},
    // Its unchecked step also leaves a 1-frame project.
    {"faulty_unchecked", "host faults",
     "button 0 \"step\" with call 2 (read_selection) failing: 1 calls named a frame outside the "
     "project; button 0 \"step\" with call 2 (read_selection) failing: wrote the selection (2 to "
     "30) though reading it was refused; button 0 \"step\" with call 2 (read_selection) "
     "failing: the project changed", "inputs"},
    {"faulty_divide", "inputs",
     "crashed: exception 0xC0000094 at faulty_divide.dll+0x", nullptr},
    {"faulty_rewrite", "host faults",
     "button 0 \"flip\" with call 3 (read_frame_state) failing: wrote the status of frame 8 "
     "though reading it was refused", nullptr},
    {"faulty_brush", "message storm",
     "GDI objects made per message and never deleted: 22 brushes during MSG_VIEW_CHANGED (0x464) "
     "with a project", nullptr},
    {"faulty_loop", "inputs",
     "hung: 1000000 host calls, the last to read_frame_state, without returning, button 0 "
     "\"scan\" with a 1-frame project", nullptr},
    {"faulty_save", "project data", "the fill after a 1-byte load wrote past the 1 bytes it asked "
     "for", nullptr},
    // The host's load block is poisoned and unmapped once the load returns.
    // The host frees the block it lent: a free of it by the plug-in is refused.
    {"faulty_freed_load", "project data",
     "on_project_load with a 1-byte block, in on_project_load: GlobalFree of the project's block "
     "that on_project_load was handed, which the host lends for the call and frees itself",
     nullptr},
    {"faulty_kept_block", "project data", ", the save's fill of 1 bytes after a 1-byte load",
     nullptr},
    {"faulty_texts", "record",
     "checkbox 2 name \"Caf\xc3\xa9\" is UTF-8, not CP932; checkbox 0 name runs into checkbox 1 "
     "name (a missing NUL)", nullptr},
    // Its recursion, one call per selected frame, runs out of stack only in
    // a project as long as real ones.
    {"faulty_recurse", "inputs",
     "crashed: exception 0xC00000FD at filter-check.exe+0x", nullptr},
    // A start that fails without the timeline leaves on_exit a null pointer.
    {"faulty_exit", "inputs",
     "crashed: exception 0xC0000005 at faulty_exit.dll+0x", nullptr},
    {"faulty_next", "inputs",
     "button 0 \"next\" with the current frame at the last, 29: 1 calls named a frame outside "
     "the project", nullptr},
    {"faulty_count", "host faults",
     "button 0 \"add\" with call 2 (frame_total) failing: set the frame count to 1 though "
     "reading it was refused", nullptr},
    // Under Wine a timer or hook that fires into an unloaded module crashes
    // unseen: only the count before the unload shows them.
    {"faulty_timer", "resources",
     "a timer (id 7, every 500 ms, as WM_TIMER on the settings window) still runs after "
     "on_exit; set in button 0 \"start\"", nullptr},
    {"faulty_hook", "resources", "a WH_MSGFILTER hook is still set after on_exit; set in on_init",
     nullptr},
    {"faulty_subclass", "resources",
     "the settings window is still subclassed after on_exit: its window procedure is in the "
     "plug-in (subclassed in on_init)", nullptr},
    {"faulty_font", "resources",
     "the font the host's controls use was deleted in button 0 \"write\"", nullptr},
    {"faulty_freed", "resources",
     "button 0 \"caption\": a write at byte 16 of a 32-byte block after its free()",
     "host state"},   // its caption is never its title again
    // Every check that stops it frees twice; the second free is not passed
    // on, so the heap stays whole, and resources, which holds freed blocks
    // back, names it.
    {"faulty_double_free", "resources", "on_exit: a second free() of a 48-byte block", nullptr},
    {"faulty_exit_result", "life cycle", "on_exit returned 0 in 50 cycles (first cycle 1), not 1",
     nullptr},
    // A window's DC is borrowed and counted like a GDI object made.
    {"faulty_dc", "message storm",
     " DCs during WM_COMMAND (0x111) 12004 with a project", nullptr},
    // Menus, icons and accelerator tables count like GDI objects.
    {"faulty_menu", "message storm",
     "menus, icons and cursors made per message and never destroyed: 16 menus during "
     "WM_CONTEXTMENU (0x7b) with a project", nullptr},
    // A menu shown is closed as a user would; one never destroyed grows.
    {"faulty_context_menu", "message storm",
     "menus, icons and cursors made per message and never destroyed: 8 menus during "
     "WM_CONTEXTMENU (0x7b) with a project", nullptr},
    // The DC BeginPaint hands out is borrowed until EndPaint.
    {"faulty_paint", "message storm",
     "GDI objects made per message and never deleted: 15 DCs during WM_PAINT (0xf) with a "
     "project", nullptr},
    {"faulty_icon", "resources",
     "the small icon (WM_SETICON ICON_SMALL) of the settings window is still changed after "
     "on_exit", "life cycle"},
    // The storm hands WM_DROPFILES a real drop; one read must be finished.
    {"faulty_drop", "message storm",
     "WM_DROPFILES with a real drop of one file: 6 of 6 drops were read (DragQueryFile) and never "
     "finished with DragFinish", nullptr},
    // A timer is known by its window and id: KillTimer(NULL, id) kills none.
    {"faulty_kill_timer", "resources",
     "a timer (id 7, every 200 ms, as WM_TIMER on the settings window) still runs after on_exit; "
     "set in checkbox 0 \"step\" ticked (KillTimer(NULL, 7) missed it", nullptr},
    // Hot keys are recorded, not registered, so that side-by-side checks
    // never take one from another.
    {"faulty_hot_key", "resources",
     "a system hot key (Ctrl+Alt+virtual key 0x7a, id 0x4b21, on the settings window) is still "
     "registered after on_exit, taken from every program; registered in on_init", nullptr},
    // Its mutex, never closed, makes every later start answer 0; the names
    // of named objects are the child's own, so other checks' copies are not found.
    {"faulty_mutex", "life cycle",
     "on_init answered 1 in the first start of this process (on_init) and 0 in start 2 (on_init "
     "in start and stop cycle 1 of 50), and in 50 of the 50 starts after the first", nullptr},
    {"faulty_renumbered", "resources",
     "the host's control 0 of the settings window (\"Button\" id 12004) was given id 3000 in "
     "on_init: the host tells its controls by their ids", nullptr},
    {"faulty_class", "resources",
     "the window class \"faulty class bar\" it registered is still registered after on_exit",
     "life cycle"},
    {"faulty_view", "output files",
     "file views mapped grew from ", nullptr},
    {"faulty_popup", "inputs",
     "windows grew by 1 after a start and stop without the timeline component (\"Static\")",
     nullptr},
    {"faulty_save_end", "output files", "kernel handles grew from ", nullptr},
    {"faulty_path_write", "output files",
     "on_save_end with files that do not exist, in on_save_end: a write into the host's path "
     "text of read_host_info", "host state"},
    {"faulty_negative_size", "project data", "the size query after a (null, 0) load reported -1 "
     "bytes", nullptr},
    {"faulty_swapped_times", "output files",
     "on_save_end with a real source and output file set the output's access time to the "
     "source's write time, not the source's access time", nullptr},
    {"faulty_long_path", "output files",
     ", on_save_end with a real source and output file of 259 bytes in a deep folder", nullptr},
    // A leak grows over a second round of the same frames; a cache does not.
    {"faulty_process_leak", "frame extremes",
     "frames: on_process keeps more with every call", nullptr},
    {"faulty_process_cache", "frame extremes",
     "on_exit left 1 memory blocks (24576 bytes) that on_process kept", nullptr},
    {"faulty_key_result", "message storm",
     "results nonzero to keys, mouse moves, paints or the host's notices, after which nothing "
     "can have changed (first: WM_KEYDOWN (0, 0) with a project returned 1)", nullptr},
    // Keys handed on down, never up.
    {"faulty_key_down_only", "message storm",
     "WM_KEYDOWN of key 0x78 went on to the host's main window, its WM_KEYUP never", nullptr},
    // Keys handed on with a repeat count and nothing more.
    {"faulty_key_lparam", "message storm",
     "WM_KEYUP of key 0x78 went on to the host's main window with lparam 0x1, not the "
     "0xc0430001 it came with", nullptr},
    {"faulty_short_array", "record",
     "slider_maximums holds fewer than its 3 entries: it runs into ", nullptr},
    {"faulty_shortcut", "inputs",
     "shortcut 12004 \"go\" was registered with the host's main window, so invoking it never "
     "reaches the plug-in", "shortcuts"},
    // Its read past a mono sound shows where the sound ends at a no-access page.
    {"faulty_audio_read", "frame extremes",
     "crashed: exception 0xC0000005 at faulty_audio_read.dll+0x", nullptr},
    // Held still after on_exit, its thread cannot crash a later check at random.
    {"faulty_thread", "resources",
     "a thread it started (at faulty_thread.dll+0x", "life cycle"},
    {"faulty_message_box", "host faults",
     "button 0 \"trim\" with call 1 (read_selection) failing: showed a message box \"no "
     "selection\"", "message storm, inputs, host state"},   // with no project, wherever one is closed
    // What a callback leaves changed in the host's process or thread.
    {"faulty_error_mode", "host state",
     "button 0 \"probe\", WM_COMMAND left the process's error mode changed from 0x8003 to 0x1",
     nullptr},
    {"faulty_current_dir", "host state",
     "button 0 \"open\", WM_COMMAND left the current folder changed from ", nullptr},
    {"faulty_fpu", "host state",
     "button 0 \"sum\", WM_COMMAND left the x87 control word changed from 0x037f to 0x007f",
     nullptr},
    {"faulty_priority", "host state",
     "the host thread's priority, set to -1 in button 0 \"render\", WM_COMMAND, is still so after "
     "on_exit, not 1", nullptr},
    // The host runs above normal: "normal" put back is not what it found.
    {"faulty_priority_class", "host state",
     "the process's priority class, set to NORMAL_PRIORITY_CLASS in button 0 \"hurry\", "
     "WM_COMMAND, is still so after on_exit, not ABOVE_NORMAL_PRIORITY_CLASS", nullptr},
    // Kept awake past on_exit: the machine and its display never sleep again.
    {"faulty_awake", "host state",
     "the host thread's execution state, set to ES_CONTINUOUS | ES_SYSTEM_REQUIRED | "
     "ES_DISPLAY_REQUIRED in button 0 \"walk\" with no project, WM_COMMAND, is still so after "
     "on_exit, not ES_CONTINUOUS with nothing required", nullptr},
    {"faulty_main_moved", "host state",
     "the host's main window still has its place (0, 0) and size 64 x 60 (was (0, 0), 200 x 60), "
     "where the user put it after on_exit", nullptr},
    {"faulty_caret", "host state",
     "the host thread's caret, set to one in window ", nullptr},
    {"faulty_pointer_moved", "host state",
     "button 0 \"show me\", WM_COMMAND moved the pointer to (", nullptr},
    {"faulty_double_click", "host state",
     "the double-click time, set to 900 in on_init", nullptr},
    {"faulty_lock_update", "host state",
     "button 0 \"mark all\" with no project, WM_COMMAND left a window locked (LockWindowUpdate "
     "without LockWindowUpdate(NULL))", nullptr},
    {"faulty_key_held", "host state",
     "button 0 \"extend\", WM_COMMAND left the Shift key (VK 0x10) down (pressed without its "
     "release)", nullptr},
    {"faulty_clipboard", "host state",
     "button 0 \"copy\", WM_COMMAND left the clipboard open (OpenClipboard without "
     "CloseClipboard)", nullptr},
    {"faulty_clip_cursor", "host state", "button 0 \"drag\", WM_COMMAND left the cursor clipped to ",
     nullptr},
    {"faulty_cursor", "host state",
     "button 0 \"busy\", WM_COMMAND left the cursor's show count at -1, not 0: the cursor is "
     "hidden", nullptr},
    // Its output handle stays open when the edited file cannot be opened.
    {"faulty_save_end_handle", "output files",
     "kernel handles grew from ", nullptr},
    // System resources outliving the plug-in, and releases of what it never held.
    {"faulty_timer_resolution", "life cycle",
     "\"a timer resolution (timeBeginPeriod without timeEndPeriod)\" 49 more", nullptr},
    {"faulty_queue_timer", "life cycle",
     "\"a timer-queue timer (CreateTimerQueueTimer without DeleteTimerQueueTimer)\" 49 more",
     nullptr},
    {"faulty_self_free", "life cycle",
     "\"its own module freed (FreeLibrary of the module the host loaded)\" 49 more", "host faults"},
    {"faulty_self_load", "life cycle",
     "the library stayed loaded after the host's FreeLibrary in 50 cycles (first cycle 1)", nullptr},
    {"faulty_close_twice", "output files",
     "\"a handle that was not open closed (CloseHandle twice?)\" 5 more, the first taken in "
     "on_save_end 1 of 5 more with the output missing", nullptr},
    // An event made in its first on_save_end and kept past the unload.
    {"faulty_save_event", "output files",
     "kernel handles after on_exit and the unload grew from ", nullptr},
    // Answers 0 for an output it has nothing to do with.
    {"faulty_save_result", "output files",
     "of the on_save_end calls answered 0, the first with null paths: the host takes that for a "
     "failed output", nullptr},
    // A journal beside the first output, open to the end and past it.
    {"faulty_output_journal", "output files",
     "fc journal.txt, a file beside the outputs, was still open after on_exit and the unload",
     nullptr},
    // The output's path read from a record the refused read never filled.
    {"faulty_unset_info", "output files",
     "(an access violation reading address 0xfeeefeee, a pointer the plug-in never set", nullptr},
    // Its key comes as MSG_SHORTCUT_COMMAND, which it never answers.
    {"faulty_dead_shortcut", "shortcuts",
     "shortcut 12004 \"next frame\" asks the host nothing where button 0 \"next frame\", of the "
     "same id 12004, makes", nullptr},
    // A modifier bit the host does not know.
    {"faulty_modifier_bits", "shortcuts",
     "shortcut \"next frame\" was registered with modifiers 0xa, outside the bits 1, 2 and 4",
     nullptr},
    {"faulty_shared_shortcut_id", "shortcuts",
     "shortcut \"next frame\" was registered with id 12004, the id of button \"previous frame\" "
     "and of its shortcut: invoking it does what \"previous frame\" does", nullptr},
    {"faulty_wide_shortcut_id", "shortcuts",
     "shortcut \"next frame\" was registered with id 100000, which MSG_SHORTCUT_COMMAND cannot "
     "carry (its low word: 0 to 65535), so invoking it sends id 34464", nullptr},
    // The size query counts entries, the fill writes their bytes.
    {"faulty_count_size", "project data",
     "the fill after button 0 \"remember frame\" pressed twice wrote past the 2 bytes it asked "
     "for", nullptr},
    // 0 for a project that holds nothing for it.
    {"faulty_empty_load", "project data",
     "on_project_load with (null, 0), a project holding nothing for the plug-in, answered 0",
     nullptr},
    // It works in the output's folder, and leaves the host there.
    {"faulty_save_end_folder", "host state",
     "on_save_end after an output left the current folder changed from", nullptr},
    // A click without a drag keeps the capture past the button's release.
    {"faulty_capture_kept", "host state",
     "WM_LBUTTONUP at (10, 10) kept the mouse captured after the button was released", nullptr},
    {"faulty_capture", "host state",
     "button 0 \"pick\", WM_COMMAND left the mouse captured (SetCapture without a button held)",
     nullptr},
    {"faulty_locale", "host state",
     "button 0 \"format\", WM_COMMAND left the host thread's locale changed from 0x411 to 0x409",
     nullptr},
    {"faulty_exception_filter", "host state",
     "the unhandled-exception filter, set to one of its own in on_init, is still so after on_exit, "
     "not the host's", nullptr},
    {"faulty_affinity", "host state",
     "the host thread's processors, set to 0x1 in button 0 \"time\", WM_COMMAND, is still so after "
     "on_exit", nullptr},
    {"faulty_quit", "host state",
     "the unload posted WM_QUIT (PostQuitMessage(0)): the host's message loop would end", nullptr},
    {"faulty_load_result", "host state", "a save and load, on_project_load returned 7, not 0 or 1",
     nullptr},
    // Orders the host may start in: its notices before the first
    // MSG_SETTING_CHANGED, or none of it before on_exit.
    {"faulty_order", "start orders", ", the host's notices before the first MSG_SETTING_CHANGED",
     nullptr},
    {"faulty_early_exit", "start orders",
     ", on_exit after a start with no MSG_SETTING_CHANGED, closed at once", nullptr},
    // Its helper library loads here; the PE file still tells.
    {"faulty_import", "size and imports", "imports fxutil.dll, which is not a system DLL",
     nullptr},
    // The host writes its fields into the record first: the later checks skip.
    {"faulty_const_record", "record",
     "the record lies in read-only memory, where the host cannot write its fields", nullptr},
    // Rows that run upwards, walked downwards by the size of the pitch.
    {"faulty_pitch", "frame extremes",
     "on_process with 5 x 4 pitch -9, 1600 samples x 4 channels, unmarked: wrote outside the "
     "picture", nullptr},
    // Samples counted from the rate as if at 30 frames per second.
    {"faulty_frame_rate", "frame extremes",
     "on_process with 44100 Hz x 2 channels at 59.94 frames per second, frame 0 (735 samples), "
     "unmarked: wrote outside the sound", nullptr},
    // It reads the picture of the frame before, unmapped once that returned.
    {"faulty_kept_frame", "frame extremes",
     ", on_process with 640 x 480 pitch 640, 1600 samples x 2 channels, marked, frame 3 of a "
     "row, the buffers of frame 2 unmapped after it returned", nullptr},
    {"faulty_kept_sound", "frame extremes",
     "on_process on frame 2 of a row wrote into the sound of frame 1, kept after it returned",
     nullptr},
    // It shows the last frame's picture in its caption, read after on_process returned.
    {"faulty_preview", "frame extremes",
     ", MSG_VIEW_CHANGED after on_process, the buffers it was given unmapped", nullptr},
    // It crashes on the timeline record it never found.
    {"faulty_start", "inputs",
     ", button 0 \"scene\" after a start without the timeline component", nullptr},
    // Its caption overruns the stack only at frame 100000.
    {"faulty_caption", "inputs",
     "button 0 \"show\" with a project of 100000 frames at the frame limit: on_window_message "
     "returned with the caller's ", "host state"},   // nor is this one's
    {"faulty_shortcut_again", "shortcuts",
     "shortcut \"jump\" was registered 5 times (in the start, slider 0 \"frame\" set to 99, ",
     nullptr},
    // Names that lack their NUL, the first registered before the second is filled.
    {"faulty_late_names", "shortcuts",
     "read again after the day's work: shortcut name 1 (id 12004) runs into shortcut name 2 "
     "(id 12004) (a missing NUL)", nullptr},
    // Only a selection away from the end shows that it ignored the refusal.
    {"faulty_ignored_selection", "host faults",
     "button 0 \"nudge\" with call 2 (read_selection) failing, its answer two frames near the "
     "start: wrote the selection (2 to 3) though reading it was refused", nullptr},
    {"faulty_left_window", "resources",
     "its own \"faulty left window tip\" window is still open after on_exit, its window "
     "procedure in the plug-in, which the host unloads next (made in on_init)", nullptr},
    {"faulty_heap", "life cycle",
     "heaps grew from ", nullptr},
    {"faulty_tls", "life cycle",
     "thread-local slots taken grew by 49 over 49 cycles (TlsAlloc without TlsFree)", nullptr},
    {"faulty_disabled_host", "host state",
     "button 0 \"renumber\" with no project, WM_COMMAND left the host's main window disabled "
     "(EnableWindow FALSE without TRUE): it takes no input any more", "host faults"},
    // What a plug-in leaves changed of the host's windows, process and thread.
    {"faulty_main_caption", "host state",
     "the host's main window still has its caption \"30 frames looked at\" (was \"test host\") "
     "after on_exit", nullptr},
    {"faulty_topmost_main", "host state",
     "the host's main window, made topmost in button 0 \"pin\" with no project (SetWindowPos "
     "HWND_TOPMOST), is still so after on_exit", nullptr},
    {"faulty_main_user_data", "host state",
     "button 0 \"remember\", WM_COMMAND wrote 0x9 into the GWLP_USERDATA of the host's main "
     "window (was 0x0)", nullptr},
    // The host's data in its settings window, where an author may think his own goes.
    {"faulty_title_buffer", "host state",
     "button 0 \"count\", WM_COMMAND changed the record's title from \"faulty title buffer\" to "
     "\"faulty title buffer 1\" after handing it over", nullptr},
    {"faulty_caption_left", "host state",
     "the settings window's caption is still \"3 marks\" after on_exit, not its title \"faulty "
     "caption left\" (set so in button 0 \"count marks\", WM_COMMAND)", nullptr},
    {"faulty_close_destroy", "host state",
     "WM_CLOSE (the user closes the settings window) destroyed the settings window "
     "(DestroyWindow on the window the host made and owns", nullptr},
    {"faulty_main_property", "host state",
     "the host's main window still has a property \"faulty main property\" after on_exit", nullptr},
    {"faulty_system_menu", "host state", "items in its system menu (was ", nullptr},
    {"faulty_class_cursor", "host state",
     "the class of the host's settings windows, shared by every plug-in's, still has another "
     "cursor or icon after on_exit", nullptr},
    {"faulty_reserved_word", "host state",
     "button 0 \"remember\", WM_COMMAND wrote 0x9 into reserved word 0x70 of its record", nullptr},
    {"faulty_focus_notice", "host state",
     "MSG_EDIT_CHANGED took the keyboard focus from the host's main window", nullptr},
    {"faulty_close_quit", "host state",
     "WM_CLOSE (the user closes the settings window) posted WM_QUIT (PostQuitMessage(0))", nullptr},
    {"faulty_environment", "host state",
     "the environment is still changed after on_exit (FAULTY_TZ)", nullptr},
    {"faulty_result_no_project", "host state",
     "button 0 \"select all\" with no project, WM_COMMAND answered 1 with no project open, where "
     "nothing could have changed", nullptr},
    // The time bar taken for the layer bar: wrong wherever the button is pressed.
    {"faulty_first_scroll_bar", "inputs",
     "the timeline got WM_VSCROLL code 4 from another window, not its layer scroll bar",
     "host state, message storm, shortcuts, start orders, host faults, resources"},
    {"faulty_console", "host state",
     "a console is still open after on_exit (AllocConsole without FreeConsole)", nullptr},
    // Each press doubles the value: past the maximum from the second press on.
    {"faulty_slider_range", "inputs",
     "button 0 \"double\" with slider 0 \"strength\" at its maximum 100: slider_values[0] was "
     "set to 200, outside its range 1 to 100",
     "host state, message storm, host faults, resources"},
    // Takes its undo point after the mark it was to keep.
    {"faulty_undo_per_frame", "inputs",
     "button 0 \"unmark selection\" on the standard project: push_undo again after the "
     "command's own write_frame_state: one press takes more than one undo to take back",
     "host state, shortcuts, start orders, host faults, resources"},
    {"faulty_late_undo", "inputs",
     "button 0 \"mark\" on the standard project: push_undo came after write_frame_state, the "
     "change it was to keep for an undo",
     "host state, message storm, shortcuts, start orders, host faults, resources"},
    // Presses the zoom gauge and never lets go.
    {"faulty_press_only", "inputs",
     "button 0 \"zoom\" with slider 0 \"step\" at its minimum 0: the timeline got WM_LBUTTONDOWN "
     "at (4, 32) and no WM_LBUTTONUP after it",
     "host state, shortcuts, start orders, host faults, resources"},
    // Looks for the timeline at each press, and takes every row for 31 pixels.
    {"faulty_fixed_rows", "inputs",
     "with the timeline's \"small_layer\" setting at 1, outside any callback: the timeline got a "
     "layer click at y ", nullptr},
    // Hides the timeline's window while it works, and leaves it hidden on a refusal.
    {"faulty_hidden_timeline", "host faults",
     "button 0 \"mark selection\" with call 2 (read_selection) failing: hid the timeline "
     "component's window, which the host shows", nullptr},
    // Its button writes the timeline component's own setting.
    {"faulty_foreign_setting", "inputs",
     "button 0 \"smaller rows\" with the current frame at 0: save_setting of \"small_layer\" on "
     "the record of another filter",
     "host state, message storm, shortcuts, start orders, host faults, resources"},
    // Its worker asks the host: refused wherever the button is pressed.
    {"faulty_worker_call", "inputs",
     "host calls from a thread of its own (first: frame_total, during button 0 \"next mark\"",
     "host state, message storm, shortcuts, start orders, host faults, resources"},
    // The count lowered under the host: its own checkbox value then lies past
    // the count wherever the button is pressed.
    {"faulty_record_count", "host state",
     "button 0 \"simple\", WM_COMMAND changed checkbox_count (word 0x24) of its record from 0x1 "
     "to 0x0: the host built the settings window from it",
     "message storm, inputs, shortcuts, start orders, host faults, resources"},
    // Only the setting beyond the three heights shows it.
    {"faulty_row_height", "inputs",
     "the timeline got a layer click at y 42, 11 pixels from the middle of its row (rows of 22 "
     "pixels, the middle at y 53)", nullptr},
    {"faulty_com", "host state",
     "COM is still entered on the host's thread after on_exit (CoInitialize without "
     "CoUninitialize)", nullptr},
    {"faulty_shortcut_names", "shortcuts",
     "shortcut name 1 (id 12004) runs into shortcut name 2 (id 12004) (a missing NUL)", nullptr},
    // Only while a project is open, so the second round, without one, holds no more.
    {"faulty_posted_nowhere", "host state",
     "PostMessageA(NULL, WM_KEYDOWN (0x100)) posts it to no window: it lands in the host "
     "thread's queue, where no window takes it",
     "life cycle, message storm, inputs, shortcuts, start orders, host faults, resources"},
    {"faulty_process_marks", "frame extremes",
     "write_frame_state from on_process, which changes the project the host is rendering: "
     "on_process only changes the buffers it is given", "inputs"},
    {"faulty_detach_save", "life cycle",
     "the unload after start and stop cycle 1 of 50: save_setting while the host unloads it (from "
     "DllMain, after on_exit)",
     "host state, message storm, frame extremes, inputs, shortcuts, start orders, host faults, "
     "project data, resources"},
    {"faulty_silent_divide", "inputs",
     "an integer division by zero), button 0 \"sample length\" with a project of no sound (0 Hz, "
     "no channels) at 30 frames per second", nullptr},
    {"faulty_curve_index", "frame extremes",
     "marked, every component -32640, in on_process", nullptr},
    {"faulty_wave_notices", "host state",
     "button 0 \"beep\": waveOutOpen sends the device's notices (MM_WOM_DONE) to the host's main "
     "window, which knows nothing of them",
     "message storm, inputs, shortcuts, start orders, host faults, resources"},
    // A slider's notification taken for a tooltip's much larger record.
    {"faulty_notify_record", "message storm",
     "WM_NOTIFY (0x4e) with a 12-byte NMHDR (NM_RELEASEDCAPTURE from the host's slider) with a project, "
     "in on_window_message", nullptr},
    {"faulty_event_per_press", "message storm",
     "kernel handles opened per message and never closed: 4 events during WM_COMMAND (0x111) "
     "12004 with a project (4 of its first 4 sends opened more, 4 still open", nullptr},
    {"faulty_view_font", "message storm",
     "GDI objects made per message and never deleted: 8 fonts during MSG_VIEW_CHANGED (0x464) "
     "with a project", nullptr},
    // Its block for the frame's sound is sized for 30 frames per second.
    {"faulty_sound_buffer", "inputs",
     "button 0 \"peak\" with a project of 44100 Hz mono at 29.97 frames per second: "
     "read_filtered_audio into a 2940-byte block, for a frame of 2942 bytes", nullptr},
    // A title as long as a record's text overruns its stack at the start.
    {"faulty_title_copy", "inputs",
     ", on_init in a start and stop with a filter titled in 255 bytes first in the host's list",
     nullptr},
    {"faulty_destroy", "resources",
     "the settings window was destroyed in on_exit: it is the host's", nullptr},
    // Met as the slider is set, before the command it is set for.
    {"faulty_setting_divide", "inputs",
     ", button 0 \"go\" with slider 0 \"parts\" at its minimum 0", "shortcuts"},
    // A path as long as the system allows runs over its caption buffer.
    {"faulty_path_caption", "inputs",
     ", button 0 \"name\" with source and output paths of 259 bytes",
     "host state"},   // nor this one's
    {"faulty_timeline_subclass", "resources",
     "the timeline component's window is still subclassed after on_exit: its window procedure "
     "is in the plug-in (subclassed in on_init)", nullptr},
    {"faulty_control", "resources",
     "the host's control 0 of the settings window (\"Button\" id 12004) was moved into its own "
     "\"Static\" control 0 in on_init", nullptr},
    // A block lost on a refusal stays after on_exit; one the plug-in keeps does not.
    {"faulty_error_leak", "host faults",
     "2 memory blocks (512 bytes) made in the 3 fault runs were still held after on_exit and "
     "the unload, the first 1 (256 bytes) from button 0 \"gather\" with call 2 (read_selection) "
     "failing", nullptr},
    // The session's atom table outlives the plug-in: an atom per press, or per start.
    {"faulty_atom", "host faults",
     "\"faulty atom frame 8 of 30\" 1 more, the first taken in button 0 \"tell\" on the "
     "standard project, in on_window_message (WM_COMMAND", nullptr},
    {"faulty_atom_start", "life cycle",
     " over 49 cycles (GlobalAddAtom without GlobalDeleteAtom: \"faulty atom start running\" 49 "
     "more, the first taken in on_init in start and stop cycle 2 of 50", nullptr},
    {"faulty_library", "output files",
     " over 15 more on_save_end calls, with a real pair of files and with either missing "
     "(LoadLibrary without FreeLibrary: \"version.dll\" 15 more, the first taken in on_save_end "
     "1 of 5 more with a real source and output file", nullptr},
    // Only a second press loses the first timer.
    {"faulty_timer_again", "resources",
     "every 60000 ms, with its own procedure on no window (a thread timer)) still runs after "
     "on_exit; set in button 0 \"remind\" (pressing it again set another, id ", nullptr},
};

// Correct plug-ins doing what a naive check would fail, the check that
// judges it, and what that check must have seen (null for nothing more).
const struct Legal {
    const char* plugin;
    const char* check;
    const char* seen;
} LEGAL[] = {
    // The host only shows the information text: any form is the author's.
    {"legal_info_text", "record", "noted: info_text is not"},
    // Rows either way, the frame's own sample count, a redraw from on_process.
    {"legal_pitch", "frame extremes", "(note: on_process made "},
    {"legal_shortcuts", "shortcuts", "3 shortcuts, each registered once"},
    // One font made at the first view change, kept, deleted in on_exit.
    {"legal_font_cache", "message storm", nullptr},
    // A font made on each MSG_WINDOW_READY, which the host sends once a start.
    {"legal_ready_font", "message storm", nullptr},
    // Without the timeline its start answers 0 and its button does nothing.
    {"legal_start", "inputs", "starts without the timeline"},
    // Its window and the timeline's subclassed, both put back in on_exit.
    {"legal_subclass", "resources", nullptr},
    // 32 sliders and checkboxes, a 1400 x 1000 window, scratch memory in
    // on_process, a 1 MiB project block, a timer, hook, subclassing, own
    // label font and crash filter, all given back.
    {"legal_unusual", "frame extremes", "allocated scratch memory, freed before returning"},
    // A worker thread stopped in on_exit, a DC given back, a 256 KiB stack
    // buffer, its own shortcut window, values written within their count and
    // a nonzero result after a move.
    {"legal_busy", "message storm", nullptr},
    // Its fill trusts the size its query reported just before.
    {"legal_trusted_size", "project data",
     "(note: a fill of 17 bytes without its own size query, after a 4096-byte load, wrote past "
     "the block"},
    // A revision counted up in every save.
    {"legal_save_counter", "project data", "20 of 20 saves differed from the block loaded"},
    // One scratch row kept between frames, freed in on_exit.
    {"legal_scratch", "frame extremes", "on_process kept 1 memory blocks and 0 GDI objects "
     "between calls, freed by on_exit"},
    // The host's state changed within its command and put back, and the
    // mouse captured while its button is down.
    {"legal_polite_state", "host state", "callbacks, each leaving the error mode"},
    // The system's open dialog, cancelled as a user would.
    {"legal_file_dialog", "inputs", "runs of 1 commands"},
    // A modal dialog that only its OK button ends, answered as a user would.
    {"legal_modal_dialog", "inputs", "runs of 1 commands"},
    // A worker per press whose handle a timer closes once it is done.
    {"legal_worker_handles", "message storm", "messages with and without a project"},
    // The main window topmost and a property of its own on it, both taken
    // back in on_exit.
    {"legal_topmost_restored", "host state", "callbacks, each leaving"},
    // Its title in a writable buffer it only reads; progress in its caption,
    // the title put back before the command returns.
    {"legal_caption_progress", "host state", "callbacks, each leaving"},
    // A close that keeps a setting and leaves the window to the host.
    {"legal_close_keeps_window", "host state", "callbacks, each leaving"},
    // Both files read at the end of a save, no time set.
    {"legal_save_peek", "output files", "files kept, none created, times only from the source's"},
    // Nonzero after its button changed its own setting, with no project too.
    {"legal_reset_result", "host state", "callbacks, each leaving"},
    // Nonzero after its own setting changed its picture.
    {"legal_setting_result", "message storm",
     "other results nonzero without a change to the project, first MSG_SETTING_CHANGED"},
    // Nodes in a private heap, given back with the heap in on_exit.
    {"legal_private_heap", "host faults", "1 commands, 2 runs with one host call failing"},
    // A global atom and a library taken and given back within the press.
    {"legal_shared_tables", "host faults", "1 commands, 2 runs with one host call failing"},
    // A library loaded and freed in every on_save_end.
    {"legal_save_library", "output files", "files kept, none created"},
    // A timer resolution, a timer-queue timer and a reference on itself, each given back.
    {"legal_system_resources", "life cycle", nullptr},
    // A step clamped into the project: frame 0 when the host refuses the count.
    {"legal_clamped_step", "host faults", "1 commands, 4 runs with one host call failing"},
    // A shortcut that turns a mark on and off with its button, asking the host nothing every other press.
    {"legal_toggle_shortcut", "shortcuts", nullptr},
    // Keeps its own data in its settings window's GWLP_USERDATA: noted.
    {"legal_settings_user_data", "host state",
     "wrote 0x9 into the GWLP_USERDATA of the settings window (was 0x0), a window the host made"},
    // Keys handed on to the host as they came.
    {"legal_key_forwarding", "message storm", "keys typed in the window forwarded as they came"},
    // A journal beside each output, opened and closed within on_save_end.
    {"legal_output_journal", "output files", "files kept, none created"},
    // Selects the current frame, whatever a refused read of the selection left.
    {"legal_frame_selection", "host faults", "1 commands, 6 runs with one host call failing"},
    // A popup menu shown on a right click and destroyed, the paint DC given
    // back, its window's icon put back, each drop finished, a hot key, a
    // window class, a mutex, a view of the output file and a timer given back.
    {"legal_given_back", "message storm", nullptr},
};

// Every plug-in of the run, in order: a sound one after the crashing one.
std::vector<std::string> all_plugins()
{
    std::vector<std::string> names = {"faulty_crash", "blacken"};
    for (const Fault& f : FAULTS)
        if (std::find(names.begin(), names.end(), f.plugin) == names.end()) names.push_back(f.plugin);
    // faulty_edit fails several checks, each on its own step (below).
    names.push_back("faulty_edit");
    // These two fail every check that presses their button (below).
    names.push_back("faulty_values");
    names.push_back("faulty_reentry");
    for (const Legal& l : LEGAL) names.push_back(l.plugin);
    return names;
}

// The run is divided into shards, one ctest entry each, so that each has a
// Wine server of its own: one server is a single thread, and the children
// of one run over every plug-in queue at it. FILTER_CHECK_SHARD is "K/N".
// The plug-ins the tests below read by name all go to shard 0; the others
// fill whichever shard has the fewest.
std::vector<std::string> shard_plugins()
{
    int index = 0, count = 1;
    if (sscanf(env("FILTER_CHECK_SHARD").c_str(), "%d/%d", &index, &count) != 2 || count < 1 ||
        index < 0 || index >= count) {
        index = 0;
        count = 1;
    }
    const char* const named[] = {"faulty_crash", "blacken",     "faulty_edit",  "faulty_values",
                                 "faulty_reentry", "faulty_divide", "faulty_save", "faulty_record",
                                 "faulty_const_record", "faulty_leak", "faulty_texts"};
    // One with 64 settings takes as long as two dozen of the others: the
    // last shard holds it, and as many fewer of them.
    const std::string heavy = "legal_unusual";
    const size_t HEAVY_WEIGHT = 24;
    std::vector<size_t> sizes(count, 0);
    std::vector<std::string> mine;
    for (const std::string& name : all_plugins()) {
        int shard = 0;
        if (name == heavy)
            shard = count - 1;
        else if (std::find(std::begin(named), std::end(named), name) == std::end(named))
            shard = (int)(std::min_element(sizes.begin(), sizes.end()) - sizes.begin());
        sizes[shard] += name == heavy ? HEAVY_WEIGHT : 1;
        if (shard == index) mine.push_back(name);
    }
    return mine;
}

class FilterCheck : public testing::Test {
protected:
    static CheckRun* run;
    static std::vector<std::string>* plugins;
    static void SetUpTestSuite()
    {
        plugins = new std::vector<std::string>(shard_plugins());
        junit = new ScopedTempFile(temp_path("junit.xml"));
        std::vector<std::string> args = {"--junit", junit->path()};
        for (const std::string& name : *plugins)
            args.push_back(name == "blacken" ? plugin_path("blacken") : faulty_path(name.c_str()));
        // faulty_import's helper library is installed, as on its author's
        // machine: it loads, and only the file tells what it needs.
        SetEnvironmentVariableA("PATH", (faulty_dir() + ";" + env("PATH")).c_str());
        run = new CheckRun(run_filter_check(args));
    }
    static ScopedTempFile* junit;
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
        delete junit;
        junit = nullptr;
        delete plugins;
        plugins = nullptr;
    }
    // Shard 0 holds every plug-in the tests read by name.
    static bool holds_the_named() { return in_run("faulty_crash"); }
    static bool in_run(const char* plugin)
    {
        return std::find(plugins->begin(), plugins->end(), plugin) != plugins->end();
    }
    static size_t count_in_run(const std::vector<std::string>& names)
    {
        return (size_t)std::count_if(names.begin(), names.end(),
                                     [](const std::string& n) { return in_run(n.c_str()); });
    }
    static const Row& row(const char* plugin, const char* check)
    {
        return run->rows[std::string(plugin) + ".dll"][check];
    }
};
CheckRun* FilterCheck::run = nullptr;
std::vector<std::string>* FilterCheck::plugins = nullptr;
ScopedTempFile* FilterCheck::junit = nullptr;


TEST_F(FilterCheck, EachFaultyPluginFailsTheCheckAimedAtItAndNoOther)
{
    for (const Fault& f : FAULTS) {
        if (!in_run(f.plugin)) continue;
        SCOPED_TRACE(f.plugin);
        const Row& target = row(f.plugin, f.check);
        EXPECT_EQ("FAIL", target.verdict) << f.check << ": " << target.detail;
        EXPECT_NE(std::string::npos, target.detail.find(f.evidence)) << target.detail;
        for (int k = 0; k < check_count(); ++k) {
            const char* check = checks()[k].name;
            if (std::string(check) == f.check ||
                (f.also && std::string(f.also).find(check) != std::string::npos))
                continue;
            const Row& other = row(f.plugin, check);
            EXPECT_TRUE(other.verdict == "pass" || other.verdict == "n/a")
                << check << ": " << other.verdict << " " << other.detail;
        }
        EXPECT_EQ(0u, run->closing[std::string(f.plugin) + ".dll"].rfind("FAILED: ", 0));
    }
}

// A handle kept from a click and used in on_exit is a finding of every
// check that clicks and stops, named with the step it came in.
TEST_F(FilterCheck, AnEditHandleKeptFromAnEarlierCallFailsEveryCheckThatMeetsIt)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    // inputs stops it five times: after its inputs and after each odd start.
    const struct { const char* check; int calls; const char* step; } met[] = {
        {"message storm", 1, "on_exit after the host's messages without a project"},
        {"inputs", 5, "on_exit after MSG_EDIT_CHANGED with a selection of the whole project"},
        {"host faults", 1, "on_exit after button 0 \"remember\" on the standard project"},
        {"resources", 1, "on_exit"},
    };
    for (const auto& m : met) {
        const Row& r = row("faulty_edit", m.check);
        EXPECT_EQ("FAIL", r.verdict) << m.check << ": " << r.detail;
        std::string first = std::to_string(m.calls) + " host calls with an edit handle the host "
                            "did not pass for that call (first: " + m.step + ": has_project with "
                            "the edit handle of an earlier call, outside any call that passes one";
        EXPECT_EQ(0u, r.detail.rfind(first, 0)) << m.check << ": " << r.detail;
    }
    for (const char* check : {"export", "record", "size and imports", "life cycle"})
        EXPECT_EQ("pass", row("faulty_edit", check).verdict) << check;
}

// A write past the host's value arrays and a message that re-enters
// on_window_message without end are breaches wherever the button is pressed.
TEST_F(FilterCheck, ABreachInACommandFailsEveryCheckThatPressesIt)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    const struct { const char* plugin; const char* breach; } breaches[] = {
        {"faulty_values", "button 0 \"clear\" on the standard project: checkbox_values[1] (past "
                          "its 1 entries) was set to 0"},
        {"faulty_reentry", "button 0 \"go\" on the standard project: on_window_message was "
                           "called 32 deep within itself (message 0x111), a recursion without end"},
    };
    for (const auto& b : breaches) {
        SCOPED_TRACE(b.plugin);
        for (const char* check : {"message storm", "inputs", "host faults", "resources"})
            EXPECT_EQ("FAIL", row(b.plugin, check).verdict) << check;
        EXPECT_NE(std::string::npos, row(b.plugin, "host faults").detail.find(b.breach))
            << row(b.plugin, "host faults").detail;
        for (const char* check : {"export", "record", "size and imports", "life cycle"})
            EXPECT_EQ("pass", row(b.plugin, check).verdict) << check;
    }
}

TEST_F(FilterCheck, ACrashNamesTheCommandAndTheInput)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    EXPECT_NE(std::string::npos, row("faulty_divide", "inputs").detail.find(
                                     ", button 0 \"split\" with slider 0 \"parts\" at its minimum 0"))
        << row("faulty_divide", "inputs").detail;
    EXPECT_NE(std::string::npos,
              row("faulty_crash", "message storm").detail.find(" with a project"))
        << row("faulty_crash", "message storm").detail;
}

TEST_F(FilterCheck, CorrectPluginsThatANaiveCheckWouldFailPassEveryCheck)
{
    for (const Legal& l : LEGAL) {
        if (!in_run(l.plugin)) continue;
        SCOPED_TRACE(l.plugin);
        for (int k = 0; k < check_count(); ++k) {
            const Row& r = row(l.plugin, checks()[k].name);
            EXPECT_TRUE(r.verdict == "pass" || r.verdict == "n/a")
                << checks()[k].name << ": " << r.verdict << " " << r.detail;
        }
        const Row& judged = row(l.plugin, l.check);
        EXPECT_EQ("pass", judged.verdict) << l.check << ": " << judged.detail;
        if (l.seen) {
            EXPECT_NE(std::string::npos, judged.detail.find(l.seen)) << judged.detail;
        }
    }
}

// Whether bytes are UTF-8 throughout, as the report declares.
bool is_utf8(const std::string& bytes)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(),
                               nullptr, 0) > 0;
}

// The test cases of one suite of a JUnit report, from its opening tag on.
std::vector<std::string> junit_cases(const std::string& xml, const std::string& suite_name,
                                     std::string* suite_tag)
{
    std::vector<std::string> out;
    size_t suite = xml.find("<testsuite name=\"" + suite_name + "\"");
    if (suite == std::string::npos) return out;
    size_t end = xml.find("</testsuite>", suite);
    *suite_tag = xml.substr(suite, xml.find('>', suite) - suite + 1);
    for (size_t at = xml.find("<testcase ", suite); at < end; at = xml.find("<testcase ", at + 1))
        out.push_back(xml.substr(at, xml.find("</testcase>", at) - at));
    return out;
}

TEST_F(FilterCheck, TheJUnitReportIsUtf8WithACaseAndATimeForEveryCheck)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    std::string xml;
    ASSERT_TRUE(read_file(junit->path(), xml)) << junit->path();
    EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << xml.substr(0, 80);
    EXPECT_TRUE(is_utf8(xml));
    // The UTF-8 a record's text held, as the finding quotes it.
    EXPECT_NE(std::string::npos, xml.find("checkbox 2 name &quot;Caf\xc3\xa9&quot; is UTF-8"));
    std::string tag;
    std::vector<std::string> cases = junit_cases(xml, "faulty_save.dll", &tag);
    ASSERT_EQ((size_t)check_count(), cases.size()) << tag;
    EXPECT_NE(std::string::npos, tag.find("failures=\"1\"")) << tag;
    for (int k = 0; k < check_count(); ++k) {
        const std::string& c = cases[k];
        SCOPED_TRACE(c);
        EXPECT_NE(std::string::npos, c.find(std::string("name=\"") + checks()[k].name + "\""));
        size_t time = c.find(" time=\"");
        ASSERT_NE(std::string::npos, time);
        double seconds = -1;
        EXPECT_EQ(1, sscanf(c.c_str() + time + 7, "%lf", &seconds));
        EXPECT_LE(0.0, seconds);
        bool failed = std::string(checks()[k].name) == "project data";
        EXPECT_EQ(failed, c.find("<failure message=\"") != std::string::npos);
    }
}

TEST_F(FilterCheck, AnInconsistentRecordIsListedInFullAndNotHandedToTheHost)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    const Row& r = row("faulty_record", "record");
    const char* const findings[] = {
        "slider 0 default 50 is outside 0 to 10",
        "checkbox_names is null with a count of 2",
        "checkbox_defaults is null with a count of 2",
        "info_text is not",
        "reserved word 0x3c is 0x1234",
        "flags lack 0x4 though on_window_message is present",
        "window size -1 x 0: each is a size in pixels, or 0 to leave it to the host",
        "later checks skip",
    };
    for (const char* finding : findings)
        EXPECT_NE(std::string::npos, r.detail.find(finding)) << finding << " in: " << r.detail;
    EXPECT_EQ("pass", row("faulty_record", "export").verdict);
    for (const char* check : {"life cycle", "message storm", "frame extremes", "inputs",
                              "host faults", "project data", "resources"}) {
        EXPECT_EQ("n/a", row("faulty_record", check).verdict) << check;
        EXPECT_EQ(0u, row("faulty_record", check).detail.rfind("skipped: ", 0)) << check;
    }
}

TEST_F(FilterCheck, EveryKindOfLeakIsCounted)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    const Row& r = row("faulty_leak", "life cycle");
    const char* const findings[] = {
        "kernel handles grew from ",
        "windows grew by ",
        // One more of each from the start of the host state check before it.
        "GDI objects held grew from 2 to 51",
        "memory blocks held grew from 2 to 51 (4900 bytes)",
        "after on_exit the settings window kept controls the host did not make in 50 cycles "
        "(first cycle 1: a \"Button\" window)",
    };
    for (const char* finding : findings)
        EXPECT_NE(std::string::npos, r.detail.find(finding)) << finding << " in: " << r.detail;
}

// A growth of GDI objects over the cycles says what kind they are, what made
// them, and where the first of them was made.
TEST_F(FilterCheck, AGrowthOfGdiObjectsNamesTheKindAndWhereTheFirstWasMade)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    const Row& r = row("faulty_leak", "life cycle");
    EXPECT_NE(std::string::npos, r.detail.find("GDI objects held grew from 2 to 51: 49 brushes "
                                               "(CreateSolidBrush), the first made in on_init"))
        << r.detail;
}

TEST_F(FilterCheck, TheRunGoesOnAfterACrash)
{
    if (!holds_the_named()) GTEST_SKIP() << "read by name in shard 0";
    // The checks after the crashing one still ran, in a new child process.
    EXPECT_EQ("n/a", row("faulty_crash", "frame extremes").verdict);
    const Row& faults = row("faulty_crash", "host faults");
    EXPECT_EQ("pass", faults.verdict) << faults.detail;
    EXPECT_NE(std::string::npos, faults.detail.find("1 commands, 1 runs")) << faults.detail;
    // And the next plug-in was checked as if nothing had happened.
    int applicable = 0;
    for (int k = 0; k < check_count(); ++k) {
        const char* check = checks()[k].name;
        const Row& r = row("blacken", check);
        EXPECT_TRUE(r.verdict == "pass" || r.verdict == "n/a") << check << ": " << r.detail;
        if (r.verdict == "pass") ++applicable;
    }
    EXPECT_EQ(0u, run->closing["blacken.dll"].rfind(
                      "passed: " + std::to_string(applicable) + " checks run, 0 failed", 0))
        << run->closing["blacken.dll"];
}

TEST_F(FilterCheck, ExitCodeAndSummaryTellTheFailures)
{
    EXPECT_EQ(1u, run->exit_code) << run->output;
    // All but the legal ones and blacken fail.
    std::vector<std::string> passing = {"blacken"};
    for (const Legal& l : LEGAL) passing.push_back(l.plugin);
    const size_t total = plugins->size();
    EXPECT_EQ(total, run->rows.size()) << run->output;
    EXPECT_NE(std::string::npos,
              run->summary.find(std::to_string(total) + " plug-in(s), " +
                                std::to_string(total - count_in_run(passing)) + " failed; "))
        << run->summary;
    // Life cycles run for every plug-in whose record the host can use: all
    // but faulty_record and faulty_const_record.
    const size_t cycled = total - count_in_run({"faulty_record", "faulty_const_record"});
    EXPECT_NE(std::string::npos,
              run->summary.find(" " + std::to_string(cycled * 50) + " start and stop cycles"))
        << run->output;
}

// A step that never returns is cut off after --step-timeout and named,
// a load whose DllMain waits included, and the run goes on.
TEST(FilterCheckHang, AHangNamesItsStepAndTheRunGoesOn)
{
    // A sound plug-in under a Japanese name, for the JUnit report.
    std::string folder = temp_path("ja");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string japanese = folder + "\\ぼかし.dll";
    ASSERT_TRUE(CopyFileA(plugin_path("nuvrin").c_str(), japanese.c_str(), FALSE));
    std::string junit = env("FILTER_CHECK_JUNIT");
    if (junit.empty()) junit = temp_path("hang.xml");
    // Long enough that a sound step of the sound plug-in is never cut off on
    // a machine busy with the rest of the suite.
    CheckRun run = run_filter_check({"--step-timeout", "6", "--cycles", "2", "--junit", junit,
                                     faulty_path("faulty_hang"), faulty_path("faulty_load_hang"),
                                     japanese});
    DeleteFileA(japanese.c_str());
    RemoveDirectoryA(folder.c_str());
    const Row& storm = run.rows["faulty_hang.dll"]["message storm"];
    EXPECT_EQ("FAIL", storm.verdict);
    EXPECT_EQ("hung: no answer within 6 s, message 0xab0 to 0xabf with a project, in "
              "on_window_message (message 0x0abd, wparam 0x0, lparam 0x0)", storm.detail);
    EXPECT_EQ("pass", run.rows["faulty_hang.dll"]["host faults"].verdict)
        << run.rows["faulty_hang.dll"]["host faults"].detail;
    const std::string load = "hung: no answer within 6 s, loading the DLL, in DllMain (LoadLibrary)";
    EXPECT_EQ(load, run.rows["faulty_load_hang.dll"]["export"].detail);
    EXPECT_EQ("pass", run.rows["faulty_load_hang.dll"]["size and imports"].verdict);
    for (int k = 0; k < check_count(); ++k) {
        std::string check = checks()[k].name;
        if (check == "export" || check == "size and imports") continue;
        EXPECT_EQ("skipped: " + load, run.rows["faulty_load_hang.dll"][check].detail) << check;
    }
    EXPECT_EQ(0u, run.closing[u8"ぼかし.dll"].rfind("passed: ", 0)) << run.output;
    EXPECT_EQ(1u, run.exit_code);
    std::string xml;
    ASSERT_TRUE(read_file(junit, xml));
    EXPECT_TRUE(is_utf8(xml));
    EXPECT_NE(std::string::npos, xml.find(u8"<testsuite name=\"ぼかし.dll\" tests=\"")) << xml;
}

// --timeout is the time of all a plug-in's checks together: the checks
// still running when it is up are cut short, named with their step, and the
// others' tables come out meanwhile.
TEST(FilterCheckHang, TheTimeoutIsPerPlugInAndHoldsBackNoOther)
{
    CheckRun run = run_filter_check({"--timeout", "10", "--cycles", "2",
                                     faulty_path("faulty_hang"), plugin_path("nuvrin")});
    const Row& storm = run.rows["faulty_hang.dll"]["message storm"];
    EXPECT_EQ("FAIL", storm.verdict);
    EXPECT_EQ("hung: not done when the plug-in's time (--timeout 10 s, all its checks together) "
              "ran out, message 0xab0 to 0xabf with a project, in on_window_message (message "
              "0x0abd, wparam 0x0, lparam 0x0)", storm.detail);
    EXPECT_EQ(0u, run.closing["nuvrin.dll"].rfind("passed: ", 0)) << run.output;
    EXPECT_LT(run.output.find("nuvrin.dll"), run.output.find("faulty_hang.dll")) << run.output;
    EXPECT_EQ(1u, run.exit_code);
}

// The smallest 64-bit DLL: headers and one section holding a return.
std::string pe32_plus_dll()
{
    std::string file(0x400, '\0');
    IMAGE_DOS_HEADER* dos = (IMAGE_DOS_HEADER*)&file[0];
    dos->e_magic = IMAGE_DOS_SIGNATURE;
    dos->e_lfanew = 0x40;
    IMAGE_NT_HEADERS64* nt = (IMAGE_NT_HEADERS64*)&file[0x40];
    nt->Signature = IMAGE_NT_SIGNATURE;
    nt->FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
    nt->FileHeader.NumberOfSections = 1;
    nt->FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER64);
    nt->FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_DLL |
                                     IMAGE_FILE_LARGE_ADDRESS_AWARE;
    IMAGE_OPTIONAL_HEADER64& o = nt->OptionalHeader;
    o.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    o.ImageBase = 0x180000000ull;
    o.SectionAlignment = 0x1000;
    o.FileAlignment = 0x200;
    o.MajorSubsystemVersion = 6;
    o.SizeOfImage = 0x2000;
    o.SizeOfHeaders = 0x200;
    o.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    o.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    IMAGE_SECTION_HEADER* text = (IMAGE_SECTION_HEADER*)(nt + 1);
    memcpy(text->Name, ".text", 5);
    text->Misc.VirtualSize = 1;
    text->VirtualAddress = 0x1000;
    text->SizeOfRawData = 0x200;
    text->PointerToRawData = 0x200;
    text->Characteristics = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ;
    file[0x200] = (char)0xC3;
    return file;
}

// Where the first import entry of a 32-bit DLL's file names its DLL.
size_t first_import_name_offset(const std::string& file)
{
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)file.data();
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(file.data() + dos->e_lfanew);
    uint32_t rva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i)
        if (rva >= sections[i].VirtualAddress &&
            rva < sections[i].VirtualAddress + sections[i].SizeOfRawData)
            return sections[i].PointerToRawData + (rva - sections[i].VirtualAddress) +
                   offsetof(IMAGE_IMPORT_DESCRIPTOR, Name);
    return 0;
}

// A file the host cannot load fails the one check whose business it is, with
// why, and the checks that need the library skip with the same reason.
TEST(FilterCheckFiles, AFileTheHostCannotLoadFailsOneCheckWithTheReason)
{
    std::string sound;
    ASSERT_TRUE(read_file(plugin_path("nuvrin"), sound));
    std::string bad_import = sound;
    size_t name = first_import_name_offset(bad_import);
    ASSERT_NE(0u, name);
    const uint32_t outside = 0x7FFFFF00;
    memcpy(&bad_import[name], &outside, 4);
    const struct { const char* file; std::string bytes; const char* check; const char* says; } files[] = {
        {"fc_64bit.dll", pe32_plus_dll(), "export",
         "a 64-bit DLL: the host loads 32-bit plug-ins only"},
        {"fc_truncated.dll", sound.substr(0, sound.size() / 2), "size and imports",
         "a damaged PE file: truncated: section \""},
        {"fc_bad_import.dll", bad_import, "size and imports",
         "a damaged PE file: import 0 names its DLL at RVA 0x7fffff00, outside the file"},
        {"fc_text.dll", "not a program\r\n", "size and imports",
         "not a PE file: no MZ header in its 15 bytes"},
    };
    // Under their own names, in a folder of this run's.
    std::string folder = temp_path("files");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<std::string> args = {"--cycles", "2"};
    std::vector<std::unique_ptr<ScopedTempFile>> written;
    for (const auto& f : files) {
        args.push_back(folder + "\\" + f.file);
        written.emplace_back(new ScopedTempFile(args.back(), f.bytes));
        ASSERT_TRUE(written.back()->written()) << args.back();
    }
    CheckRun run = run_filter_check(args);
    written.clear();
    RemoveDirectoryA(folder.c_str());
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const Row& target = run.rows[f.file][f.check];
        EXPECT_EQ("FAIL", target.verdict) << target.detail;
        EXPECT_EQ(0u, target.detail.find(f.says)) << target.detail;
        for (int k = 0; k < check_count(); ++k) {
            const Row& r = run.rows[f.file][checks()[k].name];
            if (checks()[k].name == std::string(f.check)) continue;
            EXPECT_EQ("n/a", r.verdict) << checks()[k].name << ": " << r.detail;
            EXPECT_EQ("skipped: " + target.detail, r.detail) << checks()[k].name;
        }
    }
    EXPECT_EQ(1u, run.exit_code);
}

TEST(FilterCheckUsage, NothingToCheckIsAUsageErrorWithTheReason)
{
    std::string empty = temp_path("empty");
    CreateDirectoryA(empty.c_str(), nullptr);
    const struct { std::vector<std::string> args; std::string says; } cases[] = {
        {{}, "usage: filter-check"},
        {{"no-such-plugin.dll"}, "filter-check: no such file: no-such-plugin.dll"},
        {{empty}, "filter-check: no DLLs in the folder " + empty},
        {{"--frobnicate", plugin_path("nuvrin")}, "filter-check: unknown option --frobnicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        CheckRun run = run_filter_check(c.args);
        EXPECT_EQ(2u, run.exit_code);
        EXPECT_NE(std::string::npos, run.output.find(c.says)) << run.output;
    }
    RemoveDirectoryA(empty.c_str());
}

// The guides for authors, in the archive beside filter-check.exe, tell every
// check by the name the table shows.
TEST(FilterCheckGuide, BothGuidesDescribeEveryCheck)
{
    std::string docs = env("FILTER_CHECK_DOCS");
    if (docs.empty()) GTEST_SKIP() << "FILTER_CHECK_DOCS names no folder";
    for (const char* guide : {"filter-check.md", "filter-check-ja.md"}) {
        std::string text;
        ASSERT_TRUE(read_file(docs + "\\" + guide, text)) << guide;
        for (int k = 0; k < check_count(); ++k)
            EXPECT_NE(std::string::npos, text.find(std::string("- **") + checks()[k].name + "**"))
                << checks()[k].name << " in " << guide;
    }
}

}  // namespace
