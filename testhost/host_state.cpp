// The host's state: the one Host, its project and filter list, the
// failure switches, the violations and the log, and the project's frames,
// marks and sound as a test reads them.
#include "host_parts.h"

#include <stdio.h>

#include <algorithm>

namespace testhost {

namespace {

// Made by the first host() call and kept until the process ends, so references to it stay good.
Host* the_host = nullptr;

}  // namespace

bool parts::inside(int frame) { return frame >= 0 && frame < (int)host().project.frames.size(); }

// Null when the table belongs to no loaded plug-in; callers have to expect that.
Plugin* parts::plugin_of(const FilterTable* table)
{
    for (Plugin* p : host().plugins)
        if (p->table == table) return p;
    return nullptr;
}

void parts::append_new_frame(Project& p)
{
    Frame f = {};
    // Identities count on and are not reused after a deletion: with frames 0, 1, 2, deleting 1 and
    // appending gives 0, 2, 3.
    f.identity = p.next_identity++;
    f.picture = f.identity;
    f.state = initial_frame_state(f.identity);
    p.frames.push_back(f);
}

Host& host()
{
    if (!the_host) {
        // Set before install_services runs, so a host() call from there would find this object
        // instead of making a second one.
        the_host = new Host();
        parts::install_services(the_host->functions);
    }
    return *the_host;
}

// The handle is the address of the one Project. reset_host and new_project change that object in
// place, so a handle taken earlier still fits.
EditHandle edit_handle() { return (EditHandle)&host().project; }
HostFunctions* host_functions() { return &host().functions; }

// Puts the project, the failure switches and the log back to their starting values. Plug-ins,
// shortcuts, the filter list, the main window and violations not yet taken stay as they are.
void reset_host()
{
    Host& h = host();
    h.project = Project();
    h.settings.clear();
    h.disabled.clear();
    std::fill(h.failing, h.failing + SVC_COUNT, false);
    h.forwarded_keys.clear();
    h.delete_commands = 0;
    h.audio_samples_reported = -1;
    h.frames_granted = -1;
    h.fail_call_index = -1;
    h.refused_selection = 0;
    h.refuse_reversed_selection = false;
    h.host_info_without_edit = 1;
    h.host_info_without_project = 0;
    h.checkbox_values_before_command = true;
    clear_log();
}

// Identities start again at 0, so at first each equals its frame's position. All frames are
// selected; with none, the selection is 0 to 0. Frame rate and sound format keep their values.
void new_project(int frames)
{
    Project& p = host().project;
    p.open = true;
    p.frames.clear();
    p.next_identity = 0;
    for (int i = 0; i < frames; ++i) parts::append_new_frame(p);
    p.current = 0;
    p.selection_start = 0;
    p.selection_end = frames > 0 ? frames - 1 : 0;
    p.undo_points = 0;
    p.undo_pictures.clear();
}

void close_project()
{
    host().project.open = false;
    host().project.frames.clear();
}

int frame_count() { return (int)host().project.frames.size(); }

void set_failing(Service service, bool fail) { host().failing[service] = fail; }

void log_violation(ViolationKind kind, const std::string& sentence)
{
    host().violations.push_back(Violation{kind, sentence});
}

// Looks at the guard words that follow the declared entries of both arrays. With two sliders, a 7
// written to slider_values[2] gives "slider_values[2] (past its 2 entries) was set to 7"; an empty
// result means no overrun.
std::string value_overruns(Plugin* p)
{
    std::string out;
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
            // Restored so that the next callback is not blamed for the same write.
            guard = VALUE_GUARD;
        }
    return out;
}

void parts::check_values(Plugin* p, const char* callback)
{
    std::string overrun = value_overruns(p);
    if (!overrun.empty())
        log_violation(VIOLATION_VALUE_OVERRUN,
                      std::string(callback) + " of " + to_utf8(p->table->title) + ": " + overrun);
}

// Swapping empties the host's list, so each violation is handed out once.
std::vector<Violation> take_violations()
{
    std::vector<Violation> out;
    out.swap(host().violations);
    return out;
}

// Violations are kept: they leave only through take_violations.
void clear_log()
{
    Host& h = host();
    h.log.clear();
    h.unlogged_calls = 0;
    std::fill(h.calls, h.calls + SVC_COUNT, 0);
    h.outside_frame_calls = 0;
}

std::vector<LoggedCall> calls_of(Service service)
{
    std::vector<LoggedCall> out;
    for (const LoggedCall& c : host().log)
        if (c.service == service) out.push_back(c);
    return out;
}

// Adding a table twice keeps one entry at its first place, so the list order is the order of first
// adding.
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
    // The low byte is the word's number and the identity starts at bit 8: word 2 of frame 3 is
    // 0xA5000302. The flags are set after the loop, which would otherwise overwrite them.
    for (int w = 0; w < 16; ++w) words[w] = 0xA5000000u | ((uint32_t)identity << 8) | (uint32_t)w;
    s.frame_flags = 0x40A0C085u;
    return s;
}

bool frame_marked(int frame)
{
    return (host().project.frames.at(frame).state.frame_flags & FRAME_FLAG_MARK) != 0;
}

void set_frame_marked(int frame, bool marked)
{
    uint32_t& flags = host().project.frames.at(frame).state.frame_flags;
    // Touches the mark bit alone, so the host's other bits can still be compared with their first
    // values.
    flags = marked ? (flags | FRAME_FLAG_MARK) : (flags & ~FRAME_FLAG_MARK);
}

std::vector<int> identities()
{
    std::vector<int> out;
    for (const Frame& f : host().project.frames) out.push_back(f.identity);
    return out;
}

// The rate is frame_rate / frame_rate_scale, and the result is rounded down: 48000 Hz at 30000 /
// 1001 gives 1601. Without a frame rate, one frame counts as a whole second. The product is taken
// in 64 bits so that it does not overflow.
int samples_per_frame()
{
    const Project& p = host().project;
    if (p.frame_rate <= 0) return p.sample_rate;
    return (int)((long long)p.sample_rate * std::max(1, p.frame_rate_scale) / p.frame_rate);
}

std::vector<int16_t> frame_audio(int frame)
{
    const Project& p = host().project;
    int n = samples_per_frame();
    int channels = std::max(1, p.channel_count);
    // The sound follows the identity, so it moves with its frame when others are deleted; outside
    // the project the frame number stands in.
    int identity = parts::inside(frame) ? p.frames[frame].identity : frame;
    // Channels are interleaved: for identity 1 in stereo, sample 2 of channel 1 is out[5] and
    // holds 256 ^ 107 = 363.
    std::vector<int16_t> out((size_t)n * channels);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[(size_t)i * channels + c] = (int16_t)((identity << 8) ^ (i * 3 + c * 101));
    return out;
}

}  // namespace testhost
