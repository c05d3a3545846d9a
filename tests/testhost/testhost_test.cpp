// The test host itself: the services behave as the plug-ins rely on, since
// every other suite stands on them.
#include <gtest/gtest.h>

#include "testhost.h"

using namespace testhost;

namespace {

// Drives the simulated host that plug-ins are loaded into, first through its function table, then
// through raw byte offsets into that table, and last with plug-ins that misbehave on purpose. The
// usual path is to reset the host, make a project of numbered frames, call a service, and compare
// the result with host() or with helpers such as identities(). The host's state is shared by the
// whole program, so a test that uses it starts from reset_host. A test that provokes violations
// has to collect them with take_violations before it ends, or the listener in main fails it.
class TestHost : public testing::Test {
protected:
    void SetUp() override
    {
        reset_host();
        new_project(100);
    }
    // Both members are filled in when the fixture is constructed, before SetUp runs, so the tests
    // depend on the table and the handle staying valid across reset_host and new_project.
    HostFunctions* f = host_functions();
    EditHandle e = edit_handle();
};

TEST_F(TestHost, DeleteCommandRemovesTheSelectionSynchronously)
{
    // The selection includes both ends: 10 to 19 is ten frames, which is why 90 of the 100 remain
    // after the delete.
    ASSERT_TRUE(f->write_selection(e, 10, 19));
    // Any settings window's owner is the main window; make sure it exists.
    Plugin* p = load_named("blacken");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(host().main_window, GetWindow(p->window, GW_OWNER));
    // SendMessageA returns only after the window procedure has handled the command, so the project
    // can be checked on the next line. A posted message would still be waiting.
    SendMessageA(host().main_window, WM_COMMAND, DELETE_SELECTION_COMMAND, 0);
    EXPECT_EQ(90, frame_count());
    // An identity is the number a frame had at the start and moves along with it. With 10 to 19
    // gone, index 9 still holds frame 9 and index 10 now holds frame 20.
    std::vector<int> ids = identities();
    EXPECT_EQ(9, ids[9]);
    EXPECT_EQ(20, ids[10]);
    EXPECT_EQ(1, host().delete_commands);
    unload_plugin(p);
}

TEST_F(TestHost, FrameServicesRefuseFramesOutsideTheProjectAndLogThem)
{
    FrameState s = {};
    // A project of 100 has frames 0 to 99, so 100 is the first one past the end and -1 the first
    // before the start. Each of the three calls has one such number and must return 0.
    EXPECT_EQ(0, f->read_frame_state(e, 100, &s));
    EXPECT_EQ(0, f->jump_to_frame(e, -1));
    EXPECT_EQ(0, f->duplicate_frame(e, 5, 100));
    EXPECT_EQ(3, host().outside_frame_calls);
    std::vector<Violation> seen = take_violations();
    ASSERT_EQ(3u, seen.size());
    for (const Violation& v : seen) EXPECT_EQ(VIOLATION_FRAME_OUTSIDE, v.kind) << v.sentence;
    // The first frame number is the one overwritten and the second the source: frame 5 becomes a
    // copy of frame 7. A valid call must leave the count of refusals at 3.
    EXPECT_EQ(1, f->duplicate_frame(e, 5, 7));
    EXPECT_EQ(7, identities()[5]);
    EXPECT_EQ(3, host().outside_frame_calls);
    EXPECT_TRUE(take_violations().empty());
}

TEST_F(TestHost, ProjectGrowsUpToTheFrameLimit)
{
    host().project.frame_limit = 120;
    // The return value is the total actually reached: 110 fits under the limit of 120 and is taken
    // as it is, while 500 is cut down to 120.
    EXPECT_EQ(110, f->set_frame_total(e, 110));
    EXPECT_EQ(120, f->set_frame_total(e, 500));
    EXPECT_EQ(120, frame_count());
    HostInfo info = {};
    ASSERT_TRUE(f->read_host_info(e, &info));
    EXPECT_EQ(120, info.frame_limit);
}

TEST_F(TestHost, FilterListAndFailureSwitches)
{
    HostInfo info = {};
    ASSERT_TRUE(f->read_host_info(nullptr, &info)) << "the filter count needs no edit";
    EXPECT_EQ((int)host().filters.size(), info.filter_count);
    // Valid indexes run from 0 to filter_count - 1, so these two are the nearest misses on either
    // side, and both give null.
    EXPECT_EQ(nullptr, f->filter_by_index(-1));
    EXPECT_EQ(nullptr, f->filter_by_index(info.filter_count));
    set_failing(SVC_READ_SELECTION);
    // Starting from -7, the outputs can pass the range check below only if the refused call wrote
    // to them. A plug-in that ignores the 0 it got back would then work on a plausible but wrong
    // selection.
    int a = -7, b = -7;
    EXPECT_EQ(0, f->read_selection(e, &a, &b));
    // A refusing host may leave a selection inside the project behind.
    EXPECT_TRUE(a >= 0 && a <= b && b < 100) << a << ".." << b;
    EXPECT_FALSE(a == 0 && b == 99) << "not the real one";
    // The old handle is still accepted once the project is closed. Both calls answer 0 and log
    // nothing, since a violation left here would fail the test.
    close_project();
    EXPECT_EQ(0, f->has_project(e));
    EXPECT_EQ(0, f->frame_total(e));
}

}  // namespace

namespace {

// The numbers of the host interface as the host has them, written out here
// rather than taken from the shared header: a wrong number or slot order in
// the header would otherwise go unseen, the plug-ins and the test host
// agreeing on it.
TEST(HostInterface, NumbersAreTheHostsOwn)
{
    // The offsets hold for 4-byte pointers, so the table fits a 32-bit build only: slider_names at
    // 0x14 is followed by slider_defaults at 0x18. Values are widened to long long so that
    // constants, sizes and offsets share one column.
    const struct {
        const char* name;
        long long value, expected;
    } numbers[] = {
        {"MSG_VIEW_CHANGED", MSG_VIEW_CHANGED, 1124},
        {"MSG_PROJECT_CLOSED", MSG_PROJECT_CLOSED, 1126},
        {"MSG_WINDOW_READY", MSG_WINDOW_READY, 1127},
        {"MSG_SETTING_CHANGED", MSG_SETTING_CHANGED, 1135},
        {"MSG_EDIT_CHANGED", MSG_EDIT_CHANGED, 1136},
        {"MSG_SHORTCUT_COMMAND", MSG_SHORTCUT_COMMAND, 1137},
        {"SLIDER_CHANGED_BASE", (long long)SLIDER_CHANGED_BASE, 0x10000},
        {"CHECKBOX_ID_BASE", CHECKBOX_ID_BASE, 12004},
        {"SETTINGS_EXTRA_CONTROL_ID", SETTINGS_EXTRA_CONTROL_ID, 12000},
        {"DELETE_SELECTION_COMMAND", DELETE_SELECTION_COMMAND, 5101},
        {"FRAME_FLAG_MARK", FRAME_FLAG_MARK, 0x02},
        {"FILTER_FLAG_WINDOW_MESSAGES", FILTER_FLAG_WINDOW_MESSAGES, 0x4},
        {"FILTER_FLAG_MEMO_WINDOW", FILTER_FLAG_MEMO_WINDOW, 0x2000},
        {"FILTER_FLAG_RESIZABLE", FILTER_FLAG_RESIZABLE, 0x4000},
        {"FILTER_FLAG_NO_PROCESS", FILTER_FLAG_NO_PROCESS, 0x8000},
        {"FILTER_FLAG_ALL_PLUGINS", FILTER_FLAG_ALL_PLUGINS, 0x40000},
        {"FILTER_FLAG_AUDIO", FILTER_FLAG_AUDIO, 0x200000},
        {"sizeof FilterTable", sizeof(FilterTable), 140},
        {"sizeof FrameState", sizeof(FrameState), 64},
        {"sizeof HostInfo", sizeof(HostInfo), 76},
        {"sizeof SourceInfo", sizeof(SourceInfo), 64},
        {"FilterTable.flags", offsetof(FilterTable, flags), 0x00},
        {"FilterTable.window_width", offsetof(FilterTable, window_width), 0x04},
        {"FilterTable.window_height", offsetof(FilterTable, window_height), 0x08},
        {"FilterTable.title", offsetof(FilterTable, title), 0x0c},
        {"FilterTable.slider_count", offsetof(FilterTable, slider_count), 0x10},
        {"FilterTable.slider_names", offsetof(FilterTable, slider_names), 0x14},
        {"FilterTable.slider_defaults", offsetof(FilterTable, slider_defaults), 0x18},
        {"FilterTable.slider_minimums", offsetof(FilterTable, slider_minimums), 0x1c},
        {"FilterTable.slider_maximums", offsetof(FilterTable, slider_maximums), 0x20},
        {"FilterTable.checkbox_count", offsetof(FilterTable, checkbox_count), 0x24},
        {"FilterTable.checkbox_names", offsetof(FilterTable, checkbox_names), 0x28},
        {"FilterTable.checkbox_defaults", offsetof(FilterTable, checkbox_defaults), 0x2c},
        {"FilterTable.on_process", offsetof(FilterTable, on_process), 0x30},
        {"FilterTable.on_init", offsetof(FilterTable, on_init), 0x34},
        {"FilterTable.on_exit", offsetof(FilterTable, on_exit), 0x38},
        {"FilterTable.on_window_message", offsetof(FilterTable, on_window_message), 0x40},
        {"FilterTable.slider_values", offsetof(FilterTable, slider_values), 0x44},
        {"FilterTable.checkbox_values", offsetof(FilterTable, checkbox_values), 0x48},
        {"FilterTable.info_text", offsetof(FilterTable, info_text), 0x54},
        {"FilterTable.on_save_end", offsetof(FilterTable, on_save_end), 0x5c},
        {"FilterTable.host_functions", offsetof(FilterTable, host_functions), 0x60},
        {"FilterTable.window", offsetof(FilterTable, window), 0x64},
        {"FilterTable.module_instance", offsetof(FilterTable, module_instance), 0x68},
        {"FilterTable.on_project_load", offsetof(FilterTable, on_project_load), 0x74},
        {"FilterTable.on_project_save", offsetof(FilterTable, on_project_save), 0x78},
        {"FrameBuffers.image", offsetof(FrameBuffers, image), 0x04},
        {"FrameBuffers.width", offsetof(FrameBuffers, width), 0x0c},
        {"FrameBuffers.height", offsetof(FrameBuffers, height), 0x10},
        {"FrameBuffers.row_pitch", offsetof(FrameBuffers, row_pitch), 0x14},
        {"FrameBuffers.audio", offsetof(FrameBuffers, audio), 0x2c},
        {"FrameBuffers.sample_count", offsetof(FrameBuffers, sample_count), 0x30},
        {"FrameBuffers.channel_count", offsetof(FrameBuffers, channel_count), 0x34},
        {"FrameBuffers.edit", offsetof(FrameBuffers, edit), 0x3c},
        {"FrameState.frame_flags", offsetof(FrameState, frame_flags), 0x18},
        {"HostInfo.filter_count", offsetof(HostInfo, filter_count), 0x08},
        {"HostInfo.frame_limit", offsetof(HostInfo, frame_limit), 0x1c},
        {"HostInfo.source_path", offsetof(HostInfo, source_path), 0x20},
        {"HostInfo.output_path", offsetof(HostInfo, output_path), 0x28},
        {"SourceInfo.sample_rate", offsetof(SourceInfo, sample_rate), 0x18},
        {"SourceInfo.channel_count", offsetof(SourceInfo, channel_count), 0x1c},
    };
    // EXPECT rather than ASSERT, so one inserted or missing field shows up as the whole run of
    // names shifted after it.
    for (const auto& n : numbers) EXPECT_EQ(n.expected, n.value) << n.name;
}

// Each service sits at its byte offset of the table the host hands over:
// called through the raw slot, it does what that slot does.
TEST(HostInterface, ServicesSitAtTheirSlots)
{
    reset_host();
    new_project(10);
    const char* table = (const char*)host_functions();
    // Offsets count bytes, hence the char pointer: 0x10 is the fifth 4-byte slot. A slot comes
    // back as a bare void*, so the compiler cannot check the typedefs below against it; each must
    // match its service by hand.
    auto slot = [&](int offset) { return *(void* const*)(table + offset); };
    EditHandle e = edit_handle();
    typedef int (*EditOnly)(EditHandle);
    typedef int (*EditInt)(EditHandle, int);
    typedef int (*EditIntInt)(EditHandle, int, int);
    typedef int (*EditIntPtr)(EditHandle, int, void*);
    typedef int (*EditPtrPtr)(EditHandle, int*, int*);
    typedef int (*EditPtr)(EditHandle, void*);
    typedef int (*Table)(FilterTable*);
    typedef int (*TableKeyInt)(FilterTable*, const char*, int);
    typedef FilterTable* (*Index)(int);
    typedef int (*Shortcut6)(FilterTable*, const char*, HWND, int, int, int);

    Project& p = host().project;
    // 4 differs from the total of 10 and from the 1 of has_project, so a neighbouring slot called
    // by mistake gives a visibly wrong answer.
    p.current = 4;
    EXPECT_EQ(1, ((EditOnly)slot(0x10))(e)) << "has_project";
    EXPECT_EQ(4, ((EditOnly)slot(0x18))(e)) << "current_frame";
    EXPECT_EQ(10, ((EditOnly)slot(0x1c))(e)) << "frame_total";
    EXPECT_EQ(1, ((EditInt)slot(0x24))(e, 7));
    EXPECT_EQ(7, p.current) << "jump_to_frame";
    EXPECT_EQ(12, ((EditInt)slot(0x28))(e, 12)) << "set_frame_total";
    EXPECT_EQ(12, frame_count());
    ((EditIntInt)slot(0x2c))(e, 1, 2);
    // duplicate_frame replaces the whole frame, so frame 1 takes on identity 2. duplicate_picture,
    // called next, changes only the picture: frame 3 keeps identity 3 and shows picture 5.
    EXPECT_EQ(2, p.frames[1].identity) << "duplicate_frame";
    ((EditIntInt)slot(0x30))(e, 3, 5);
    EXPECT_EQ(3, p.frames[3].identity) << "duplicate_picture keeps the frame";
    EXPECT_EQ(5, p.frames[3].picture);
    FrameState s = {};
    EXPECT_EQ(1, ((EditIntPtr)slot(0x40))(e, 6, &s)) << "read_frame_state";
    // The state is read, changed in one bit and written back whole, because the host compares the
    // other words with what it handed out.
    s.frame_flags |= 0x02;
    EXPECT_EQ(1, ((EditIntPtr)slot(0x44))(e, 6, &s)) << "write_frame_state";
    EXPECT_TRUE(frame_marked(6));
    SourceInfo info = {};
    EXPECT_EQ(1, ((EditPtr)slot(0x5c))(e, &info)) << "read_source_info";
    EXPECT_EQ(p.sample_rate, info.sample_rate);
    FilterTable other = {};
    host().disabled[&other] = true;
    EXPECT_EQ(0, ((Table)slot(0x64))(&other)) << "filter_enabled";
    // The buffer needs room for every channel, but the service returns samples per channel: with 2
    // channels it fills twice as many values as it reports.
    std::vector<int16_t> sound(samples_per_frame() * p.channel_count);
    EXPECT_EQ(samples_per_frame(), ((EditIntPtr)slot(0x6c))(e, 2, sound.data()));
    EXPECT_EQ(frame_audio(2), sound) << "read_filtered_audio";
    // Written before it is read, although its slot comes later, so that read_selection has a known
    // range of 3 to 8 to return.
    EXPECT_EQ(1, ((EditIntInt)slot(0x74))(e, 3, 8)) << "write_selection";
    int a = -1, b = -1;
    EXPECT_EQ(1, ((EditPtrPtr)slot(0x70))(e, &a, &b)) << "read_selection";
    EXPECT_EQ(3, a);
    EXPECT_EQ(8, b);
    other.title = "other";
    EXPECT_EQ(1, ((TableKeyInt)slot(0x8c))(&other, "k", 42)) << "save_setting";
    // Getting 42 and not the 5 passed in shows that the stored value was found.
    EXPECT_EQ(42, ((TableKeyInt)slot(0x88))(&other, "k", 5)) << "load_setting";
    HostInfo hi = {};
    EXPECT_EQ(1, ((EditPtr)slot(0xa0))(e, &hi)) << "read_host_info";
    EXPECT_EQ(p.frame_limit, hi.frame_limit);
    add_filter(&other);
    // add_filter appends, so the new table is at the last index. It is a local variable and must
    // leave the list again before the test returns.
    EXPECT_EQ(&other, ((Index)slot(0xa4))((int)host().filters.size() - 1)) << "filter_by_index";
    remove_filter(&other);
    EXPECT_EQ(1, ((EditOnly)slot(0x10c))(e));
    EXPECT_EQ(1, p.undo_points) << "push_undo";
    EXPECT_EQ(1, ((Shortcut6)slot(0x110))(&other, "x", nullptr, 77, 'X', 2));
    EXPECT_NE(nullptr, find_shortcut(&other, 77)) << "add_shortcut_command";
    // Drops the entry registered for the local table, which must not outlast this test.
    host().shortcuts.clear();
    Plugin* blacken = load_named("blacken");
    ASSERT_NE(nullptr, blacken);
    // Loading may already have caused redraws, so only the increase of one counts.
    int before = blacken->redraw_calls;
    ((Table)slot(0x54))(blacken->table);
    EXPECT_EQ(before + 1, blacken->redraw_calls) << "redraw_filter_window";
    unload_plugin(blacken);
}

// What the host takes as a plug-in breaking its contract is logged, so that
// the test that saw it fails.
TEST(HostInterface, ForeignHandlesAndForeignBitsAreViolations)
{
    reset_host();
    new_project(5);
    HostFunctions* f = host_functions();
    // The address of a local serves as a handle that is not null and yet not the host's own, which
    // the log has to tell apart from a null one.
    int frame = 0;
    f->has_project(nullptr);
    f->current_frame((EditHandle)&frame);
    FrameState s = {};
    ASSERT_TRUE(f->read_frame_state(edit_handle(), 2, &s));
    s.frame_flags ^= 0x02;
    f->write_frame_state(edit_handle(), 2, &s);   // the mark alone: fine
    // Byte 4 of the state lies in the word at offset 0x04, the one named in the expected sentence.
    // The mark flipped before it was already accepted and must not be reported again.
    s.reserved_00[1] ^= 0x10;
    f->write_frame_state(edit_handle(), 2, &s);
    HostInfo info;
    f->read_host_info(nullptr, &info);            // the filter count needs no edit: fine
    const struct {
        ViolationKind kind;
        const char* sentence;
    } expected[] = {
        {VIOLATION_FOREIGN_EDIT_HANDLE, "has_project got a null edit handle"},
        {VIOLATION_FOREIGN_EDIT_HANDLE, "current_frame got a foreign edit handle"},
        {VIOLATION_STATUS_REWRITTEN, "write_frame_state of frame 2 changed word 0x04"},
    };
    std::vector<Violation> seen = take_violations();
    // Exactly three also proves that the two calls marked as fine logged nothing, and it keeps the
    // loop below inside expected.
    ASSERT_EQ(3u, seen.size());
    for (size_t n = 0; n < seen.size(); ++n) {
        SCOPED_TRACE(seen[n].sentence);
        EXPECT_EQ(expected[n].kind, seen[n].kind);
        EXPECT_NE(std::string::npos, seen[n].sentence.find(expected[n].sentence));
    }
}

// A plug-in that writes through a null pointer on a message: Wine's
// dispatch would swallow the fault; the host's guard ends the call, names
// it, and the plug-in stays usable.
TEST(HostInterface, AFaultInACallbackIsCaughtAndNamed)
{
    char dir[MAX_PATH] = "";
    // GTEST_SKIP returns from the test, so without the variable the host is left untouched.
    if (!GetEnvironmentVariableA("FAULTY_PLUGIN_DIR", dir, sizeof dir))
        GTEST_SKIP() << "no faulty plug-ins here";
    reset_host();
    new_project(5);
    Plugin* p = load_plugin(std::string(dir) + "\\faulty_crash.dll");
    ASSERT_NE(nullptr, p);
    // The message and its two parameters have distinct values, so each can be recognised in the
    // logged sentence. The call has to return here even though the callback faulted.
    SendMessageA(p->window, 0x0ABC, 0x12, 0x34);
    std::vector<Violation> seen = take_violations();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(VIOLATION_FAULT, seen[0].kind) << seen[0].sentence;
    // 0xc0000005 is the Windows code for an access violation, which a write through a null pointer
    // raises.
    EXPECT_NE(std::string::npos, seen[0].sentence.find("fault 0xc0000005")) << seen[0].sentence;
    EXPECT_NE(std::string::npos, seen[0].sentence.find("on_window_message(message 0x0abc, wparam "
                                                        "0x12, lparam 0x34) of faulty crash"))
        << seen[0].sentence;
    // Empties the call log, so the single has_project call counted below can only come from the
    // press.
    clear_log();
    press(p, CHECKBOX_ID_BASE);
    EXPECT_EQ(1u, calls_of(SVC_HAS_PROJECT).size()) << "the next message reaches it";
    unload_plugin(p);
}

// A press that writes one past checkbox_values: the host's guard words
// show it after the callback, as filter-check reports it, and are put back.
TEST(HostInterface, AWritePastTheValueArraysIsAViolation)
{
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("FAULTY_PLUGIN_DIR", dir, sizeof dir))
        GTEST_SKIP() << "no faulty plug-ins here";
    reset_host();
    Plugin* p = load_plugin(std::string(dir) + "\\faulty_values.dll");
    ASSERT_NE(nullptr, p);
    // Also empties the list, so the one violation expected later belongs to the press and not to
    // loading.
    EXPECT_TRUE(take_violations().empty()) << "nothing before the press";
    press(p, CHECKBOX_ID_BASE);
    std::vector<Violation> seen = take_violations();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(VIOLATION_VALUE_OVERRUN, seen[0].kind) << seen[0].sentence;
    // Entries run from 0 to checkbox_count - 1, so the index just past them equals the count. With
    // 2 checkboxes the text reads "checkbox_values[2] (past its 2 entries) was set to 0".
    const std::string past = "checkbox_values[" + std::to_string(p->table->checkbox_count) +
                             "] (past its " + std::to_string(p->table->checkbox_count) +
                             " entries) was set to 0";
    EXPECT_NE(std::string::npos,
              seen[0].sentence.find("on_window_message of faulty values: " + past))
        << seen[0].sentence;
    // Were the guard word left at 0, the same overrun would still show on a later check and be
    // blamed on a callback that did nothing wrong.
    EXPECT_EQ("", value_overruns(p)) << "the guard words are back";
    unload_plugin(p);
}

}  // namespace
