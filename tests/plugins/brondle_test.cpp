// The frame edit commands in our host: the insert of the selected frames,
// told apart by identity, and the picture copies, told apart by picture.
#include <gtest/gtest.h>

#include "contract_rows.h"
#include "project_view.h"
#include "testhost.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace testhost;

namespace {

// Presses the five buttons of the brondle plug-in in the test host and compares the project
// afterwards with the expected one. Two lists describe a project: identities() tells which frame
// stands at each position, and pictures() which picture each frame shows, so an insert changes the
// first and a picture copy only the second. The tests set the selection and current frame, send
// the command through press(), then read the result, the two lists, the undo points and, in
// places, the log of host calls. The plug-in is shared by the suite; host and a project of 100
// frames are made anew for each test, and table-driven tests make a new project for each row.
const char* const NAME = "brondle";
std::string command(int id) { return control_name(NAME, id); }

// The buttons, in record order; traces name them as the record does.
const int INSERT = CHECKBOX_ID_BASE, STEP_FORWARD = CHECKBOX_ID_BASE + 1, STEP_BACKWARD = CHECKBOX_ID_BASE + 2;
const int COPY_TO_END = CHECKBOX_ID_BASE + 3, COPY_TO_START = CHECKBOX_ID_BASE + 4;

class Brondle : public testing::Test {
protected:
    static void SetUpTestSuite() { plugin = load_named(NAME); }
    static void TearDownTestSuite()
    {
        unload_plugin(plugin);
        plugin = nullptr;
    }
    void SetUp() override
    {
        // Fatal, so a test body does not run with a plug-in that failed to load.
        ASSERT_NE(nullptr, plugin);
        reset_host();
        new_project(100);
    }
    // Holds for each test on top of its own checks: no command may name a frame outside the
    // project to the host, even when it is refused.
    void TearDown() override { EXPECT_EQ(0, host().outside_frame_calls); }

    static Plugin* plugin;
};

Plugin* Brondle::plugin = nullptr;

TEST_F(Brondle, RegistersItsFiveCommands)
{
    // An empty string means the shortcuts agree with these rows; otherwise the text that comes
    // back is shown in the failure.
    EXPECT_EQ("", shortcut_mismatch(plugin, {
                      {INSERT, VK_INSERT, 2},
                      {STEP_FORWARD, VK_RIGHT, 6},
                      {STEP_BACKWARD, VK_LEFT, 6},
                      {COPY_TO_END, VK_NEXT, 6},
                      {COPY_TO_START, VK_PRIOR, 6},
                  }));
}

struct InsertCase {
    const char* what;
    int frame_limit;
    int frames_granted;  // -1: whatever the limit allows
    int start, end, current;
    // Written with runs() as inclusive ranges joined in order: {0, 2}, {10, 14}, {3, 99} is frames
    // 0 to 2, copies of 10 to 14, then the old frames from 3 on, 105 in total.
    std::vector<int> identities;  // afterwards
    // The selection moves by the number of frames really inserted when the insert falls before it:
    // 10 to 14 becomes 15 to 19 after five frames, but 12 to 16 after two. With the current frame
    // on its start, inside it or after it, the numbers stay as they were.
    int new_start, new_end;
    LRESULT result;
};

TEST_F(Brondle, InsertsACopyOfTheSelectionAtTheCurrentFrame)
{
    // Inserting inside the selection is the delicate row: at 12, frames 12 to 14 are both part of
    // the source and pushed back by the gap, yet the copies must still be 10 to 14 in order.
    // Position 12 then holds 10, position 16 holds 14, and the old frame 12 stands at 17.
    const InsertCase cases[] = {
        {"before the selection", 100000, -1, 10, 14, 3,
         runs({{0, 2}, {10, 14}, {3, 99}}), 15, 19, 1},
        {"after the selection", 100000, -1, 10, 14, 50,
         runs({{0, 49}, {10, 14}, {50, 99}}), 10, 14, 1},
        {"inside the selection", 100000, -1, 10, 14, 12,
         runs({{0, 11}, {10, 14}, {12, 99}}), 10, 14, 1},
        {"on the selection's start", 100000, -1, 10, 14, 10,
         runs({{0, 9}, {10, 14}, {10, 99}}), 10, 14, 1},
        {"one frame on the last frame", 100000, -1, 0, 0, 99,
         runs({{0, 98}, {0, 0}, {99, 99}}), 0, 0, 1},
        {"growing up to the limit", 105, -1, 10, 14, 3,
         runs({{0, 2}, {10, 14}, {3, 99}}), 15, 19, 1},
        // The host grants fewer: the gap takes the selection's first frames.
        {"cut short by the limit", 102, -1, 10, 14, 3,
         runs({{0, 2}, {10, 11}, {3, 99}}), 12, 16, 1},
        {"cut short inside the selection", 102, -1, 10, 14, 12,
         runs({{0, 11}, {10, 11}, {12, 99}}), 10, 14, 1},
        {"cut short by the host", 100000, 3, 10, 14, 50,
         runs({{0, 49}, {10, 12}, {50, 99}}), 10, 14, 1},
        // Nothing at all.
        {"at the limit", 100, -1, 10, 14, 3, runs({{0, 99}}), 10, 14, 0},
        {"over the limit", 90, -1, 10, 14, 3, runs({{0, 99}}), 10, 14, 0},
        {"no frame granted", 100000, 0, 10, 14, 3, runs({{0, 99}}), 10, 14, 0},
        {"reversed selection", 100000, -1, 14, 10, 3, runs({{0, 99}}), 14, 10, 0},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        new_project(100);
        // Cleared for each row, since the checks on host calls below must see the calls of this
        // press alone.
        clear_log();
        host().project.frame_limit = c.frame_limit;
        host().frames_granted = c.frames_granted;
        select_frames(c.start, c.end);
        host().project.current = c.current;
        EXPECT_EQ(c.result, press(plugin, INSERT));
        EXPECT_EQ(c.identities, identities());
        EXPECT_EQ(c.new_start, host().project.selection_start);
        EXPECT_EQ(c.new_end, host().project.selection_end);
        EXPECT_EQ(c.current, host().project.current);
        // Unlike the step and copy commands, a successful insert sets no undo point either.
        EXPECT_EQ(0, host().project.undo_points);
        EXPECT_EQ(0, host().outside_frame_calls);
        if (c.result == 0) {
            EXPECT_EQ(0u, calls_of(SVC_DUPLICATE_FRAME).size());
            EXPECT_EQ(0u, calls_of(SVC_WRITE_SELECTION).size());
        }
        // The project is asked to grow by the selection, never past the limit.
        std::vector<int> asked;
        for (const LoggedCall& call : calls_of(SVC_SET_FRAME_TOTAL)) asked.push_back(call.args[0]);
        int n = c.end - c.start + 1;
        // With selection 10 to 14 and limit 102 the request is min(105, 102) = 102. A host that
        // grants no frame is still asked once, although the result is 0; at the limit, over it or
        // with a reversed selection, the plug-in must give up before asking.
        if (c.result != 0 || c.frames_granted == 0)
            EXPECT_EQ(std::vector<int>{std::min(100 + n, c.frame_limit)}, asked);
        else
            EXPECT_TRUE(asked.empty());
    }
    host().frames_granted = -1;
}

TEST_F(Brondle, InsertRefusedByTheHostChangesNothing)
{
    // One service fails in each round. Whichever it is, the insert must stop before it duplicates
    // a frame or writes the selection, so that no half-done insert is left behind.
    for (Service refused : {SVC_READ_HOST_INFO, SVC_READ_SELECTION, SVC_SET_FRAME_TOTAL}) {
        SCOPED_TRACE(service_name(refused));
        new_project(100);
        clear_log();
        select_frames(10, 14);
        host().project.current = 3;
        set_failing(refused);
        EXPECT_EQ(0, press(plugin, INSERT));
        // Switched off again so that the next round has a single failing service.
        set_failing(refused, false);
        EXPECT_EQ(runs({{0, 99}}), identities());
        EXPECT_EQ(10, host().project.selection_start);
        EXPECT_EQ(14, host().project.selection_end);
        EXPECT_EQ(0u, calls_of(SVC_DUPLICATE_FRAME).size());
        EXPECT_EQ(0u, calls_of(SVC_WRITE_SELECTION).size());
    }
}

// A host that grows the project by three frames more than it was asked.
decltype(HostFunctions::set_frame_total) real_set_frame_total;
// Calls the saved function, not the table entry, which points back here during the test and would
// recurse without end.
int grant_three_more(EditHandle edit, int count) { return real_set_frame_total(edit, count + 3); }

// The insert fills only the gap it asked for; the frames the host added
// beyond it stay at the end as the host made them.
TEST_F(Brondle, InsertWhenTheHostGrantsMoreThanAsked)
{
    // Must be saved before the entry is replaced, because grant_three_more() forwards to it.
    real_set_frame_total = host().functions.set_frame_total;
    host().functions.set_frame_total = grant_three_more;
    select_frames(10, 14);
    host().project.current = 3;
    // The result is kept and checked later, so the host's own function is back in the table before
    // the first expectation. The plug-in asks for 105 frames and gets 108: five fill the gap at 3
    // to 7, and 105 to 107 remain at the end.
    const LRESULT result = press(plugin, INSERT);
    host().functions.set_frame_total = real_set_frame_total;
    EXPECT_EQ(1, result);
    EXPECT_EQ(runs({{0, 2}, {10, 14}, {3, 99}, {105, 107}}), identities());
    EXPECT_EQ(15, host().project.selection_start);
    EXPECT_EQ(19, host().project.selection_end);
    EXPECT_EQ(3, host().project.current);
}

// A selection reaching past the project: a command that would name a
// frame outside it does nothing; an edge inside it still counts.
TEST_F(Brondle, SelectionPastTheProject)
{
    struct Row {
        const char* command;
        int id, start, end, current;
        LRESULT result;
        std::vector<int> pictures;   // afterwards
        int ends_on;
    };
    // Each command is judged by the frames it uses. With 10 to 150, copying to the end is refused
    // because 150 is no frame, while copying to the start still works from frame 4 and overwrites
    // 5 to 10. The insert needs the whole range inside the project, and 100 is already one past
    // the last frame.
    const Row rows[] = {
        {"選択終了フレームまで画像をコピー", COPY_TO_END, 10, 150, 4, 0, runs({{0, 99}}), 4},
        {"選択終了フレームまで画像をコピー", COPY_TO_END, -20, -5, 4, 0, runs({{0, 99}}), 4},
        {"選択開始フレームまで画像をコピー", COPY_TO_START, -5, 20, 30, 0, runs({{0, 99}}), 30},
        {"選択開始フレームまで画像をコピー", COPY_TO_START, 10, 150, 4, 1,
         runs({{0, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {11, 99}}), 10},
        {"選択範囲のフレームを挿入", INSERT, 10, 150, 3, 0, runs({{0, 99}}), 3},
        {"選択範囲のフレームを挿入", INSERT, -5, 4, 50, 0, runs({{0, 99}}), 50},
        {"選択範囲のフレームを挿入", INSERT, 100, 100, 50, 0, runs({{0, 99}}), 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.command << " on " << row.start << " to " << row.end
                                        << " from " << row.current);
        new_project(100);
        host().project.selection_start = row.start;
        host().project.selection_end = row.end;
        host().project.current = row.current;
        clear_log();
        EXPECT_EQ(row.result, press(plugin, row.id));
        EXPECT_EQ(row.pictures, pictures());
        // Holds for the successful copy as well, since it replaces pictures and leaves the frames
        // in place.
        EXPECT_EQ(runs({{0, 99}}), identities());
        EXPECT_EQ(row.ends_on, host().project.current);
        // Result and undo points agree here because the one successful row is a copy. A successful
        // insert returns 1 with no undo point and would not fit this line.
        EXPECT_EQ(row.result, host().project.undo_points);
        EXPECT_EQ(0, host().outside_frame_calls);
    }
}

TEST_F(Brondle, StepCarriesThePictureToTheNeighbourAndMovesThere)
{
    struct Row {
        int id, current;
        int target;  // -1: no such frame, nothing happens
    };
    // The last two rows stand on the outer frames, 99 and 0, where a step has no neighbour: it
    // must return 0, stay put and set no undo point.
    const Row rows[] = {
        {STEP_FORWARD, 7, 8},
        {STEP_BACKWARD, 7, 6},
        {STEP_FORWARD, 98, 99},
        {STEP_BACKWARD, 1, 0},
        {STEP_FORWARD, 99, -1},
        {STEP_BACKWARD, 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(command(row.id) + " from " + std::to_string(row.current));
        new_project(100);
        host().project.current = row.current;
        const std::vector<int> before = pictures();
        std::vector<int> expected = before;
        // In a new project each frame shows the picture of its own number, so the current frame's
        // number is also the picture its neighbour receives.
        if (row.target >= 0) expected[row.target] = row.current;
        EXPECT_EQ(row.target >= 0 ? 1 : 0, press(plugin, row.id));
        EXPECT_EQ(expected, pictures());
        EXPECT_EQ(runs({{0, 99}}), identities()) << "only the picture is copied";
        EXPECT_EQ(row.target >= 0 ? row.target : row.current, host().project.current);
        EXPECT_EQ(row.target >= 0 ? 1 : 0, host().project.undo_points);
        if (row.target >= 0) {
            EXPECT_EQ(before, host().project.undo_pictures) << "the undo point comes before the copy";
        }
    }
}

TEST_F(Brondle, RepeatedStepsCarryOnePictureAlong)
{
    host().project.current = 20;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(1, press(plugin, STEP_FORWARD));
    EXPECT_EQ(23, host().project.current);
    // Each step copies from the frame the previous one moved to. Frame 21 already shows picture
    // 20, so 22 and 23 receive 20 too, and the pictures from 24 on are untouched.
    EXPECT_EQ(runs({{0, 20}, {20, 20}, {20, 20}, {20, 20}, {24, 99}}), pictures());
    EXPECT_EQ(3, host().project.undo_points);
}

TEST_F(Brondle, CopiesThePictureUpToTheSelectionEdge)
{
    struct Row {
        int id, current;
        // The range runs from the current frame towards the edge, with the edge included and the
        // current frame left out. From 4 to the end at 20 it is 5 to 20; from 25 back to 20 it is
        // 20 to 24. On the edge itself it is empty, written as 20 to 19.
        int first, last;  // frames overwritten; first > last: none
        // Equal to last in each row, so a backward copy ends just before the frame it started
        // from: from 25 it stops on 24, not on 20. With an empty range it still moves back one
        // frame.
        int ends_on;
    };
    // Selection 10 to 20 in every row.
    const Row rows[] = {
        {COPY_TO_END, 4, 5, 20, 20},
        {COPY_TO_END, 25, 20, 24, 24},
        {COPY_TO_START, 4, 5, 10, 10},
        {COPY_TO_START, 15, 10, 14, 14},
        {COPY_TO_END, 20, 20, 19, 19},
        {COPY_TO_START, 10, 10, 9, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(command(row.id) + " from " + std::to_string(row.current));
        new_project(100);
        select_frames(10, 20);
        host().project.current = row.current;
        const std::vector<int> before = pictures();
        std::vector<int> expected = before;
        // Does not run when first is greater than last, which leaves the expected pictures equal
        // to those before.
        for (int f = row.first; f <= row.last; ++f) expected[f] = row.current;
        clear_log();
        EXPECT_EQ(1, press(plugin, row.id));
        EXPECT_EQ(expected, pictures());
        EXPECT_EQ(before, host().project.undo_pictures) << "the undo point comes before the copies";
        EXPECT_EQ(runs({{0, 99}}), identities());
        EXPECT_EQ(row.ends_on, host().project.current);
        // First to the frame before the current one (or 0), then to the last
        // frame copied; the copies in ascending order, from the current frame.
        std::vector<int> jumps, copies;
        for (const LoggedCall& call : calls_of(SVC_JUMP_TO_FRAME)) jumps.push_back(call.args[0]);
        // From frame 4 to the end these are 3, then 20. From 20, with nothing to copy, both jumps
        // go to 19.
        EXPECT_EQ((std::vector<int>{std::max(row.current - 1, 0), row.ends_on}), jumps);
        std::vector<int> expected_copies;
        for (const LoggedCall& call : calls_of(SVC_DUPLICATE_PICTURE)) {
            copies.push_back(call.args[0]);
            // The source stays the original current frame for each copy; the frames just written
            // are not used as a source in turn.
            EXPECT_EQ(row.current, call.args[1]);
        }
        for (int f = row.first; f <= row.last; ++f) expected_copies.push_back(f);
        EXPECT_EQ(expected_copies, copies);
        EXPECT_EQ(1, host().project.undo_points) << "one undo point, even for no frames";
        EXPECT_EQ(10, host().project.selection_start);
        EXPECT_EQ(20, host().project.selection_end);
    }
}

TEST_F(Brondle, CopyToAnEdgeFromFrameZero)
{
    // Frame 0 is the case where the frame before the current one does not exist. The command must
    // end on 0 instead of -1, and although nothing is copied it still returns 1 and sets its undo
    // point.
    select_frames(0, 0);
    EXPECT_EQ(1, press(plugin, COPY_TO_START));
    EXPECT_EQ(runs({{0, 99}}), pictures());
    EXPECT_EQ(0, host().project.current);
    EXPECT_EQ(1, host().project.undo_points);
}

TEST_F(Brondle, CopyToAnEdgeWithoutASelectionDoesNothing)
{
    // When the selection cannot be read there is no edge to copy to, so both commands must return
    // 0 before they move or set an undo point.
    set_failing(SVC_READ_SELECTION);
    host().project.current = 4;
    for (int id : {COPY_TO_END, COPY_TO_START}) {
        EXPECT_EQ(0, press(plugin, id));
        EXPECT_EQ(runs({{0, 99}}), pictures());
        EXPECT_EQ(4, host().project.current);
        EXPECT_EQ(0, host().project.undo_points);
    }
}

// has_project is what decides: a host that answers 0 there while its other
// services still answer for frames gets nothing done either.
TEST_F(Brondle, NothingHappensWithoutAProject)
{
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "project closed" : "has_project answers 0");
        new_project(100);
        select_frames(10, 20);
        host().project.current = 30;
        if (closed) close_project();
        else set_failing(SVC_HAS_PROJECT);
        clear_log();
        // Relies on the five button numbers being consecutive from INSERT to COPY_TO_START. A
        // button placed outside that range would be skipped here without notice.
        for (int id = INSERT; id <= COPY_TO_START; ++id) {
            SCOPED_TRACE(command(id));
            EXPECT_EQ(0, press(plugin, id));
            const Shortcut* s = find_shortcut(plugin->table, id);
            ASSERT_NE(nullptr, s);
            EXPECT_EQ(0, invoke_shortcut(*s));
        }
        set_failing(SVC_HAS_PROJECT, false);
        EXPECT_EQ(0, host().project.undo_points);
        EXPECT_EQ(0u, calls_of(SVC_SET_FRAME_TOTAL).size());
        EXPECT_EQ(0u, calls_of(SVC_DUPLICATE_PICTURE).size());
        EXPECT_EQ(0u, calls_of(SVC_JUMP_TO_FRAME).size());
        // When only has_project fails, the frames are still there and can be compared. A closed
        // project leaves none to look at, so that round rests on the results, the undo count and
        // the logged calls.
        if (!closed) {
            EXPECT_EQ(runs({{0, 99}}), identities());
            EXPECT_EQ(runs({{0, 99}}), pictures());
            EXPECT_EQ(30, host().project.current);
        }
    }
}

// Shortcuts and any notification code take the button's path.
TEST_F(Brondle, ShortcutAndAnyNotificationDoWhatTheButtonDoes)
{
    for (int id = INSERT; id <= COPY_TO_START; ++id) {
        SCOPED_TRACE(command(id));
        const Shortcut* s = find_shortcut(plugin->table, id);
        ASSERT_NE(nullptr, s);
        ProjectView before, views[3];
        LRESULT results[3];
        // Each way starts from an identical project, so any difference between the views comes
        // from how the command was sent.
        for (int way = 0; way < 3; ++way) {
            new_project(100);
            select_frames(10, 20);
            // Outside the selection and away from both ends of the project, so that each of the
            // five commands has something to do: the steps reach 31 and 29, and the copies
            // overwrite 20 to 29 or 10 to 29.
            host().project.current = 30;
            before = project_view();
            if (way == 0) results[way] = press(plugin, id);
            if (way == 1) results[way] = invoke_shortcut(*s);
            // The low word carries the button and the high word the notification code. A plain
            // click has code 0, so 1 stands for some other notification.
            if (way == 2) results[way] = send_message(plugin, WM_COMMAND, MAKEWPARAM(id, 1), 0);
            views[way] = project_view();
        }
        EXPECT_EQ(1, results[0]);
        // Guards the comparison below, which would also pass if no way had done anything.
        EXPECT_FALSE(views[0] == before) << "the command had an effect to compare";
        for (int way = 1; way < 3; ++way) {
            EXPECT_EQ(results[0], results[way]) << way;
            EXPECT_EQ(views[0], views[way]) << way;
        }
    }
}

TEST_F(Brondle, IgnoresOtherMessages)
{
    host().project.current = 7;
    ProjectView before = project_view();
    // The numbers just past the last button and just before the first, to catch a range check that
    // is off by one at either end.
    EXPECT_EQ(0, send_message(plugin, WM_COMMAND, MAKEWPARAM(CHECKBOX_ID_BASE + 5, 0), 0));
    EXPECT_EQ(0, send_message(plugin, WM_COMMAND, MAKEWPARAM(CHECKBOX_ID_BASE - 1, 0), 0));
    EXPECT_EQ(0, send_message(plugin, MSG_SETTING_CHANGED, 0, 0));
    EXPECT_EQ(before, project_view());
}

}  // namespace
