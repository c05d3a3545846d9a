/*
 * Plays the part of a filter host so that plug-in DLLs can be loaded and driven from tests. A
 * plug-in is loaded, given copies of its default values, a settings window and a table of service
 * functions, then started, sent messages and unloaded. Control runs both ways: window messages and
 * callbacks go into the plug-in through the fault guard, and the plug-in calls back through the
 * svc_ functions, which log themselves before they touch the project. Both sides share the one
 * Host object, which holds the project, the log, the violations and the switches that make
 * services fail. Tests set up a project with new_project, and unload_plugin must come last for a
 * plug-in because it frees the Plugin record.
 */
#include "testhost.h"

#include "fault_guard.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace testhost {

namespace {

// Created by the first call of host(); the rest of the code goes through that function, so nothing
// depends on when this pointer is set.
Host* the_host = nullptr;

const char MAIN_CLASS[] = "TestHostMain";
const char SETTINGS_CLASS[] = "TestHostSettings";

// Layout sizes in pixels. build_settings_window adds them up for both the window height and the
// control positions, so a changed row height moves both together.
const int SLIDER_ROW_HEIGHT = 24;
const int CHECKBOX_ROW_HEIGHT = 20;
const int SETTINGS_WIDTH = 320;
const int LABEL_WIDTH = 64;
const int VALUE_BOX_WIDTH = 40;

// Indexed by Service, so the order here must follow the order of that enum; a swapped pair would
// put the wrong name into violation texts.
const char* const SERVICE_NAMES[SVC_COUNT] = {
    "has_project",       "current_frame",      "frame_total",       "jump_to_frame",
    "set_frame_total",   "duplicate_frame",    "duplicate_picture", "read_frame_state",
    "write_frame_state", "redraw_filter_window", "read_source_info", "filter_enabled",
    "read_filtered_audio", "read_selection",   "write_selection",   "load_setting",
    "save_setting",      "read_host_info",     "filter_by_index",   "push_undo",
    "add_shortcut_command",
};

// Declared ahead because svc_redraw_filter_window calls it and stands before the window code.
void show_values(Plugin* p);

// --- Call log ---------------------------------------------------------------

bool inside(int frame) { return frame >= 0 && frame < (int)host().project.frames.size(); }

// Logs the call; the frame numbers it names must lie inside the project.
// Returns false when the service is switched to fail.
bool enter(Service service, std::initializer_list<int> args, std::initializer_list<int> frames = {})
{
    Host& h = host();
    LoggedCall call = {};
    call.service = service;
    int i = 0;
    // The log record holds three numbers; further arguments are dropped.
    for (int a : args)
        if (i < 3) call.args[i++] = a;
    // Taken before the service does its work, so the record shows the size of the project the
    // plug-in saw when it called.
    call.frames_at_call = (int)h.project.frames.size();
    // A bad frame number is only recorded here, one violation per number. The service still has to
    // refuse it with its own inside() test.
    for (int f : frames)
        if (!inside(f)) {
            call.frame_outside = true;
            log_violation(std::string(service_name(service)) + " named frame " +
                          std::to_string(f) + " of a project of " +
                          std::to_string(call.frames_at_call) + " frames");
        }
    if (call.frame_outside) ++h.outside_frame_calls;
    // Beyond LOG_LIMIT the details are lost, but h.calls below still counts the call, so totals
    // stay right in a long run.
    if (h.log.size() < LOG_LIMIT) h.log.push_back(call);
    else ++h.unlogged_calls;
    ++h.calls[service];
    // The watch runs before the failure switches are read, so a watch that calls set_failing
    // decides the outcome of this very call.
    if (h.call_watch) h.call_watch(call);
    // The call just pushed has index size - 1, so a fail_call_index of 2 refuses the third call
    // since the log was cleared. The value -1 matches nothing, because the log holds at least one
    // entry by now.
    if ((int)h.log.size() - 1 == h.fail_call_index) return false;
    return !h.failing[service];
}

// A service that takes the edit handle: only the one the host lent is valid.
bool enter_edit(Service service, EditHandle edit, std::initializer_list<int> args,
                std::initializer_list<int> frames = {})
{
    // A wrong handle is reported and the call is logged all the same; the refusal comes from
    // project_ready, which the services test next to this function.
    if (edit != edit_handle()) {
        char buf[96];
        snprintf(buf, sizeof buf, "%s got %s edit handle %p", service_name(service),
                 edit ? "a foreign" : "a null", edit);
        log_violation(buf);
    }
    return enter(service, args, frames);
}

// Compares silently; enter_edit has already written the violation.
bool is_edit(EditHandle edit) { return edit == edit_handle(); }
// Both conditions matter: the handle stays the same address while no project is open, so a valid
// handle alone does not mean there are frames.
bool project_ready(EditHandle edit) { return is_edit(edit) && host().project.open; }
// Gives -1 for a project without frames; callers clamp it before they use it as an index.
int last_frame() { return (int)host().project.frames.size() - 1; }

// Finds the record whose table pointer is identical. Null means the table belongs to no plug-in in
// the host's list, for example after unload_plugin has taken it out.
Plugin* plugin_of(const FilterTable* table)
{
    for (Plugin* p : host().plugins)
        if (p->table == table) return p;
    return nullptr;
}

// Builds "title/key", so a filter titled "Blur" saving "size" uses "Blur/size". Two filters with
// the same title share their settings, and a null title or key counts as empty text.
std::string setting_key(const FilterTable* table, const char* key)
{
    std::string k = (table && table->title) ? table->title : "";
    k += '/';
    k += key ? key : "";
    return k;
}

// --- Host services ------------------------------------------------------------
// A careless host leaves plausible values in the caller's record when it
// refuses (a mark, a selection, real paths), so a plug-in that ignores the
// result acts on them and shows it.

int svc_has_project(EditHandle edit)
{
    if (!enter_edit(SVC_HAS_PROJECT, edit, {})) return 0;
    // A closed project is an ordinary answer here, not a violation.
    return project_ready(edit) ? 1 : 0;
}

// Returns 0 on refusal, which is also the number of the first frame, so the result alone does not
// tell the two apart.
int svc_current_frame(EditHandle edit)
{
    if (!enter_edit(SVC_CURRENT_FRAME, edit, {}) || !project_ready(edit)) return 0;
    return host().project.current;
}

int svc_frame_total(EditHandle edit)
{
    if (!enter_edit(SVC_FRAME_TOTAL, edit, {}) || !project_ready(edit)) return 0;
    return (int)host().project.frames.size();
}

// The frame number goes to enter_edit twice: once as an argument for the log and once as a frame
// to check against the project.
int svc_jump_to_frame(EditHandle edit, int frame)
{
    if (!enter_edit(SVC_JUMP_TO_FRAME, edit, {frame}, {frame}) || !project_ready(edit) ||
        !inside(frame))
        return 0;
    host().project.current = frame;
    return 1;
}

// Shrinks from the end or appends new frames, and returns the count actually reached, which can be
// lower than the one asked for. A count below 1 is refused with 0 and changes nothing.
int svc_set_frame_total(EditHandle edit, int count)
{
    if (!enter_edit(SVC_SET_FRAME_TOTAL, edit, {count}) || !project_ready(edit)) return 0;
    Project& p = host().project;
    if (count < 1) return 0;
    if (count > p.frame_limit) count = p.frame_limit;
    // A non-negative frames_granted limits growth per call. With 10 frames, a grant of 2 and a
    // request for 15, count becomes 12. Shrinking is unaffected, since the request is then already
    // below the current size.
    if (host().frames_granted >= 0 && count > (int)p.frames.size() + host().frames_granted)
        count = (int)p.frames.size() + host().frames_granted;
    while ((int)p.frames.size() > count) p.frames.pop_back();
    while ((int)p.frames.size() < count) {
        Frame f = {};
        // Identities come from a running counter and are not reused after frames are dropped, so a
        // test can tell an appended frame from one that stood at the same position before.
        f.identity = p.next_identity++;
        f.picture = f.identity;
        f.state = initial_frame_state(f.identity);
        p.frames.push_back(f);
    }
    int last = count - 1;
    // The current frame and both ends of the selection may lie in the part just cut off; they are
    // pulled back to the last remaining frame.
    p.current = std::min(p.current, last);
    p.selection_start = std::min(p.selection_start, last);
    p.selection_end = std::min(p.selection_end, last);
    return count;
}

// Copies the whole Frame, identity and state included, so identities() afterwards shows the
// source's identity at both positions.
int svc_duplicate_frame(EditHandle edit, int to, int from)
{
    if (!enter_edit(SVC_DUPLICATE_FRAME, edit, {to, from}, {to, from}) || !project_ready(edit) ||
        !inside(to) || !inside(from))
        return 0;
    Project& p = host().project;
    p.frames[to] = p.frames[from];
    return 1;
}

// Copies the picture alone. The target keeps its identity and its state, and with that its mark
// and its sound.
int svc_duplicate_picture(EditHandle edit, int to, int from)
{
    if (!enter_edit(SVC_DUPLICATE_PICTURE, edit, {to, from}, {to, from}) ||
        !project_ready(edit) || !inside(to) || !inside(from))
        return 0;
    Project& p = host().project;
    p.frames[to].picture = p.frames[from].picture;
    return 1;
}

int svc_read_frame_state(EditHandle edit, int frame, FrameState* status)
{
    // The call is logged before the null test, so a call with a null status still appears in the
    // log.
    bool ok = enter_edit(SVC_READ_FRAME_STATE, edit, {frame}, {frame}) && project_ready(edit) &&
              inside(frame);
    if (!status) return 0;
    if (!ok) {
        *status = initial_frame_state(inside(frame) ? host().project.frames[frame].identity : 0);
        // The refused answer carries a mark that the real frame may not have; a plug-in that skips
        // the result check then treats the frame as marked.
        status->frame_flags |= FRAME_FLAG_MARK;
        return 0;
    }
    *status = host().project.frames[frame].state;
    return 1;
}

int svc_write_frame_state(EditHandle edit, int frame, FrameState* status)
{
    if (!enter_edit(SVC_WRITE_FRAME_STATE, edit, {frame}, {frame}) || !project_ready(edit) ||
        !inside(frame) || !status)
        return 0;
    // Only the mark is the plug-ins'; everything else comes back as read.
    FrameState& stored = host().project.frames[frame].state;
    // The state is compared as sixteen 32-bit words, so FrameState must stay at least 64 bytes
    // long; initial_frame_state fills it in the same way.
    const uint32_t* was = (const uint32_t*)&stored;
    const uint32_t* now = (const uint32_t*)status;
    for (int w = 0; w < 16; ++w) {
        uint32_t changed = was[w] ^ now[w];
        // Word 6 is the one place where a change is allowed, and only in the mark bit; a change to
        // its other bits is still reported.
        if (w == 6) changed &= ~FRAME_FLAG_MARK;
        if (changed) {
            char buf[128];
            snprintf(buf, sizeof buf,
                     "write_frame_state of frame %d changed word 0x%02x from 0x%08x to 0x%08x",
                     frame, w * 4, (unsigned)was[w], (unsigned)now[w]);
            log_violation(buf);
        }
    }
    // The record is stored even when violations were found, so the damage also shows in later
    // reads of the frame.
    stored = *status;
    return 1;
}

// Refreshes the controls from the host's value arrays. This is how a plug-in that wrote into
// slider_values or checkbox_values gets its window to show the new numbers.
int svc_redraw_filter_window(FilterTable* table)
{
    if (!enter(SVC_REDRAW_FILTER_WINDOW, {})) return 0;
    Plugin* p = plugin_of(table);
    if (!p) return 0;
    ++p->redraw_calls;
    show_values(p);
    return 1;
}

int svc_read_source_info(EditHandle edit, SourceInfo* info)
{
    bool ok = enter_edit(SVC_READ_SOURCE_INFO, edit, {}) && project_ready(edit);
    if (!info) return 0;
    // Cleared first, so the fields not set below read as zero instead of keeping what the caller
    // had there.
    memset(info, 0, sizeof *info);
    // On refusal the record still describes ordinary stereo sound; only the return value tells the
    // plug-in not to use it.
    info->sample_rate = ok ? host().project.sample_rate : 44100;
    info->channel_count = ok ? host().project.channel_count : 2;
    return ok ? 1 : 0;
}

int svc_filter_enabled(FilterTable* table)
{
    if (!enter(SVC_FILTER_ENABLED, {})) return 0;
    auto it = host().disabled.find(table);
    // A filter without an entry in the map counts as enabled, so a test lists only the ones it
    // wants off.
    return (it != host().disabled.end() && it->second) ? 0 : 1;
}

// The buffer must have room for samples_per_frame() times the channel count in 16-bit values. With
// 1600 samples in stereo that is 3200 values or 6400 bytes. The returned count is per channel.
int svc_read_filtered_audio(EditHandle edit, int frame, void* buffer)
{
    if (!enter_edit(SVC_READ_FILTERED_AUDIO, edit, {frame}, {frame}) || !project_ready(edit) ||
        !inside(frame) || !buffer)
        return 0;
    std::vector<int16_t> sound = frame_audio(frame);
    memcpy(buffer, sound.data(), sound.size() * sizeof(int16_t));
    // Changes only the number reported, not the amount copied, so a test can make the host claim
    // fewer or more samples than the buffer received.
    int reported = host().audio_samples_reported;
    return reported >= 0 ? reported : samples_per_frame();
}

int svc_read_selection(EditHandle edit, int* start, int* end)
{
    bool ok = enter_edit(SVC_READ_SELECTION, edit, {}) && project_ready(edit);
    if (!start || !end) return 0;
    const Project& p = host().project;
    if (!ok) {
        // Another selection inside the project than the real one.
        int last = std::max(0, last_frame());
        *start = p.selection_start == 1 ? 0 : std::min(1, last);
        *end = std::max(*start, p.selection_end == last ? last - 1 : last);
        return 0;
    }
    *start = p.selection_start;
    *end = p.selection_end;
    return 1;
}

int svc_write_selection(EditHandle edit, int start, int end)
{
    if (!enter_edit(SVC_WRITE_SELECTION, edit, {start, end}, {start, end}) ||
        !project_ready(edit) || !inside(start) || !inside(end))
        return 0;
    // By default a reversed pair is stored as given; delete_selection puts the ends in order
    // itself. The switch plays a host that rejects such a pair.
    if (start > end && host().refuse_reversed_selection) return 0;
    host().project.selection_start = start;
    host().project.selection_end = end;
    return 1;
}

// Returns the caller's default for a refused call, a null table or key, and a value that was never
// saved, so these cases look alike to the plug-in.
int svc_load_setting(FilterTable* table, const char* key, int default_value)
{
    if (!enter(SVC_LOAD_SETTING, {default_value}) || !table || !key) return default_value;
    auto it = host().settings.find(setting_key(table, key));
    return it == host().settings.end() ? default_value : it->second;
}

int svc_save_setting(FilterTable* table, const char* key, int value)
{
    if (!enter(SVC_SAVE_SETTING, {value}) || !table || !key) return 0;
    // Overwrites an earlier value under the same key.
    host().settings[setting_key(table, key)] = value;
    return 1;
}

void fill_host_info(HostInfo* info)
{
    const Project& p = host().project;
    memset(info, 0, sizeof *info);
    info->filter_count = (int)host().filters.size();
    info->frame_limit = p.frame_limit;
    // The paths point into the project's own strings. They stop being valid when those strings
    // change or reset_host replaces the project, so they must not be kept.
    info->source_path = p.null_paths ? nullptr : p.source_path.c_str();
    info->output_path = p.null_paths ? nullptr : p.output_path.c_str();
}

int svc_read_host_info(EditHandle edit, HostInfo* info)
{
    // A null edit is a permitted way to call this service, so it takes the path without the handle
    // check and causes no violation. A foreign handle is still reported.
    bool ok = edit ? enter_edit(SVC_READ_HOST_INFO, edit, {}) : enter(SVC_READ_HOST_INFO, {});
    if (!info) return 0;
    // Filled before the refusal below, so the refused caller finds real paths in its record.
    fill_host_info(info);
    if (!ok) return 0;
    if (!edit) {
        // The filter count is valid without an edit; the rest is not.
        int count = info->filter_count;
        memset(info, 0, sizeof *info);
        info->filter_count = count;
        return host().host_info_without_edit;
    }
    // With a valid handle but no open project the test chooses the result through
    // host_info_without_project. A foreign handle gets 0 whatever that setting is.
    if (!project_ready(edit)) return is_edit(edit) ? host().host_info_without_project : 0;
    return 1;
}

// Indexes follow the order in which filters were added and shift down when an earlier one is
// removed. An index outside the list gives null without a violation, so a plug-in may search until
// null.
FilterTable* svc_filter_by_index(int index)
{
    if (!enter(SVC_FILTER_BY_INDEX, {index})) return nullptr;
    if (index < 0 || index >= (int)host().filters.size()) return nullptr;
    return host().filters[index];
}

int svc_push_undo(EditHandle edit)
{
    if (!enter_edit(SVC_PUSH_UNDO, edit, {}) || !project_ready(edit)) return 0;
    Project& p = host().project;
    ++p.undo_points;
    // What an undo would bring back: the pictures as they stand now.
    p.undo_pictures.clear();
    for (const Frame& f : p.frames) p.undo_pictures.push_back(f.picture);
    return 1;
}

int svc_add_shortcut_command(FilterTable* table, const char* name, HWND window, int id, int key,
                             int modifiers)
{
    if (!enter(SVC_ADD_SHORTCUT_COMMAND, {id, key, modifiers}) || !table) return 0;
    // The name is copied into the record, with null stored as empty text. Repeated registrations
    // are all kept, and find_shortcut returns the first.
    Shortcut s = {table, name ? name : "", window, id, key, modifiers};
    host().shortcuts.push_back(s);
    return 1;
}

// --- Windows ------------------------------------------------------------------

void delete_selection()
{
    Project& p = host().project;
    if (!p.open || p.frames.empty()) return;
    // The ends may be reversed or out of range. In a project of 5 frames, a selection of 3 to 1
    // becomes 1 to 3, and frames 1, 2 and 3 are erased.
    int start = std::max(0, std::min(p.selection_start, p.selection_end));
    int end = std::min((int)p.frames.size() - 1, std::max(p.selection_start, p.selection_end));
    if (start > end) return;
    p.frames.erase(p.frames.begin() + start, p.frames.begin() + end + 1);
    if (p.frames.empty()) {  // the host keeps at least one frame
        Frame f = {};
        f.identity = p.next_identity++;
        f.picture = f.identity;
        f.state = initial_frame_state(f.identity);
        p.frames.push_back(f);
    }
    int last = (int)p.frames.size() - 1;
    // The selection collapses to the frame that moved into the gap, or to the last frame if the
    // end was deleted. In the case of 5 frames above, 2 remain and both ends become 1.
    p.selection_start = p.selection_end = std::min(start, last);
    p.current = std::min(p.current, last);
}

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
        MSG m = {};
        m.hwnd = window;
        m.message = message;
        m.wParam = wparam;
        m.lParam = lparam;
        // Keys that reach the main window are kept as whole messages, so a test can check which
        // ones a plug-in passed on, with their parameters.
        host().forwarded_keys.push_back(m);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == DELETE_SELECTION_COMMAND) {
            ++host().delete_commands;
            delete_selection();
            return 0;
        }
        break;
    case WM_CLOSE:
        return 0;  // the test decides when the host ends
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Hands one message to the plug-in, inside the fault guard.
LRESULT deliver(Plugin* p, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Recorded even when the plug-in has no handler, so the list shows what its window received
    // rather than what it handled.
    p->messages.push_back(message);
    if (!p->table->on_window_message) return 0;
    LRESULT r = 0;
    PluginCall call = {"on_window_message", p->table->title, true, message, wparam, lparam};
    guarded(call, [&] {
        r = p->table->on_window_message(window, message, wparam, lparam, edit_handle(), p->table);
    });
    // Overwritten by each delivery. A message sent from inside the handler finishes first, so the
    // outer one has the last word. send_message, press and invoke_shortcut read their result from
    // here.
    p->last_result = r;
    // A non-zero result counts as a request to redraw.
    if (r) ++p->redraw_requests;
    return r;
}

void show_value(Plugin* p, size_t n)
{
    char text[16];
    snprintf(text, sizeof text, "%d", (int)p->slider_values[n]);
    SetWindowTextA(p->slider_value_boxes[n], text);
}

void show_values(Plugin* p)
{
    // Loops over the controls, not the values: the value arrays are longer by the guard words,
    // which have no control.
    for (size_t n = 0; n < p->slider_controls.size(); ++n) {
        // TBM_SETPOS does not send WM_HSCROLL, so this refresh raises no change message to the
        // plug-in.
        SendMessageA(p->slider_controls[n], TBM_SETPOS, TRUE, p->slider_values[n]);
        show_value(p, n);
    }
    // Push buttons, marked by a default of -1, share the array with the checkboxes and have no
    // tick to set.
    for (size_t n = 0; n < p->checkbox_controls.size(); ++n)
        if (p->table->checkbox_defaults[n] != -1)
            SendMessageA(p->checkbox_controls[n], BM_SETCHECK,
                         p->checkbox_values[n] ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Which real checkbox (not a push button) a control id belongs to, or -1.
int real_checkbox(Plugin* p, int id)
{
    // The ids were given out as CHECKBOX_ID_BASE + n, so the subtraction yields the index
    // directly; ids of other controls fall out of range.
    int n = id - CHECKBOX_ID_BASE;
    if (n < 0 || n >= (int)p->checkbox_controls.size()) return -1;
    return p->table->checkbox_defaults[n] == -1 ? -1 : n;
}

LRESULT CALLBACK settings_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        // From here on the plug-in gets its window's messages, creation included.
        Plugin* made = (Plugin*)((CREATESTRUCTA*)lparam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)made);
        // Set here because messages reach the plug-in before CreateWindowExA returns, and both the
        // host and the plug-in need the handle by then.
        made->window = window;
        made->table->window = window;
    }
    Plugin* p = (Plugin*)GetWindowLongPtrA(window, GWLP_USERDATA);
    // Handled before the test of p, as Windows can send this message ahead of WM_NCCREATE. It is
    // not passed on to the plug-in.
    if (message == WM_GETMINMAXINFO) {
        // Let a plug-in make its window as small as it likes.
        MINMAXINFO* info = (MINMAXINFO*)lparam;
        info->ptMinTrackSize.x = 1;
        info->ptMinTrackSize.y = 1;
        info->ptMaxTrackSize.x = 4096;
        info->ptMaxTrackSize.y = 4096;
        return 0;
    }
    if (!p || !p->module) return DefWindowProcA(window, message, wparam, lparam);
    // A ticked or cleared checkbox: its state is in checkbox_values before
    // (or, the other answer, after) the plug-in hears of the click.
    int box = message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED ? real_checkbox(p, LOWORD(wparam)) : -1;
    bool update_first = host().checkbox_values_before_command;
    // An automatic checkbox has already flipped when it reports BN_CLICKED, so BM_GETCHECK returns
    // the new state.
    if (box >= 0 && update_first)
        p->checkbox_values[box] = SendMessageA(p->checkbox_controls[box], BM_GETCHECK, 0, 0) == BST_CHECKED;
    LRESULT r = deliver(p, window, message, wparam, lparam);
    if (box >= 0) {
        if (!update_first)
            p->checkbox_values[box] = SendMessageA(p->checkbox_controls[box], BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Sent after the value is stored in either order, so the plug-in can rely on
        // checkbox_values here even when WM_COMMAND came with the old value.
        SendMessageA(window, MSG_SETTING_CHANGED, CHECKBOX_CHANGED_BASE + box, 0);
    }
    // The plug-in gets WM_HSCROLL while slider_values still holds the old number; the update and
    // the change message follow. An lparam of zero means the window's own scroll bar, not a
    // slider.
    if (message == WM_HSCROLL && lparam) {
        for (size_t n = 0; n < p->slider_controls.size(); ++n)
            if ((HWND)lparam == p->slider_controls[n]) {
                int v = (int)SendMessageA(p->slider_controls[n], TBM_GETPOS, 0, 0);
                // A trackbar may notify several times for one position, for example when a drag
                // ends; only a real change is announced.
                if (v != p->slider_values[n]) {
                    p->slider_values[n] = v;
                    show_value(p, n);
                    SendMessageA(window, MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE + n, 0);
                }
            }
        return 0;
    }
    (void)r;
    // Swallowed after delivery: the default handling would destroy the window while the Plugin
    // record still points to it.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

bool register_classes()
{
    // A class can be registered once per process, so later calls must skip the work. The flag is
    // set only when both classes are in place.
    static bool done = false;
    if (done) return true;
    // The trackbar class must exist before build_settings_window creates a slider.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = MAIN_CLASS;
    if (!RegisterClassA(&wc)) return false;
    wc.lpfnWndProc = settings_window_proc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = SETTINGS_CLASS;
    if (!RegisterClassA(&wc)) return false;
    done = true;
    return true;
}

// Creates the window on first use and returns the same one afterwards. It owns the settings
// windows. Null means that registration or creation failed, and a later call tries again.
HWND ensure_main_window()
{
    Host& h = host();
    if (h.main_window) return h.main_window;
    if (!register_classes()) return nullptr;
    h.main_window = CreateWindowExA(0, MAIN_CLASS, "test host", WS_POPUP | WS_BORDER | WS_VISIBLE,
                                    0, 0, 200, 60, nullptr, nullptr, GetModuleHandleA(nullptr),
                                    nullptr);
    return h.main_window;
}

HWND create_child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y,
                  int w, int h, int id)
{
    // For a child window the menu parameter carries the control id, hence the cast.
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
}

// The host's layout: a row per slider (name label, the slider, its value
// box), a row per checkbox or push button, and the host's own control 12000
// at the bottom.
bool build_settings_window(Plugin* p, const LoadOptions& options)
{
    FilterTable* t = p->table;
    HWND owner = ensure_main_window();
    if (!owner) return false;
    int sliders = std::max(0, t->slider_count);
    int checkboxes = std::max(0, t->checkbox_count);
    // Padding of 8, the rows, and 28 for the extra button. Two sliders and three checkboxes give 8
    // + 48 + 60 + 28 = 144.
    int client_h = 8 + sliders * SLIDER_ROW_HEIGHT + checkboxes * CHECKBOX_ROW_HEIGHT + 28;
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | (options.caption ? (WS_CAPTION | WS_SYSMENU) : WS_BORDER);
    if ((t->flags & FILTER_FLAG_RESIZABLE) && options.sizing_frame) style |= WS_THICKFRAME;
    RECT r = {0, 0, SETTINGS_WIDTH, client_h};
    // Turns the client size into an outer size for the chosen frame. A size from the plug-in's
    // table is used as the outer size without this step.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    int w = t->window_width > 0 ? t->window_width : r.right - r.left;
    int h = t->window_height > 0 ? t->window_height : r.bottom - r.top;
    static int cascade = 0;
    // Windows step 40 right and 20 down and start over after eight, so the ninth stands at (220,
    // 0) again.
    int x = 220 + (cascade % 8) * 40, y = (cascade % 8) * 20;
    ++cascade;
    // Keeps the position asked for, so it can be compared with where the window is later.
    p->placed = POINT{x, y};
    // The returned handle is only tested, since settings_window_proc has stored it in p->window.
    // The last parameter is what hands p to that procedure.
    if (!CreateWindowExA(WS_EX_NOACTIVATE, SETTINGS_CLASS, t->title ? t->title : "", style, x, y,
                         w, h, owner, nullptr, GetModuleHandleA(nullptr), p))
        return false;
    int row = 4;
    // Comes to 320 - 64 - 40 - 20 = 196, which puts the value box at 272 to 312 and leaves 8
    // pixels of the nominal width.
    const int slider_w = SETTINGS_WIDTH - LABEL_WIDTH - VALUE_BOX_WIDTH - 20;
    for (int n = 0; n < sliders; ++n, row += SLIDER_ROW_HEIGHT) {
        const char* name = t->slider_names ? t->slider_names[n] : "";
        p->slider_labels.push_back(create_child(p->window, "Static", name, 0, 4, row + 2,
                                                LABEL_WIDTH, 18, -1));
        HWND s = create_child(p->window, TRACKBAR_CLASSA, "", TBS_HORZ | TBS_NOTICKS,
                              LABEL_WIDTH + 8, row, slider_w, 22, -1);
        // The range must be set before the position, because a trackbar limits the position to its
        // current range.
        SendMessageA(s, TBM_SETRANGEMIN, FALSE, t->slider_minimums[n]);
        SendMessageA(s, TBM_SETRANGEMAX, FALSE, t->slider_maximums[n]);
        SendMessageA(s, TBM_SETPOS, TRUE, p->slider_values[n]);
        p->slider_controls.push_back(s);
        p->slider_value_boxes.push_back(create_child(p->window, "Edit", "", WS_BORDER | ES_NUMBER,
                                                     LABEL_WIDTH + 12 + slider_w, row + 1,
                                                     VALUE_BOX_WIDTH, 20, -1));
        // Needs the value box already in the list, as show_value looks it up by index.
        show_value(p, n);
    }
    for (int n = 0; n < checkboxes; ++n, row += CHECKBOX_ROW_HEIGHT) {
        const char* name = t->checkbox_names ? t->checkbox_names[n] : "";
        bool button = t->checkbox_defaults[n] == -1;
        HWND c = create_child(p->window, "Button", name, button ? BS_PUSHBUTTON : BS_AUTOCHECKBOX,
                              4, row + 1, SETTINGS_WIDTH - 26, 18, CHECKBOX_ID_BASE + n);
        if (!button) SendMessageA(c, BM_SETCHECK, p->checkbox_values[n] ? BST_CHECKED : 0, 0);
        // Push buttons go into the same list as checkboxes, so an index here equals the index in
        // the plug-in's table.
        p->checkbox_controls.push_back(c);
    }
    p->extra_control = create_child(p->window, "Button", "初期値", BS_PUSHBUTTON, 4, row + 4, 80,
                                    20, SETTINGS_EXTRA_CONTROL_ID);
    if (options.show) ShowWindow(p->window, SW_SHOWNOACTIVATE);
    return true;
}

}  // namespace

// --- Host state -------------------------------------------------------------------

const char* service_name(Service service)
{
    // An out-of-range number gives "?", so a message can be built from an unchecked value.
    return service >= 0 && service < SVC_COUNT ? SERVICE_NAMES[service] : "?";
}

// Creates the host and fills its service table on first use. The object stays at one address, so
// the pointers from edit_handle and host_functions remain good across reset_host.
Host& host()
{
    if (!the_host) {
        the_host = new Host();
        HostFunctions& f = the_host->functions;
        f.has_project = svc_has_project;
        f.current_frame = svc_current_frame;
        f.frame_total = svc_frame_total;
        f.jump_to_frame = svc_jump_to_frame;
        f.set_frame_total = svc_set_frame_total;
        f.duplicate_frame = svc_duplicate_frame;
        f.duplicate_picture = svc_duplicate_picture;
        f.read_frame_state = svc_read_frame_state;
        f.write_frame_state = svc_write_frame_state;
        f.redraw_filter_window = svc_redraw_filter_window;
        f.read_source_info = svc_read_source_info;
        f.filter_enabled = svc_filter_enabled;
        f.read_filtered_audio = svc_read_filtered_audio;
        f.read_selection = svc_read_selection;
        f.write_selection = svc_write_selection;
        f.load_setting = svc_load_setting;
        f.save_setting = svc_save_setting;
        f.read_host_info = svc_read_host_info;
        f.filter_by_index = svc_filter_by_index;
        f.push_undo = svc_push_undo;
        f.add_shortcut_command = svc_add_shortcut_command;
    }
    return *the_host;
}

// The handle is the address of the project member. It is meant for comparison; replacing the
// project's contents does not change it.
EditHandle edit_handle() { return (EditHandle)&host().project; }
HostFunctions* host_functions() { return &host().functions; }

// Restores a plain project and the default behaviour of the services between tests. Loaded
// plug-ins, the filter list, shortcuts, violations, call_watch and before_unload are left as they
// are, so a test that set them must clear them itself.
void reset_host()
{
    Host& h = host();
    h.project = Project();
    h.settings.clear();
    h.disabled.clear();
    std::fill(h.failing, h.failing + SVC_COUNT, false);
    h.forwarded_keys.clear();
    h.delete_commands = 0;
    // In the next three settings -1 switches the special behaviour off, while 0 is a real value:
    // no samples reported, no frames granted, the first call refused.
    h.audio_samples_reported = -1;
    h.frames_granted = -1;
    h.fail_call_index = -1;
    h.refuse_reversed_selection = false;
    h.host_info_without_edit = 1;
    h.host_info_without_project = 0;
    h.checkbox_values_before_command = true;
    clear_log();
}

// Opens a project whose identities equal the positions, 0 to frames - 1, so any later move or
// deletion shows in identities(). Rates, paths and the frame limit keep their present values.
void new_project(int frames)
{
    Project& p = host().project;
    p.open = true;
    p.frames.clear();
    for (int i = 0; i < frames; ++i) {
        Frame f = {};
        f.identity = i;
        f.picture = i;
        f.state = initial_frame_state(i);
        p.frames.push_back(f);
    }
    // Frames appended later continue the numbering: after new_project(3) the next one has identity
    // 3.
    p.next_identity = frames;
    p.current = 0;
    p.selection_start = 0;
    p.selection_end = frames > 0 ? frames - 1 : 0;
    p.undo_points = 0;
    p.undo_pictures.clear();
}

void close_project()
{
    // The handle stays valid for comparison, but project_ready is false from here on and the
    // services refuse.
    host().project.open = false;
    host().project.frames.clear();
}

int frame_count() { return (int)host().project.frames.size(); }

void set_failing(Service service, bool fail) { host().failing[service] = fail; }

void log_violation(const std::string& what) { host().violations.push_back(what); }

// Reports writes just past the end of the value arrays handed to the plug-in. Only the guard words
// are watched, and a write of the guard's own value cannot be seen. Returns empty text if nothing
// was touched.
std::string value_overruns(Plugin* p)
{
    std::string out;
    // The vectors are held by reference so that the guard words can be repaired in place.
    const struct { const char* name; std::vector<int32_t>& values; int count; } arrays[] = {
        {"slider_values", p->slider_values, p->table->slider_count},
        {"checkbox_values", p->checkbox_values, p->table->checkbox_count},
    };
    for (const auto& a : arrays)
        for (int i = 0; i < VALUE_GUARD_WORDS && a.count + i < (int)a.values.size(); ++i) {
            int32_t& guard = a.values[a.count + i];
            if (guard == VALUE_GUARD) continue;
            char buf[160];
            snprintf(buf, sizeof buf, "%s%s[%d] (past its %d entries) was set to %d",
                     out.empty() ? "" : "; ", a.name, a.count + i, a.count, (int)guard);
            out += buf;
            // Restored after reporting, so the next check names only new overruns.
            guard = VALUE_GUARD;
        }
    return out;
}

// Hands over the list and leaves it empty, so each violation is reported to one caller.
std::vector<std::string> take_violations()
{
    std::vector<std::string> out;
    out.swap(host().violations);
    return out;
}

// Also restarts the numbering that fail_call_index refers to: index 0 is the next call after this.
// The index itself and the violations are kept.
void clear_log()
{
    Host& h = host();
    h.log.clear();
    h.unlogged_calls = 0;
    std::fill(h.calls, h.calls + SVC_COUNT, 0);
    h.outside_frame_calls = 0;
}

// Sees only calls with a log entry; the totals in h.calls include those beyond LOG_LIMIT.
std::vector<LoggedCall> calls_of(Service service)
{
    std::vector<LoggedCall> out;
    for (const LoggedCall& c : host().log)
        if (c.service == service) out.push_back(c);
    return out;
}

// A table already in the list is not added again, so filter_by_index never returns it at two
// positions through repeated adds.
void add_filter(FilterTable* table)
{
    Host& h = host();
    if (std::find(h.filters.begin(), h.filters.end(), table) == h.filters.end())
        h.filters.push_back(table);
}

void remove_filter(FilterTable* table)
{
    Host& h = host();
    h.filters.erase(std::remove(h.filters.begin(), h.filters.end(), table), h.filters.end());
}

FrameState initial_frame_state(int identity)
{
    // The host's own bits around the mark (bit 1 stays clear) and words
    // that name the frame, so a status written to the wrong frame shows.
    FrameState s;
    uint32_t* words = (uint32_t*)&s;
    // Puts the identity in the middle bytes and the word number in the lowest: word 2 of identity
    // 3 is 0xA5000302.
    for (int w = 0; w < 16; ++w) words[w] = 0xA5000000u | ((uint32_t)identity << 8) | (uint32_t)w;
    s.frame_flags = 0x40A0C085u;
    return s;
}

// Looks directly at the project, without a log entry, so a test's own checks do not mix with the
// plug-in's calls. at() throws for a frame outside the project.
bool frame_marked(int frame)
{
    return (host().project.frames.at(frame).state.frame_flags & FRAME_FLAG_MARK) != 0;
}

void set_frame_marked(int frame, bool marked)
{
    uint32_t& flags = host().project.frames.at(frame).state.frame_flags;
    // Touches only the mark; the other bits must stay as they were, or a later comparison would
    // see a change.
    flags = marked ? (flags | FRAME_FLAG_MARK) : (flags & ~FRAME_FLAG_MARK);
}

std::vector<int> identities()
{
    std::vector<int> out;
    for (const Frame& f : host().project.frames) out.push_back(f.identity);
    return out;
}

// Samples per channel in one frame, rounded down. At 48000 Hz with rate 30000 and scale 1001 this
// is 48000 * 1001 / 30000 = 1601. Without a frame rate it returns one second's worth.
int samples_per_frame()
{
    const Project& p = host().project;
    if (p.frame_rate <= 0) return p.sample_rate;
    // The product is formed in 64 bits, as a high sample rate times a large scale can exceed an
    // int.
    return (int)((long long)p.sample_rate * std::max(1, p.frame_rate_scale) / p.frame_rate);
}

std::vector<int16_t> frame_audio(int frame)
{
    const Project& p = host().project;
    int n = samples_per_frame();
    int channels = std::max(1, p.channel_count);
    // Sound follows the frame's identity, not its position, so after a deletion the remaining
    // frames keep their sound. For a number outside the project the number itself is used.
    int identity = inside(frame) ? p.frames[frame].identity : frame;
    std::vector<int16_t> out((size_t)n * channels);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[(size_t)i * channels + c] = (int16_t)((identity << 8) ^ (i * 3 + c * 101));
    return out;
}

// --- Loading ------------------------------------------------------------------------

std::string plugin_dir()
{
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("FILTER_PLUGIN_DIR", buf, sizeof buf);
    // A length of zero means the variable is unset or empty; one of the buffer size or more means
    // it did not fit. In both cases the default folder is used.
    if (n > 0 && n < sizeof buf) {
        std::string s(buf, n);
        if (s.back() != '\\' && s.back() != '/') s += '\\';
        return s;
    }
    // Default: build/bin/prog.exe beside dist/ of the source tree.
    return exe_folder() + "..\\..\\dist\\";
}

std::vector<std::string> built_plugins()
{
    char buf[512] = "";
    DWORD n = GetEnvironmentVariableA("BUILT_PLUGINS", buf, sizeof buf);
    std::vector<std::string> out;
    // A list too long for the buffer counts as empty, so no name is taken from a partial text.
    std::string list(buf, n < sizeof buf ? n : 0);
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        // Empty entries are skipped and blanks are not trimmed: "b,,a" gives "a" and "b" after
        // sorting.
        if (comma > at) out.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string plugin_path(const char* name) { return plugin_dir() + name + ".dll"; }

std::vector<std::string> plugin_files(const std::string& dir)
{
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do {
        // Subfolders can match the pattern too, so they are filtered out by attribute.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search order depends on the file system; sorting makes runs comparable.
    std::sort(out.begin(), out.end());
    return out;
}

Plugin* load_plugin(const std::string& path, const LoadOptions& options)
{
    // Returns null on failure, with the module released. On success the caller holds the Plugin
    // until unload_plugin, which deletes it.
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return nullptr;
    FilterTable* table = nullptr;
    PluginCall call = {"GetFilterTable", nullptr, false, 0, 0, 0};
    guarded(call, [&] { table = get_filter_table(module); });
    // Still null if the guarded call did not get as far as filling it; then there is nothing to
    // host.
    if (!table) {
        FreeLibrary(module);
        return nullptr;
    }
    Plugin* p = new Plugin();
    p->module = module;
    p->table = table;
    p->path = path;
    for (int n = 0; n < table->slider_count; ++n) p->slider_values.push_back(table->slider_defaults[n]);
    // Only a default of 1 starts ticked. The -1 of a push button becomes 0, so the plug-in does
    // not find the marker in its values.
    for (int n = 0; n < table->checkbox_count; ++n)
        p->checkbox_values.push_back(table->checkbox_defaults[n] == 1 ? 1 : 0);
    // Guard words must be appended before data() is taken below, because a resize may move the
    // array. For the same reason the vectors must not change size while the plug-in is loaded.
    p->slider_values.resize(p->slider_values.size() + VALUE_GUARD_WORDS, VALUE_GUARD);
    p->checkbox_values.resize(p->checkbox_values.size() + VALUE_GUARD_WORDS, VALUE_GUARD);
    // The host's fields come first; the window then gets its messages from
    // its creation on.
    table->host_functions = host_functions();
    table->module_instance = module;
    table->slider_values = table->slider_count ? p->slider_values.data() : nullptr;
    table->checkbox_values = table->checkbox_count ? p->checkbox_values.data() : nullptr;
    // Listed before the window exists, since a plug-in may ask for a redraw during creation and
    // plugin_of must find it.
    host().plugins.push_back(p);
    if (!build_settings_window(p, options)) {
        host().plugins.pop_back();
        // The window goes before the library, because its closing messages still call the
        // plug-in's code.
        if (p->window) DestroyWindow(p->window);
        FreeLibrary(module);
        delete p;
        return nullptr;
    }
    add_filter(table);
    if (options.start) start_plugin(p);
    return p;
}

Plugin* load_named(const char* name, const LoadOptions& options)
{
    return load_plugin(plugin_path(name), options);
}

void start_plugin(Plugin* p)
{
    if (p->started) return;
    // Set before on_init runs, so a nested call cannot start the plug-in twice. The result of
    // on_init is kept in init_result but does not stop the two messages below.
    p->started = true;
    call_on_init(p);
    SendMessageA(p->window, MSG_WINDOW_READY, 0, 0);
    SendMessageA(p->window, MSG_SETTING_CHANGED, 0, 0);
}

BOOL call_on_init(Plugin* p)
{
    // A plug-in without on_init counts as having succeeded.
    if (!p->table->on_init) return p->init_result = TRUE;
    // FALSE is what remains if the guarded call does not complete; the other callbacks below use
    // the same default.
    BOOL r = FALSE;
    guarded(PluginCall{"on_init", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_init(p->table); });
    return p->init_result = r;
}

BOOL call_on_exit(Plugin* p)
{
    if (!p->table->on_exit) return TRUE;
    BOOL r = FALSE;
    guarded(PluginCall{"on_exit", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_exit(p->table); });
    return r;
}

// Calls on_process without testing for it, so the caller must know that the plug-in's table has
// one. The save-end, project-load and project-save calls expect the same of theirs.
BOOL call_on_process(Plugin* p, FrameBuffers* frame)
{
    BOOL r = FALSE;
    guarded(PluginCall{"on_process", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_process(p->table, frame); });
    return r;
}

BOOL call_on_save_end(Plugin* p)
{
    BOOL r = FALSE;
    guarded(PluginCall{"on_save_end", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_save_end(p->table, edit_handle()); });
    return r;
}

BOOL call_on_project_load(Plugin* p, void* data, int32_t size)
{
    BOOL r = FALSE;
    guarded(PluginCall{"on_project_load", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_project_load(p->table, edit_handle(), data, size); });
    return r;
}

BOOL call_on_project_save(Plugin* p, void* data, int32_t* size)
{
    BOOL r = FALSE;
    guarded(PluginCall{"on_project_save", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_project_save(p->table, edit_handle(), data, size); });
    return r;
}

// Takes the plug-in down in the reverse direction of loading; null is accepted. Afterwards p, its
// controls and its table must not be used. on_exit runs only if the plug-in was started, and comes
// first, while its window and services are still there.
void unload_plugin(Plugin* p)
{
    if (!p) return;
    if (p->started) call_on_exit(p);
    p->started = false;
    Host& h = host();
    remove_filter(p->table);
    h.shortcuts.erase(std::remove_if(h.shortcuts.begin(), h.shortcuts.end(),
                                     [&](const Shortcut& s) { return s.table == p->table; }),
                      h.shortcuts.end());
    // The window's last messages still reach the plug-in, as in the host.
    if (p->window) DestroyWindow(p->window);
    // Removed only after the window is gone, so services called from the last messages can still
    // find the plug-in.
    h.plugins.erase(std::remove(h.plugins.begin(), h.plugins.end(), p), h.plugins.end());
    // The last moment at which the Plugin record and the loaded module both exist.
    if (h.before_unload) h.before_unload(p);
    FreeLibrary(p->module);
    delete p;
}

// Lists labels, sliders, value boxes, checkboxes with push buttons, then the extra button.
// Controls that the plug-in created itself are not included.
std::vector<HWND> host_made_controls(const Plugin* p)
{
    std::vector<HWND> out = p->slider_labels;
    out.insert(out.end(), p->slider_controls.begin(), p->slider_controls.end());
    out.insert(out.end(), p->slider_value_boxes.begin(), p->slider_value_boxes.end());
    out.insert(out.end(), p->checkbox_controls.begin(), p->checkbox_controls.end());
    out.push_back(p->extra_control);
    return out;
}

// --- Driving ------------------------------------------------------------------------

LRESULT send_message(Plugin* p, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The window procedure does not return the plug-in's answer, so it is picked up from
    // last_result. Clearing it first keeps an old answer from showing if no delivery takes place.
    p->last_result = 0;
    SendMessageA(p->window, message, wparam, lparam);
    return p->last_result;
}

LRESULT press(Plugin* p, int control_id)
{
    p->last_result = 0;
    HWND control = GetDlgItem(p->window, control_id);
    // An id that does not exist gives 0, the same as a plug-in that answered 0.
    if (!control) return 0;
    char cls[32] = "";
    GetClassNameA(control, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") == 0) {
        SendMessageA(control, BM_CLICK, 0, 0);
    } else {
        // A notifying static reports a click on the button press.
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // For a host checkbox the change message follows WM_COMMAND, so its answer has replaced the
    // one to the click.
    return p->last_result;
}

// Sets the value as given, while the trackbar limits what it shows to its range. The change
// message is sent by hand because TBM_SETPOS causes none, and it goes out even if the value is the
// same as before.
void set_slider(Plugin* p, int n, int value)
{
    p->slider_values.at(n) = value;
    SendMessageA(p->slider_controls.at(n), TBM_SETPOS, TRUE, value);
    show_value(p, n);
    SendMessageA(p->window, MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE + n, 0);
}

// Goes straight to the change message, without the WM_COMMAND that a click through press() would
// produce.
void set_checkbox(Plugin* p, int n, bool ticked)
{
    p->checkbox_values.at(n) = ticked ? 1 : 0;
    SendMessageA(p->checkbox_controls.at(n), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(p->window, MSG_SETTING_CHANGED, CHECKBOX_CHANGED_BASE + n, 0);
}

// The pointer leads into the host's list, so adding a shortcut or unloading a plug-in can make it
// invalid. shortcuts_of returns copies instead.
const Shortcut* find_shortcut(FilterTable* table, int id)
{
    for (const Shortcut& s : host().shortcuts)
        if (s.table == table && s.id == id) return &s;
    return nullptr;
}

std::vector<Shortcut> shortcuts_of(const FilterTable* table)
{
    std::vector<Shortcut> out;
    for (const Shortcut& s : host().shortcuts)
        if (s.table == table) out.push_back(s);
    return out;
}

LRESULT invoke_shortcut(const Shortcut& s)
{
    Plugin* p = plugin_of(s.table);
    if (p) p->last_result = 0;
    // Goes to the window named at registration. If that is not the plug-in's settings window,
    // deliver() is not involved and the result stays 0 unless something else reaches it.
    SendMessageA(s.window, MSG_SHORTCUT_COMMAND, (WPARAM)s.id, 0);
    return p ? p->last_result : 0;
}

std::string window_text(HWND window)
{
    // Longer text is cut to 511 characters.
    char buf[512] = "";
    GetWindowTextA(window, buf, sizeof buf);
    return buf;
}

// The outer size, frame and caption included, which matches the way window_width and window_height
// are applied.
SIZE window_size(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    return s;
}

// Keeps dispatching for at least the given time; 0 empties the queue once and returns.
void pump(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // Unsigned subtraction stays right when the tick counter wraps around.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        // Sleeps until a message arrives or the remaining time is over, so the wait does not burn
        // processor time.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

bool pump_until(const std::function<bool()>& done, DWORD timeout_ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            // Checked after each message, so the state that satisfied the test is not changed by
            // messages still in the queue.
            if (done()) return true;
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeout_ms) return done();
        // Waits at most 10 ms at a time, because the condition may come true without a message to
        // wake the loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(10, timeout_ms - elapsed),
                                  QS_ALLINPUT);
    }
}

std::string to_utf8(const char* text)
{
    if (!text) return "(null)";
    // The length -1 makes the counts include the terminating zero, which is removed at the end.
    // The text goes through UTF-16, as Windows offers no direct conversion between the two code
    // pages.
    int wn = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
    // If the conversion is not possible, the bytes are returned unchanged rather than lost.
    if (wn <= 0) return text;
    std::wstring w(wn, L'\0');
    MultiByteToWideChar(932, 0, text, -1, &w[0], wn);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &out[0], n, nullptr, nullptr);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// The opposite of to_utf8, for comparing with or passing text to the ANSI interfaces in code page
// 932. Characters missing from that code page are replaced, so the way back need not give the same
// text.
std::string to_cp932(const std::string& utf8)
{
    int wn = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (wn <= 0) return utf8;
    std::wstring w(wn, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], wn);
    int n = WideCharToMultiByte(932, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(932, 0, w.c_str(), -1, &out[0], n, nullptr, nullptr);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace testhost
