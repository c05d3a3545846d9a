// The host's services over the in-memory project, and the call log every
// service writes to: what was called, with which frames, and what broke the
// host's rules.
#include "host_parts.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace testhost {

namespace {

using namespace parts;

// Indexed by the Service value, so the order must be that of the enum; a name out of place would
// mislabel the messages in the log.
const char* const SERVICE_NAMES[SVC_COUNT] = {
    "has_project",       "current_frame",      "frame_total",       "jump_to_frame",
    "set_frame_total",   "duplicate_frame",    "duplicate_picture", "read_frame_state",
    "write_frame_state", "redraw_filter_window", "read_source_info", "filter_enabled",
    "read_filtered_audio", "read_selection",   "write_selection",   "load_setting",
    "save_setting",      "read_host_info",     "filter_by_index",   "push_undo",
    "add_shortcut_command",
};

// --- Call log ---------------------------------------------------------------

// Logs the call; the frame numbers it names must lie inside the project.
// Returns false when the service is switched to fail.
bool enter(Service service, std::initializer_list<int> args, std::initializer_list<int> frames = {})
{
    // Each service comes through here before it does its work, so calls that fail later on, for a
    // null pointer or a closed project, are logged and counted too.
    Host& h = host();
    LoggedCall call = {};
    call.service = service;
    int i = 0;
    // The log keeps the first three arguments; further ones are dropped.
    for (int a : args)
        if (i < 3) call.args[i++] = a;
    call.frames_at_call = (int)h.project.frames.size();
    // A frame outside the project is a violation but does not refuse the call. The services that
    // use a frame therefore check inside() again before they touch it.
    for (int f : frames)
        if (!inside(f)) {
            call.frame_outside = true;
            log_violation(VIOLATION_FRAME_OUTSIDE,
                          std::string(service_name(service)) + " named frame " +
                          std::to_string(f) + " of a project of " +
                          std::to_string(call.frames_at_call) + " frames");
        }
    // Counted once per call, even when both frames of a duplicate lie outside.
    if (call.frame_outside) ++h.outside_frame_calls;
    // A full log stops growing, but the calls are still counted below and still reach the watch.
    bool logged = h.log.size() < LOG_LIMIT;
    if (logged) h.log.push_back(call);
    else ++h.unlogged_calls;
    ++h.calls[service];
    // The watch runs before the refusal is decided, so a change it makes to failing or
    // fail_call_index already applies to this call. The copy it receives never has refused set.
    if (h.call_watch) h.call_watch(call);
    // fail_call_index is a position in the log counted from 0: with 4, the fifth logged call is
    // refused. failing refuses every call of one service for as long as it is set.
    bool refused = (int)h.log.size() - 1 == h.fail_call_index || h.failing[service];
    if (refused && logged) h.log.back().refused = true;
    return !refused;
}

// A service that takes the edit handle: only the one the host lent is valid.
bool enter_edit(Service service, EditHandle edit, std::initializer_list<int> args,
                std::initializer_list<int> frames = {})
{
    // A wrong handle is only reported here, and the call is logged as usual. It is project_ready
    // in the services that then turns it down.
    if (edit != edit_handle()) {
        char buf[96];
        snprintf(buf, sizeof buf, "%s got %s edit handle %p", service_name(service),
                 edit ? "a foreign" : "a null", edit);
        log_violation(VIOLATION_FOREIGN_EDIT_HANDLE, buf);
    }
    return enter(service, args, frames);
}

bool is_edit(EditHandle edit) { return edit == edit_handle(); }
bool project_ready(EditHandle edit) { return is_edit(edit) && host().project.open; }
// Gives -1 for a project without frames.
int last_frame() { return (int)host().project.frames.size() - 1; }

// Settings are kept per filter title: title "Cut" and key "size" give "Cut/size". Two tables with
// the same title share their settings, and a missing title or key counts as empty text.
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
    return project_ready(edit) ? 1 : 0;
}

int svc_current_frame(EditHandle edit)
{
    // A refusal returns 0, which is also the number of the first frame, so the caller cannot tell
    // the two apart from the result.
    if (!enter_edit(SVC_CURRENT_FRAME, edit, {}) || !project_ready(edit)) return 0;
    return host().project.current;
}

int svc_frame_total(EditHandle edit)
{
    if (!enter_edit(SVC_FRAME_TOTAL, edit, {}) || !project_ready(edit)) return 0;
    return (int)host().project.frames.size();
}

int svc_jump_to_frame(EditHandle edit, int frame)
{
    if (!enter_edit(SVC_JUMP_TO_FRAME, edit, {frame}, {frame}) || !project_ready(edit) ||
        !inside(frame))
        return 0;
    host().project.current = frame;
    return 1;
}

// Returns the count actually reached, which can be lower than the one asked for; 0 means that
// nothing was changed.
int svc_set_frame_total(EditHandle edit, int count)
{
    if (!enter_edit(SVC_SET_FRAME_TOTAL, edit, {count}) || !project_ready(edit)) return 0;
    Project& p = host().project;
    if (count < 1) return 0;
    if (count > p.frame_limit) count = p.frame_limit;
    // A frames_granted of 0 or more caps growth per call; a negative one sets no cap. With 10
    // frames, a limit of 50 and 5 granted, asking for 100 is first cut to 50 and then to 15.
    // Shrinking is not affected.
    if (host().frames_granted >= 0 && count > (int)p.frames.size() + host().frames_granted)
        count = (int)p.frames.size() + host().frames_granted;
    while ((int)p.frames.size() > count) p.frames.pop_back();
    while ((int)p.frames.size() < count) append_new_frame(p);
    int last = count - 1;
    // Positions past the new end move to the last frame: cutting 10 frames to 4 turns a current
    // frame of 7 into 3.
    p.current = std::min(p.current, last);
    p.selection_start = std::min(p.selection_start, last);
    p.selection_end = std::min(p.selection_end, last);
    return count;
}

int svc_duplicate_frame(EditHandle edit, int to, int from)
{
    if (!enter_edit(SVC_DUPLICATE_FRAME, edit, {to, from}, {to, from}) || !project_ready(edit) ||
        !inside(to) || !inside(from))
        return 0;
    Project& p = host().project;
    // Replaces the whole frame, identity and state included, whereas svc_duplicate_picture leaves
    // both of them as they are.
    p.frames[to] = p.frames[from];
    return 1;
}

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
    // Worked out before the null test, so that a call without a record is logged as well.
    bool ok = enter_edit(SVC_READ_FRAME_STATE, edit, {frame}, {frame}) && project_ready(edit) &&
              inside(frame);
    if (!status) return 0;
    if (!ok) {
        *status = initial_frame_state(inside(frame) ? host().project.frames[frame].identity : 0);
        // A refused read shows a mark whether or not the frame has one.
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
    // Both point at live records, so the comparison has to be finished before stored is
    // overwritten below.
    const uint32_t* was = (const uint32_t*)&stored;
    const uint32_t* now = (const uint32_t*)status;
    for (int w = 0; w < 16; ++w) {
        uint32_t changed = was[w] ^ now[w];
        // The mark's bit lies in word 6, which a message shows as 0x18. Just that bit is exempt:
        // any other change in the same word is reported.
        if (w == 6) changed &= ~FRAME_FLAG_MARK;
        if (changed) {
            char buf[128];
            snprintf(buf, sizeof buf,
                     "write_frame_state of frame %d changed word 0x%02x from 0x%08x to 0x%08x",
                     frame, w * 4, (unsigned)was[w], (unsigned)now[w]);
            log_violation(VIOLATION_STATUS_REWRITTEN, buf);
        }
    }
    // The record is stored as given, even after violations; they are logged, but the write still
    // succeeds.
    stored = *status;
    return 1;
}

int svc_redraw_filter_window(FilterTable* table)
{
    if (!enter(SVC_REDRAW_FILTER_WINDOW, {})) return 0;
    // A table that belongs to no known plug-in is refused, and no redraw is counted for it.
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
    memset(info, 0, sizeof *info);
    // A refused call still fills in a common format, and only the return value tells it from the
    // project's real one.
    info->sample_rate = ok ? host().project.sample_rate : 44100;
    info->channel_count = ok ? host().project.channel_count : 2;
    return ok ? 1 : 0;
}

int svc_filter_enabled(FilterTable* table)
{
    if (!enter(SVC_FILTER_ENABLED, {})) return 0;
    // A table without an entry counts as enabled. find is used so that asking does not add one.
    auto it = host().disabled.find(table);
    return (it != host().disabled.end() && it->second) ? 0 : 1;
}

int svc_read_filtered_audio(EditHandle edit, int frame, void* buffer)
{
    if (!enter_edit(SVC_READ_FILTERED_AUDIO, edit, {frame}, {frame}) || !project_ready(edit) ||
        !inside(frame) || !buffer)
        return 0;
    // The caller's buffer must have room for all samples of the frame, because no size is passed
    // along.
    std::vector<int16_t> sound = frame_audio(frame);
    memcpy(buffer, sound.data(), sound.size() * sizeof(int16_t));
    // The reported count can be set apart from what was copied; a negative setting reports
    // samples_per_frame().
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
        // With 10 frames and a real selection of 1-4, this branch answers 2-3 and the one below
        // 0-9. For a real selection of 0-9 the answers are 1-2 and 1-8. In very short projects the
        // clamping to the last frame can make them meet the real one.
        if (host().refused_selection == 1) {
            *start = std::min(p.selection_start == 1 ? 2 : 1, last);
            *end = std::min(*start + 1, last);
            return 0;
        }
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
    // A start behind the end is stored as it comes unless the host is set to refuse it.
    if (start > end && host().refuse_reversed_selection) return 0;
    host().project.selection_start = start;
    host().project.selection_end = end;
    return 1;
}

int svc_load_setting(FilterTable* table, const char* key, int default_value)
{
    // The default is the answer to a refusal, a null argument and an unknown key alike.
    if (!enter(SVC_LOAD_SETTING, {default_value}) || !table || !key) return default_value;
    auto it = host().settings.find(setting_key(table, key));
    return it == host().settings.end() ? default_value : it->second;
}

int svc_save_setting(FilterTable* table, const char* key, int value)
{
    if (!enter(SVC_SAVE_SETTING, {value}) || !table || !key) return 0;
    host().settings[setting_key(table, key)] = value;
    return 1;
}

void fill_host_info(HostInfo* info)
{
    const Project& p = host().project;
    memset(info, 0, sizeof *info);
    info->filter_count = (int)host().filters.size();
    info->frame_limit = p.frame_limit;
    // These pointers lead into the project's own strings, so they hold only until those strings
    // are changed or destroyed.
    info->source_path = p.null_paths ? nullptr : p.source_path.c_str();
    info->output_path = p.null_paths ? nullptr : p.output_path.c_str();
}

int svc_read_host_info(EditHandle edit, HostInfo* info)
{
    // A null edit is allowed for this service alone, so it skips enter_edit, which would log it as
    // a violation.
    bool ok = edit ? enter_edit(SVC_READ_HOST_INFO, edit, {}) : enter(SVC_READ_HOST_INFO, {});
    if (!info) return 0;
    // Filled before the refusal is looked at, so a refused caller finds the real count and paths
    // in its record.
    fill_host_info(info);
    if (!ok) return 0;
    if (!edit) {
        // The filter count is valid without an edit; the rest is not.
        int count = info->filter_count;
        memset(info, 0, sizeof *info);
        info->filter_count = count;
        // What the caller is told here is a setting of the host, so both answers can be tried on a
        // plug-in.
        return host().host_info_without_edit;
    }
    // With the host's own handle but no open project the record stays filled and the answer is
    // again a setting; a foreign handle always gets 0.
    if (!project_ready(edit)) return is_edit(edit) ? host().host_info_without_project : 0;
    return 1;
}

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
    // The count goes up with each call, while undo_pictures holds just the latest state.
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
    // A null name is stored as empty text. Repeated registrations are all kept, in the order of
    // the calls.
    Shortcut s = {table, name ? name : "", window, id, key, modifiers};
    host().shortcuts.push_back(s);
    return 1;
}

}  // namespace

// The service functions are local to this file; callers elsewhere reach them through the pointers
// set here.
void parts::install_services(HostFunctions& f)
{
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

const char* service_name(Service service)
{
    // A value outside the table gives "?", so the result can go into a message without a null
    // test.
    return service >= 0 && service < SVC_COUNT ? SERVICE_NAMES[service] : "?";
}

}  // namespace testhost
