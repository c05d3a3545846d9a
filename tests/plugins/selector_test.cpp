// The selection range editor in our host: stored ranges, one-frame shifts,
// marks, the cut and the label jumps, each checked on the project itself.
#include <gtest/gtest.h>

#include "host_settings_file.h"
#include "contract_rows.h"
#include "import_hook.h"
#include "project_view.h"
#include "testhost.h"

#include <stdio.h>

#include <string>
#include <vector>

using namespace testhost;

namespace {

const char* const NAME = "selector";
const int LABEL = 4096;  // id of slider n's name label: LABEL + n
// The buttons, in record order; traces name them as the record does.
const int RECALL_1 = CHECKBOX_ID_BASE, RECALL_2 = CHECKBOX_ID_BASE + 1, RECALL_3 = CHECKBOX_ID_BASE + 2;
const int SHIFT_BOTH_LATER = CHECKBOX_ID_BASE + 3, SHIFT_BOTH_EARLIER = CHECKBOX_ID_BASE + 4;
const int START_LATER = CHECKBOX_ID_BASE + 5, START_EARLIER = CHECKBOX_ID_BASE + 6;
const int END_LATER = CHECKBOX_ID_BASE + 7, END_EARLIER = CHECKBOX_ID_BASE + 8;
const int MARK_ENDS = CHECKBOX_ID_BASE + 9, MARK_ALL = CHECKBOX_ID_BASE + 10, CUT = CHECKBOX_ID_BASE + 11;

std::string command(int id)
{
    int n = id - LABEL;
    if (n >= 0 && n < (int)row_of(NAME).sliders.size())
        return "label of " + to_utf8(row_of(NAME).sliders[n].name.c_str());
    return control_name(NAME, id);
}

class Selector : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        remove_host_settings();
        LoadOptions options;
        options.start = false;
        plugin = load_named(NAME, options);
        ASSERT_NE(nullptr, plugin);
        // A Static child beyond the six slider labels.
        extra_static = CreateWindowExA(0, "Static", "extra", WS_CHILD | WS_VISIBLE, 4, 0, 40, 16,
                                       plugin->window, (HMENU)(INT_PTR)-1,
                                       GetModuleHandleA(nullptr), nullptr);
        start_plugin(plugin);
    }
    static void TearDownTestSuite()
    {
        remove_host_settings();
        unload_plugin(plugin);
        plugin = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, plugin);
        reset_host();
        new_project(100);
    }
    // Only a stored range or label frame goes to the host as it stands; a
    // case that hands one outside the project accepts it by its service.
    void TearDown() override { EXPECT_EQ(0, host().outside_frame_calls); }

    static void set_origin(const char* settings)
    {
        if (settings)
            ASSERT_TRUE(write_host_settings(settings));
        else
            remove_host_settings();
        ASSERT_EQ(plugin->table, get_filter_table(plugin->module));
    }

    static Plugin* plugin;
    static HWND extra_static;
};

Plugin* Selector::plugin = nullptr;
HWND Selector::extra_static = nullptr;

// Frames handed on as the user stored them are the host's to refuse: takes
// the `expected` reports of that one service's call since the last
// clear_log, and leaves any other breach to fail the test.
void accept_frames_handed_to(Service service, int expected)
{
    int accepted = 0;
    for (const Violation& v : take_violations()) {
        if (v.kind == VIOLATION_FRAME_OUTSIDE) ++accepted;
        else log_violation(v.kind, v.sentence);
    }
    EXPECT_EQ(expected, accepted) << "frames outside the project named to the host";
    // Named by the one call each case expects, of that service.
    std::vector<std::string> naming;
    for (const LoggedCall& c : host().log)
        if (c.frame_outside) naming.push_back(service_name(c.service));
    EXPECT_EQ(std::vector<std::string>(expected > 0 ? 1 : 0, service_name(service)), naming);
    clear_log();
}

TEST_F(Selector, NumbersEveryStaticChildFrom4096AndMakesItNotify)
{
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(LABEL + n, GetDlgCtrlID(plugin->slider_labels[n]));
        EXPECT_TRUE(GetWindowLongA(plugin->slider_labels[n], GWL_STYLE) & SS_NOTIFY);
    }
    EXPECT_EQ(LABEL + 6, GetDlgCtrlID(extra_static));
    EXPECT_TRUE(GetWindowLongA(extra_static, GWL_STYLE) & SS_NOTIFY);

    // Its clicks do nothing.
    host().project.current = 5;
    EXPECT_EQ(0, press(plugin, LABEL + 6));
    EXPECT_EQ(5, host().project.current);
    EXPECT_EQ(0u, calls_of(SVC_JUMP_TO_FRAME).size());
}

TEST_F(Selector, RegistersTheTwelveCommandsWithTheirKeys)
{
    EXPECT_EQ("", shortcut_mismatch(plugin, {
                      {CHECKBOX_ID_BASE, '1', 1}, {CHECKBOX_ID_BASE + 1, '2', 1}, {CHECKBOX_ID_BASE + 2, '3', 1}, {CHECKBOX_ID_BASE + 3, VK_OEM_6, 2},
                      {CHECKBOX_ID_BASE + 4, VK_OEM_4, 2}, {CHECKBOX_ID_BASE + 5, VK_OEM_4, 4}, {CHECKBOX_ID_BASE + 6, VK_OEM_4, 5}, {CHECKBOX_ID_BASE + 7, VK_OEM_6, 4},
                      {CHECKBOX_ID_BASE + 8, VK_OEM_6, 5}, {CHECKBOX_ID_BASE + 9, VK_OEM_3, 2}, {CHECKBOX_ID_BASE + 10, VK_OEM_3, 3}, {CHECKBOX_ID_BASE + 11, VK_DELETE, 2},
                  }));
}

// The origin comes from the host's settings file each time the record is
// asked for; minimums follow it.
TEST_F(Selector, FrameOriginFromTheHostSettingsFile)
{
    struct Row {
        const char* settings;  // null: no file
        int origin;
        int minimum;
    };
    const Row rows[] = {
        {nullptr, 1, 1},
        {"[system]\r\nstartframe=1\r\n", 1, 1},
        {"[system]\r\nstartframe=0\r\n", 0, 0},
        {"[system]\r\nother=0\r\n", 1, 1},
        {"[other]\r\nstartframe=0\r\n", 1, 1},
        {"[system]\r\nstartframe=5\r\n", 5, 1},
        {"[system]\r\nstartframe=0\r\n", 0, 0},
        {nullptr, 1, 1},  // lowered minimums come back up
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings ? row.settings : "no settings file");
        set_origin(row.settings);
        for (int n = 0; n < 6; ++n) EXPECT_EQ(row.minimum, plugin->table->slider_minimums[n]);
        EXPECT_EQ(1, plugin->table->slider_defaults[0]);
        EXPECT_EQ(99999, plugin->table->slider_maximums[5]);
        // The origin shows in what a slider value names.
        set_slider(plugin, 0, 10);
        set_slider(plugin, 1, 20);
        EXPECT_EQ(1, press(plugin, RECALL_1));
        EXPECT_EQ(10 - row.origin, host().project.selection_start);
        EXPECT_EQ(20 - row.origin, host().project.selection_end);
        EXPECT_EQ(1, press(plugin, LABEL + 1));
        EXPECT_EQ(20 - row.origin, host().project.current);
    }
    set_origin(nullptr);
}

DWORD WINAPI no_module_path(HMODULE, LPSTR buffer, DWORD size)
{
    if (buffer && size) buffer[0] = 0;
    return 0;
}

TEST_F(Selector, WithoutTheHostPathTheOriginIsZero)
{
    {
        ScopedImportHook hook(plugin->module, "kernel32.dll", "GetModuleFileNameA", (void*)no_module_path);
        ASSERT_NE(nullptr, hook.original());
        ASSERT_TRUE(write_host_settings("[system]\r\nstartframe=1\r\n"));
        get_filter_table(plugin->module);
    }
    for (int n = 0; n < 6; ++n) EXPECT_EQ(0, plugin->table->slider_minimums[n]);
    set_slider(plugin, 3, 40);
    EXPECT_EQ(1, press(plugin, LABEL + 3));
    EXPECT_EQ(40, host().project.current);
    set_origin(nullptr);
}

// The slider values go to the host as stored, in the user's order and
// whatever the project's length; what it selects of them is the host's.
TEST_F(Selector, RecallsTheStoredRangesAsStored)
{
    struct Row {
        int id, first_slider, start_value, end_value;
        int start, end;   // the range handed to write_selection
        bool in_project;  // the host can select it as asked
        int outside;      // frames of it outside the project
    };
    const Row rows[] = {
        {RECALL_1, 0, 1, 30, 0, 29, true, 0},
        {RECALL_2, 2, 41, 50, 40, 49, true, 0},
        {RECALL_3, 4, 100, 100, 99, 99, true, 0},
        {RECALL_1, 0, 30, 10, 29, 9, false, 0},      // the order is the user's
        {RECALL_2, 2, 1, 99999, 0, 99998, false, 1}, // "to the end"
        {RECALL_2, 2, 1, 101, 0, 100, false, 1},     // one past the last frame
        {RECALL_3, 4, 0, 10, -1, 9, false, 1},       // before frame 0
        {RECALL_1, 0, 0, 101, -1, 100, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << command(row.id) << ": " << row.start_value << " to "
                                        << row.end_value);
        select_frames(60, 70);
        set_slider(plugin, row.first_slider, row.start_value);
        set_slider(plugin, row.first_slider + 1, row.end_value);
        clear_log();
        EXPECT_EQ(1, press(plugin, row.id));
        std::vector<LoggedCall> asked = calls_of(SVC_WRITE_SELECTION);
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(row.start, asked[0].args[0]);
        EXPECT_EQ(row.end, asked[0].args[1]);
        if (row.in_project) {
            EXPECT_EQ(row.start, host().project.selection_start);
            EXPECT_EQ(row.end, host().project.selection_end);
        }
        EXPECT_EQ(runs({{0, 99}}), identities());
        accept_frames_handed_to(SVC_WRITE_SELECTION, row.outside);
    }
}

// Whether the host takes a reversed range is its own choice: the plug-in
// hands the user's order over as it stands under either answer, and a shift
// that follows reads whatever the host kept. A cut of a reversed selection
// keeps the whole project: there is no range to keep.
TEST_F(Selector, ReversedRangeUnderAHostThatTakesItAndOneThatRefusesIt)
{
    struct Row {
        bool refuse;
        int start, end;              // the selection after the recall
        int shifted_start, shifted_end;  // after "選択範囲を後ろにずらす"
        std::vector<int> after_cut;      // "切り抜き" straight after the recall
    };
    const Row rows[] = {
        {false, 29, 9, 10, 10, runs({{0, 99}})},   // the moved start may not pass the end
        {true, 60, 70, 61, 71, runs({{60, 70}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.refuse ? "host refuses start > end" : "host takes start > end");
        reset_host();
        new_project(100);
        host().refuse_reversed_selection = row.refuse;
        select_frames(60, 70);
        set_slider(plugin, 0, 30);
        set_slider(plugin, 1, 10);
        EXPECT_EQ(1, press(plugin, RECALL_1));
        EXPECT_EQ(row.start, host().project.selection_start);
        EXPECT_EQ(row.end, host().project.selection_end);
        EXPECT_EQ(1, press(plugin, SHIFT_BOTH_LATER));
        EXPECT_EQ(row.shifted_start, host().project.selection_start);
        EXPECT_EQ(row.shifted_end, host().project.selection_end);
        EXPECT_EQ(runs({{0, 99}}), identities());
        EXPECT_EQ(0, host().delete_commands);

        select_frames(60, 70);
        EXPECT_EQ(1, press(plugin, RECALL_1));
        EXPECT_EQ(1, press(plugin, CUT));
        EXPECT_EQ(row.after_cut, identities());
    }
}

TEST_F(Selector, LabelClickHandsItsSliderFrameToTheHost)
{
    struct Row {
        int slider, value;
        WORD code;
        int frame;   // handed to jump_to_frame
    };
    const Row rows[] = {
        {3, 100, STN_CLICKED, 99},
        {0, 1, STN_CLICKED, 0},
        {5, 42, STN_DBLCLK, 41},    // a double click counts as well
        {2, 101, STN_CLICKED, 100}, // past the last frame: the host's to refuse
        {4, 0, STN_CLICKED, -1},    // before frame 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "slider " << row.slider << " at " << row.value);
        host().project.current = 7;
        set_slider(plugin, row.slider, row.value);
        clear_log();
        EXPECT_EQ(1, send_message(plugin, WM_COMMAND, MAKEWPARAM(LABEL + row.slider, row.code),
                                  (LPARAM)plugin->slider_labels[row.slider]));
        std::vector<LoggedCall> jumps = calls_of(SVC_JUMP_TO_FRAME);
        ASSERT_EQ(1u, jumps.size());
        EXPECT_EQ(row.frame, jumps[0].args[0]);
        const bool inside = row.frame >= 0 && row.frame < 100;
        EXPECT_EQ(inside ? row.frame : 7, host().project.current);
        accept_frames_handed_to(SVC_JUMP_TO_FRAME, inside ? 0 : 1);
    }
    // And a real click on the label.
    host().project.current = 7;
    set_slider(plugin, 3, 100);
    EXPECT_EQ(1, press(plugin, LABEL + 3));
    EXPECT_EQ(99, host().project.current);
}

// A notifying label also tells its parent that it was enabled or disabled;
// that is no click. Push buttons act on every code.
TEST_F(Selector, LabelEnabledOrDisabledIsNoClick)
{
    struct Row {
        int id;
        WORD code;
        bool acts;
    };
    const Row rows[] = {
        {LABEL + 1, STN_CLICKED, true},  {LABEL + 1, STN_DBLCLK, true},
        {LABEL + 1, STN_ENABLE, false},  {LABEL + 1, STN_DISABLE, false},
        {LABEL + 5, STN_DISABLE, false}, {LABEL + 1, 0xFFFF, true},
        {RECALL_1, STN_ENABLE, true},    {RECALL_1, STN_DISABLE, true},
        {MARK_ENDS, STN_DISABLE, true},  {CUT, STN_ENABLE, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << command(row.id) << " code " << row.code);
        new_project(100);
        host().project.current = 7;
        select_frames(40, 49);
        set_slider(plugin, 0, 11);
        set_slider(plugin, 1, 60);
        set_slider(plugin, 5, 30);
        ProjectView before = project_view();
        LRESULT result = send_message(plugin, WM_COMMAND, MAKEWPARAM(row.id, row.code), 0);
        EXPECT_EQ(row.acts ? 1 : 0, result);
        EXPECT_EQ(!row.acts, project_view() == before) << project_view();
    }

    // The real thing: the label of a slider holding 60 disabled and enabled.
    new_project(100);
    host().project.current = 7;
    set_slider(plugin, 1, 60);
    HWND label = plugin->slider_labels[1];
    EnableWindow(label, FALSE);
    EnableWindow(label, TRUE);
    pump(20);
    EXPECT_EQ(7, host().project.current);
}

TEST_F(Selector, ShiftsStopAtTheOtherEndAndAtTheProjectEdges)
{
    struct Row {
        int id, start, end;
        int new_start, new_end, result;
    };
    const Row rows[] = {
        {SHIFT_BOTH_LATER, 10, 20, 11, 21, 1},
        {SHIFT_BOTH_EARLIER, 10, 20, 9, 19, 1},
        {SHIFT_BOTH_EARLIER, 0, 5, 0, 4, 1},
        {SHIFT_BOTH_LATER, 90, 99, 91, 99, 1},
        {START_LATER, 10, 20, 11, 20, 1},
        {START_EARLIER, 10, 20, 9, 20, 1},
        {START_LATER, 20, 20, 20, 20, 1},
        {START_EARLIER, 0, 20, 0, 20, 1},
        {END_LATER, 10, 20, 10, 21, 1},
        {END_EARLIER, 10, 20, 10, 19, 1},
        {END_EARLIER, 20, 20, 20, 20, 1},
        {END_LATER, 90, 99, 90, 99, 1},
        {SHIFT_BOTH_LATER, 99, 99, 99, 99, 1},
        {SHIFT_BOTH_EARLIER, 0, 0, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << command(row.id) << " on " << row.start << " to " << row.end);
        select_frames(row.start, row.end);
        EXPECT_EQ(row.result, press(plugin, row.id));
        EXPECT_EQ(row.new_start, host().project.selection_start);
        EXPECT_EQ(row.new_end, host().project.selection_end);
    }
}

// A project of one frame still has a selection to move: every shift hands
// it back as it was and reports the change the host took.
TEST_F(Selector, ShiftsInAOneFrameProjectKeepItsFrame)
{
    for (int id = SHIFT_BOTH_LATER; id <= END_EARLIER; ++id) {
        SCOPED_TRACE(command(id));
        new_project(1);
        select_frames(0, 0);
        clear_log();
        EXPECT_EQ(1, press(plugin, id));
        EXPECT_EQ(1u, calls_of(SVC_WRITE_SELECTION).size());
        EXPECT_EQ(0, host().project.selection_start);
        EXPECT_EQ(0, host().project.selection_end);
    }
}

TEST_F(Selector, ShiftRefusedByTheHostChangesNothing)
{
    for (Service refused : {SVC_READ_SELECTION, SVC_WRITE_SELECTION}) {
        SCOPED_TRACE(service_name(refused));
        set_failing(refused);
        for (int id = SHIFT_BOTH_LATER; id <= END_EARLIER; ++id) {
            select_frames(10, 20);
            EXPECT_EQ(0, press(plugin, id)) << command(id);
            EXPECT_EQ(10, host().project.selection_start);
            EXPECT_EQ(20, host().project.selection_end);
        }
        set_failing(refused, false);
    }
}

TEST_F(Selector, MarksFlipAtTheEndsOrOverTheWholeSelection)
{
    struct Row {
        int id, start, end;
        std::vector<int> marked_before, marked_after;
    };
    const Row rows[] = {
        {MARK_ENDS, 10, 20, {}, {10, 20}},
        {MARK_ENDS, 10, 20, {10, 15}, {15, 20}},
        {MARK_ENDS, 30, 30, {}, {}},        // one frame flips twice
        {MARK_ENDS, 30, 30, {30}, {30}},
        {MARK_ALL, 10, 12, {11}, {10, 12}},
        {MARK_ALL, 0, 3, {}, {0, 1, 2, 3}},
        {MARK_ALL, 99, 99, {99}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << command(row.id) << " on " << row.start << " to " << row.end);
        new_project(100);
        select_frames(row.start, row.end);
        for (int f : row.marked_before) set_frame_marked(f, true);
        EXPECT_EQ(1, press(plugin, row.id));
        EXPECT_EQ(row.marked_after, marked_frames());
        EXPECT_EQ(row.start, host().project.selection_start);
        EXPECT_EQ(row.end, host().project.selection_end);
    }
}

// Ends the test program when the case it guards does not come back: a
// command that loops past the project would otherwise hold the suite.
class Watchdog {
public:
    Watchdog(const char* what, DWORD ms) : what_(what), ms_(ms)
    {
        done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    }
    ~Watchdog()
    {
        SetEvent(done_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(done_);
    }

private:
    static DWORD WINAPI watch(void* self)
    {
        Watchdog* w = (Watchdog*)self;
        if (WaitForSingleObject(w->done_, w->ms_) == WAIT_TIMEOUT) {
            fprintf(stderr, "FAILED: %s did not return within %lu ms\n", w->what_,
                    (unsigned long)w->ms_);
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        return 0;
    }
    const char* what_;
    DWORD ms_;
    HANDLE done_, thread_;
};

// The host may report a selection reaching beyond the project; only the
// frames the project has are flipped, and the press comes back at once.
TEST_F(Selector, MarkAllStopsAtTheProjectsEnds)
{
    struct Row {
        int start, end;
        std::vector<int> marked_after;
    };
    const Row rows[] = {
        {97, 100000000, {97, 98, 99}},
        {97, 2147483647, {97, 98, 99}},
        {-2147483647 - 1, 1, {0, 1}},
        {-2147483647 - 1, 2147483647, runs({{0, 99}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " to " << row.end);
        new_project(100);
        host().project.selection_start = row.start;
        host().project.selection_end = row.end;
        clear_log();
        {
            // A few milliseconds' work; a loop over the selection's numbers
            // takes seconds, or never ends.
            Watchdog guard("marking every selected frame", 3000);
            EXPECT_EQ(1, press(plugin, MARK_ALL));
        }
        EXPECT_EQ(row.marked_after, marked_frames());
        EXPECT_EQ(row.marked_after.size(), calls_of(SVC_WRITE_FRAME_STATE).size());
    }
}

// The ends of a selection reaching past the project: only an end the
// project has is flipped, and no frame outside it is named.
TEST_F(Selector, MarkEndsFlipsOnlyTheEndsInTheProject)
{
    struct Row {
        int start, end;
        std::vector<int> marked_after;
    };
    const Row rows[] = {
        {97, 150, {97}},
        {-3, 5, {5}},
        {-3, 150, {}},
        {100, 100, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "始点と終点をマーク on " << row.start << " to " << row.end);
        new_project(100);
        host().project.selection_start = row.start;
        host().project.selection_end = row.end;
        clear_log();
        EXPECT_EQ(1, press(plugin, MARK_ENDS));
        EXPECT_EQ(row.marked_after, marked_frames());
        EXPECT_EQ(row.marked_after.size(), calls_of(SVC_WRITE_FRAME_STATE).size());
        EXPECT_EQ(0, host().outside_frame_calls);
    }
}

TEST_F(Selector, MarkKeepsTheRestOfTheFrameStatus)
{
    FrameState& status = host().project.frames[10].state;
    status.reserved_00[0] = 0x12345678;
    status.frame_flags = 0xA5A5A5A5;  // the mark bit is clear
    status.reserved_1c[8] = 0xCAFEF00D;
    select_frames(10, 11);
    EXPECT_EQ(1, press(plugin, MARK_ENDS));
    EXPECT_EQ(0x12345678u, status.reserved_00[0]);
    EXPECT_EQ(0xA5A5A5A7u, status.frame_flags);
    EXPECT_EQ(0xCAFEF00Du, status.reserved_1c[8]);
}

TEST_F(Selector, MarkLeavesAFrameWhoseStatusCannotBeRead)
{
    for (int id : {MARK_ENDS, MARK_ALL}) {
        SCOPED_TRACE(command(id));
        new_project(100);
        clear_log();
        set_frame_marked(10, true);
        host().project.frames[12].state.reserved_00[3] = 77;
        select_frames(10, 12);
        set_failing(SVC_READ_FRAME_STATE);
        EXPECT_EQ(1, press(plugin, id));
        set_failing(SVC_READ_FRAME_STATE, false);
        EXPECT_EQ(0u, calls_of(SVC_WRITE_FRAME_STATE).size());
        EXPECT_EQ(std::vector<int>{10}, marked_frames());
        EXPECT_EQ(77u, host().project.frames[12].state.reserved_00[3]);
    }
}

TEST_F(Selector, MarkWithoutASelectionChangesNothing)
{
    set_failing(SVC_READ_SELECTION);
    for (int id : {MARK_ENDS, MARK_ALL}) {
        EXPECT_EQ(1, press(plugin, id));
        EXPECT_TRUE(marked_frames().empty());
        EXPECT_EQ(0u, calls_of(SVC_WRITE_FRAME_STATE).size());
    }
}

// The ranges the cut hands to write_selection, each with the frame count
// it saw: "start..end of N".
std::string selections_written()
{
    std::string out;
    for (const LoggedCall& c : calls_of(SVC_WRITE_SELECTION))
        out += (out.empty() ? "" : ", ") + std::to_string(c.args[0]) + ".." +
               std::to_string(c.args[1]) + " of " + std::to_string(c.frames_at_call);
    return out;
}

// The frames after the selection go first, then those before it, each by
// one delete command; what lies outside the project is no frame to keep
// or delete.
TEST_F(Selector, CutKeepsExactlyTheFormerSelection)
{
    struct Row {
        int start, end;
        std::vector<int> kept;   // identities left
        int delete_commands;
        const char* written;     // selections_written()
    };
    const Row rows[] = {
        {10, 19, runs({{10, 19}}), 2, "20..99 of 100, 0..9 of 20"},
        {0, 49, runs({{0, 49}}), 1, "50..99 of 100"},
        {1, 99, runs({{1, 99}}), 1, "0..0 of 100"},
        {0, 99, runs({{0, 99}}), 0, ""},
        {50, 50, runs({{50, 50}}), 2, "51..99 of 100, 0..49 of 51"},
        // Reaching past the project: only the frames it has are kept.
        {10, 150, runs({{10, 99}}), 1, "0..9 of 100"},
        {-5, 50, runs({{0, 50}}), 1, "51..99 of 100"},
        {-5, 150, runs({{0, 99}}), 0, ""},
        // Nothing of it in the project: nothing to keep, nothing is cut.
        {100, 150, runs({{0, 99}}), 0, ""},
        {150, 200, runs({{0, 99}}), 0, ""},
        {-50, -1, runs({{0, 99}}), 0, ""},
        {30, 10, runs({{0, 99}}), 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "切り抜き on " << row.start << " to " << row.end);
        new_project(100);
        host().delete_commands = 0;
        host().project.selection_start = row.start;
        host().project.selection_end = row.end;
        clear_log();
        EXPECT_EQ(1, press(plugin, CUT));
        EXPECT_EQ(row.kept, identities());
        EXPECT_EQ(row.delete_commands, host().delete_commands);
        EXPECT_EQ(row.written, selections_written());
        EXPECT_EQ(0, host().outside_frame_calls);
    }
}

// The second range refused: the frames after the selection are gone, and
// no delete command takes whatever the host left selected.
TEST_F(Selector, CutWhoseSecondRangeIsRefusedStopsThere)
{
    new_project(100);
    select_frames(10, 19);
    clear_log();
    EXPECT_EQ(1, press(plugin, CUT));
    std::vector<LoggedCall> writes = calls_of(SVC_WRITE_SELECTION);
    ASSERT_EQ(2u, writes.size());
    int second = -1;
    for (size_t n = 0; n < host().log.size(); ++n)
        if (host().log[n].service == SVC_WRITE_SELECTION) second = (int)n;

    new_project(100);
    host().delete_commands = 0;
    select_frames(10, 19);
    clear_log();
    host().fail_call_index = second;
    EXPECT_EQ(1, press(plugin, CUT));
    host().fail_call_index = -1;
    EXPECT_EQ("20..99 of 100, 0..9 of 20", selections_written());
    EXPECT_EQ(runs({{0, 19}}), identities());
    EXPECT_EQ(1, host().delete_commands);
}

TEST_F(Selector, CutRefusedByTheHostDeletesNothing)
{
    for (Service refused : {SVC_READ_SELECTION, SVC_WRITE_SELECTION}) {
        SCOPED_TRACE(service_name(refused));
        new_project(100);
        host().delete_commands = 0;
        select_frames(10, 19);
        set_failing(refused);
        // Without the new range, the host's delete would take the selection.
        EXPECT_EQ(1, press(plugin, CUT));
        set_failing(refused, false);
        EXPECT_EQ(runs({{0, 99}}), identities());
        EXPECT_EQ(0, host().delete_commands);
    }
}

TEST_F(Selector, NothingHappensWithoutAProject)
{
    std::vector<int> ids = {LABEL, LABEL + 5};
    for (int id = RECALL_1; id <= CUT; ++id) ids.push_back(id);
    close_project();
    clear_log();
    for (int id : ids) {
        SCOPED_TRACE(command(id));
        EXPECT_EQ(0, send_message(plugin, WM_COMMAND, MAKEWPARAM(id, 0), 0));
        const Shortcut* s = find_shortcut(plugin->table, id);
        if (s) {
            EXPECT_EQ(0, invoke_shortcut(*s));
        }
    }
    EXPECT_EQ(0u, calls_of(SVC_WRITE_SELECTION).size());
    EXPECT_EQ(0u, calls_of(SVC_JUMP_TO_FRAME).size());
    EXPECT_EQ(0u, calls_of(SVC_WRITE_FRAME_STATE).size());
    EXPECT_EQ(0, host().delete_commands);
}

// A shortcut takes the same path as the button with its id.
TEST_F(Selector, ShortcutDoesWhatItsButtonDoes)
{
    for (int id = RECALL_1; id <= CUT; ++id) {
        SCOPED_TRACE(command(id));
        const Shortcut* s = find_shortcut(plugin->table, id);
        ASSERT_NE(nullptr, s);
        ProjectView before, views[2];
        LRESULT results[2];
        for (int way = 0; way < 2; ++way) {
            new_project(100);
            set_frame_marked(15, true);
            select_frames(12, 15);
            for (int n = 0; n < 6; ++n) set_slider(plugin, n, 30 + n);
            before = project_view();
            results[way] = way == 0 ? press(plugin, id) : invoke_shortcut(*s);
            views[way] = project_view();
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(views[0], views[1]);
        EXPECT_FALSE(views[0] == before) << "the command had an effect to compare";
    }
}

TEST_F(Selector, OtherMessagesAndIdsDoNothing)
{
    select_frames(10, 20);
    EXPECT_EQ(0, send_message(plugin, WM_COMMAND, MAKEWPARAM(CHECKBOX_ID_BASE + 12, 0), 0));
    EXPECT_EQ(0, send_message(plugin, WM_COMMAND, MAKEWPARAM(CHECKBOX_ID_BASE - 1, 0), 0));
    EXPECT_EQ(0, send_message(plugin, WM_COMMAND, MAKEWPARAM(LABEL + 7, 0), 0));
    EXPECT_EQ(0, send_message(plugin, MSG_SETTING_CHANGED, 0, 0));
    EXPECT_EQ(0, send_message(plugin, MSG_EDIT_CHANGED, 0, 0));
    EXPECT_EQ(10, host().project.selection_start);
    EXPECT_EQ(20, host().project.selection_end);
    EXPECT_EQ(runs({{0, 99}}), identities());
}

}  // namespace
