// inputs: every command, and on_process, again with each slider at its
// minimum and maximum, each checkbox on and off, the current frame at either
// end, the smallest and a full project, the smallest and the whole selection;
// a start without the timeline component, one with no project, and on_exit
// after a start whose host calls all failed.
#include "check.h"

#include "resource_watch.h"
#include "timeline_standin.h"

#include <functional>

namespace filter_check {

namespace {

// A full project: as many frames as the host allows, and as long as real
// projects get, so that work as deep as the selection (a recursion per
// frame) runs out of stack here rather than in the user's host.
const int FULL_PROJECT_FRAMES = 100000;

struct Input {
    std::string name;
    std::function<void(Plugin*)> set;
};

// finds_filters: its start looked through the host's filters, as a tool of
// the timeline component does; only such a one gets the component's settings.
std::vector<Input> inputs_of(Plugin* p, bool finds_filters)
{
    std::vector<Input> out;
    const FilterTable* t = p->table;
    for (int n = 0; n < t->slider_count; ++n) {
        int lo = t->slider_minimums[n], hi = t->slider_maximums[n];
        std::string name = to_utf8(t->slider_names[n]);
        out.push_back({format("slider %d \"%s\" at its minimum %d", n, name.c_str(), lo),
                       [n, lo](Plugin* q) { set_slider(q, n, lo); }});
        out.push_back({format("slider %d \"%s\" at its maximum %d", n, name.c_str(), hi),
                       [n, hi](Plugin* q) { set_slider(q, n, hi); }});
    }
    for (int n = 0; n < t->checkbox_count; ++n) {
        if (t->checkbox_defaults[n] == -1) continue;   // a push button
        std::string name = to_utf8(t->checkbox_names[n]);
        for (bool on : {true, false})
            out.push_back({format("checkbox %d \"%s\" %s", n, name.c_str(), on ? "on" : "off"),
                           [n, on](Plugin* q) { set_checkbox(q, n, on); }});
    }
    out.push_back({"the current frame at 0", [](Plugin*) { host().project.current = 0; }});
    out.push_back({format("the current frame at the last, %d", PROJECT_FRAMES - 1),
                   [](Plugin*) { host().project.current = PROJECT_FRAMES - 1; }});
    out.push_back({"a 1-frame project", [](Plugin*) {
                       Project& pr = host().project;
                       new_project(1);
                       pr.current = pr.selection_start = pr.selection_end = 0;
                   }});
    out.push_back({format("a project of %d frames at the frame limit", FULL_PROJECT_FRAMES),
                   [](Plugin*) {
                       Project& pr = host().project;
                       pr.frame_limit = FULL_PROJECT_FRAMES;
                       new_project(FULL_PROJECT_FRAMES);
                       pr.current = FULL_PROJECT_FRAMES - 1;
                       pr.selection_start = 0;
                       pr.selection_end = FULL_PROJECT_FRAMES - 1;
                   }});
    // The sound as other sources have it: a buffer sized for one format
    // is overrun in another.
    const struct { int rate, channels, frames, per; const char* name; } sounds[] = {
        {44100, 1, 30000, 1001, "44100 Hz mono at 29.97 frames per second"},
        {48000, 8, 24, 1, "48000 Hz on 8 channels at 24 frames per second"},
        {8000, 2, 1, 1, "8000 Hz stereo at 1 frame per second"},
        {0, 0, 30, 1, "no sound (0 Hz, no channels) at 30 frames per second"},   // a silent video
    };
    for (const auto& sound : sounds)
        out.push_back({format("a project of %s", sound.name), [sound](Plugin*) {
                           Project& pr = host().project;
                           pr.sample_rate = sound.rate;
                           pr.channel_count = sound.channels;
                           pr.frame_rate = sound.frames;
                           pr.frame_rate_scale = sound.per;
                       }});
    // Paths as long as the system allows (MAX_PATH less the NUL), deep,
    // with spaces and CP932: a plug-in that shows the file's name in its
    // window copies it somewhere.
    out.push_back({"source and output paths of 259 bytes", [](Plugin*) {
                       std::string path = "C:\\";
                       const std::string folder = "\x95\xD2\x8F\x57 folder\\";   // "編集 folder"
                       while (path.size() + folder.size() <= MAX_PATH - 8) path += folder;
                       path.resize(MAX_PATH - 8, 'x');   // the file names add 7 bytes
                       Project& pr = host().project;
                       pr.source_path = path + "\\in.avi";
                       pr.output_path = path + "\\out.av";
                   }});
    // The timeline component's row height setting: 1 and 2 give rows of 26
    // and 22 pixels; it holds what the user wrote, and below 0 counts as 0,
    // above 2 as 2.
    for (int v : {1, 2, 3, -1})
        if (finds_filters)
            out.push_back({format("the timeline's \"small_layer\" setting at %d", v),
                           [v](Plugin*) { set_small_layer(v); }});
    out.push_back({"a one-frame selection at 5", [](Plugin*) {
                       host().project.selection_start = host().project.selection_end = 5;
                   }});
    out.push_back({"a selection of the whole project", [](Plugin*) {
                       host().project.selection_start = 0;
                       host().project.selection_end = PROJECT_FRAMES - 1;
                   }});
    return out;
}

// A window whose procedure is the plug-in's: its own, or one it subclassed.
bool window_of_module(HWND w, HMODULE module)
{
    return w && in_module((const void*)GetWindowLongPtrA(w, GWLP_WNDPROC), module);
}

bool is_stored_value(Plugin* p, int frame)
{
    for (int n = 0; n < p->table->slider_count; ++n) {
        int v = p->slider_values[n];
        if (frame == v || frame == v - 1) return true;
    }
    return false;
}

// Calls that named a frame outside the project. A frame the user stored on a
// slider, handed on as it stands (or less the host's first frame number, 1)
// as a jump or a selection, is the host's to refuse: a range editor may
// leave "1 to 99999" to the host. Any other such frame counts.
int frames_outside(Plugin* p)
{
    int n = 0;
    for (const LoggedCall& call : host().log) {
        if (!call.frame_outside) continue;
        int frames = call.service == SVC_JUMP_TO_FRAME ? 1
                     : call.service == SVC_WRITE_SELECTION ? 2 : 0;
        bool stored = frames > 0;
        for (int a = 0; stored && a < frames; ++a) {
            int f = call.args[a];
            bool inside = f >= 0 && f < call.frames_at_call;
            if (!inside && !is_stored_value(p, f)) stored = false;
        }
        if (!stored) ++n;
    }
    return n;
}

// One small marked frame through on_process, as the host renders it; its
// sound is the project's, as read_source_info answers.
void process_one(Plugin* p)
{
    FrameBuffers fb = host_frame(64, 48, samples_per_frame(),
                                 std::max(1, host().project.channel_count));
    p->table->on_process(p->table, &fb);
}

// Starts and stops the plug-in once with the host as set by prepare.
void life(const std::string& path, const char* what, const std::function<void()>& prepare,
          std::vector<std::string>& findings)
{
    step(format("a start and stop %s", what));
    standard_project();
    prepare();
    std::vector<HWND> windows = process_windows();
    Plugin* p = load_for_check(path);
    if (!p) {
        findings.push_back(format("the host could not load it %s", what));
        return;
    }
    settle();
    // The host works again, and the user goes on with what the start set
    // up: every command, the host's notices, a frame.
    for (int s = 0; s < SVC_COUNT; ++s) set_failing((Service)s, false);
    std::string after = format(" after a start %s", what);
    for (const Command& cmd : commands_of(p)) {
        step(cmd.label + after);
        run_command(p, cmd);
    }
    if (p->table->on_process && host().project.open) {   // the host renders only a project
        step("on_process" + after);
        process_one(p);
    }
    for (int k = 0; p->table->on_window_message && k < HOST_MESSAGE_COUNT; ++k) {
        step(HOST_MESSAGES[k].name + after);
        send_host_message(p, HOST_MESSAGES[k]);
    }
    unload_plugin(p);
    std::string left = new_windows(windows, format("after a start and stop %s", what));
    if (!left.empty()) findings.push_back(left);
    if (host().outside_frame_calls)
        findings.push_back(format("a start and stop %s: %d calls named a frame outside the "
                                  "project", what, host().outside_frame_calls));
    for (int s = 0; s < SVC_COUNT; ++s) set_failing((Service)s, false);
}

}  // namespace

static CheckResult check_inputs(CheckContext& c)
{
    CheckResult r;
    Plugin* p = start_for_check(c.path, r);
    if (!p) return r;
    settle();
    std::vector<Command> commands = commands_of(p);
    std::vector<std::string> findings;
    // A shortcut sends its message to the window it was registered with: one
    // that is neither the settings window nor the plug-in's own never reaches it.
    for (const Shortcut& s : shortcuts_of(p->table))
        if (s.window != p->window && !window_of_module(s.window, p->module))
            findings.push_back(format("shortcut %d \"%s\" was registered with %s, so invoking it "
                                      "never reaches the plug-in", s.id,
                                      to_utf8(s.name.c_str()).c_str(),
                                      s.window == host().main_window ? "the host's main window"
                                      : IsWindow(s.window) ? "a window not of the plug-in"
                                                           : "no window"));
    bool processes = p->table->on_process != nullptr;
    // A tool that looks for the timeline may do so at the start or at each
    // command: the timeline's own settings are inputs for both.
    bool finds_filters = host().calls[SVC_FILTER_BY_INDEX] > 0;
    for (size_t k = 0; !finds_filters && k < commands.size(); ++k) {
        standard_project();
        step(commands[k].label + " on the standard project");
        run_command(p, commands[k]);
        finds_filters = host().calls[SVC_FILTER_BY_INDEX] > 0;
    }
    std::vector<Input> inputs = inputs_of(p, finds_filters);
    // Each part takes every parts-th input, and one of the starts below.
    int runs = 0;
    int host_messages = 0;
    for (int k = 0; p->table->on_window_message && k < HOST_MESSAGE_COUNT; ++k)
        host_messages += HOST_MESSAGES[k].message != MSG_PROJECT_CLOSED;
    const int runs_per_input = (int)commands.size() + processes + host_messages;
    if (!commands.empty() || processes || p->table->on_window_message) {
        for (size_t k = c.part; k < inputs.size(); k += c.parts) {
            const Input& in = inputs[k];
            auto run = [&](const std::string& what, const std::function<void()>& act) {
                standard_project();
                step(what + " with " + in.name);   // the setting itself may be what fails
                in.set(p);
                act();
                ++runs;
                if (int outside = frames_outside(p))
                    findings.push_back(format("%s with %s: %d calls named a frame outside the "
                                              "project", what.c_str(), in.name.c_str(), outside));
            };
            for (const Command& cmd : commands) run(cmd.label, [&] { run_command(p, cmd); });
            if (processes) run("on_process", [&] { process_one(p); });
            // Captions that show frames, names and values are remade on
            // the host's notices: here at their longest.
            for (int k = 0; p->table->on_window_message && k < HOST_MESSAGE_COUNT; ++k) {
                const HostMessage& m = HOST_MESSAGES[k];
                if (m.message == MSG_PROJECT_CLOSED) continue;   // the input goes with the project
                run(m.name, [&] { send_host_message(p, m); });
            }
        }
        // Back to the defaults, for the starts below.
        for (int n = 0; n < p->table->slider_count; ++n)
            set_slider(p, n, p->table->slider_defaults[n]);
    }
    unload_plugin(p);
    if (c.part == 0 % c.parts)
        life(c.path, "without the timeline component", [] { uninstall_timeline(); }, findings);
    install_timeline();
    // A filter ahead of the timeline component whose title is as long as a
    // record's text may be (255 bytes of CP932): a plug-in that copies the
    // titles while it looks for the timeline runs over its buffer here.
    static char long_title[TEXT_MAX];
    for (int n = 0; n + 1 < TEXT_MAX - 1; n += 2) {
        long_title[n] = (char)0x96;   // 名
        long_title[n + 1] = (char)0xBC;
    }
    long_title[TEXT_MAX - 2] = 'x';
    static FilterTable long_titled = {};
    long_titled.title = long_title;
    long_titled.info_text = long_title;
    std::vector<FilterTable*>& filters = host().filters;
    filters.insert(filters.begin(), &long_titled);
    if (c.part == 1 % c.parts)
        life(c.path, "with a filter titled in 255 bytes first in the host's list", [] {}, findings);
    remove_filter(&long_titled);
    if (c.part == 2 % c.parts) life(c.path, "with no project", [] { close_project(); }, findings);
    if (c.part == 3 % c.parts)
        life(c.path, "in which every host call failed", [] {
            for (int s = 0; s < SVC_COUNT; ++s) set_failing((Service)s);
        }, findings);
    // What the whole check ran, so that the parts that pass agree.
    if (runs) runs = (int)inputs.size() * runs_per_input;
    if (!findings.empty()) return {VERDICT_FAIL, join_capped(findings)};
    return {VERDICT_PASS,
            format("%d inputs, %d runs of %d commands%s and the host's messages; starts without "
                   "the timeline, with a 255-byte title ahead of it, without a project and with "
                   "every host call failing, each followed by every command, message and a "
                   "frame",
                   (int)inputs.size(), runs, (int)commands.size(),
                   processes ? " and on_process" : "")};
}

static const RegisterCheck registered(70, "inputs", check_inputs, 8);

}  // namespace filter_check
