// The layer visibility toggles against the timeline stand-in: the button
// switches the covered, ticked layers between shown and hidden; a right
// click sets all checkboxes; the window follows the covered count.
#include "import_hook.h"
#include "timeline_tool_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace testhost;

namespace {

const int TOGGLE = CHECKBOX_ID_BASE;   // the host's button of checkbox 0
const int COUNT = 0;        // slider "切替数"
const char COMPACT_KEY[] = "レイヤー表示切替/compact";
const char COUNT_KEY[] = "レイヤー表示切替/count";

std::vector<std::string>& debug_lines = tool_debug_lines;

// What the shared timeline tool tests need to know of druzet. The height loss belongs to the
// default count of 15: 4 pixels plus 20 for each of the 15 rows left uncovered, 304 in all.
struct LayerTogglesTool {
    static constexpr const char* name = "druzet";
    static constexpr int compact_width = 80;
    static constexpr bool reads_layer_height = true;
    static constexpr bool compact_at_start = false;
    static constexpr int height_loss = 304;   // 15 rows covered
    static constexpr const char* label_prefix = "";
    static constexpr int first_captioned = 0, end_captioned = 0;   // it writes no captions
    static constexpr int button = TOGGLE;
    static constexpr int outside_ids[] = {TOGGLE + 1, TOGGLE - 1, SETTINGS_EXTRA_CONTROL_ID};
    static constexpr int settle_ms = 30;   // the clicks are posted
};
INSTANTIATE_TYPED_TEST_SUITE_P(LayerToggles, TimelineSkeleton, LayerTogglesTool);
class LayerToggles : public TimelineToolTest<LayerTogglesTool> {
protected:
    static void press_toggle()
    {
        press(tool, TOGGLE);
        pump(30);   // the clicks are posted
    }
    static std::vector<int> hidden_layers()
    {
        std::vector<int> out;
        for (int i = 1; i <= TIMELINE_LAYERS; ++i)
            if (timeline().hidden[i]) out.push_back(i);
        return out;
    }
    // Sets all 30 checkboxes, so those not listed are cleared whatever their state was. Index 0 is
    // the button and is left out.
    static void only_ticked(std::initializer_list<int> layers)
    {
        for (int i = 1; i <= 30; ++i)
            set_checkbox(tool, i, std::find(layers.begin(), layers.end(), i) != layers.end());
    }
    // Counts by the values the plug-in reads, and on the way checks that each drawn control agrees
    // with its value. A mismatch fails the test but does not stop the count.
    static int ticked_count()
    {
        int n = 0;
        for (int i = 1; i <= 30; ++i) {
            bool on = tool->checkbox_values[i] != 0;
            bool shown = SendMessageA(tool->checkbox_controls[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
            EXPECT_EQ(on, shown) << "checkbox " << i << " as drawn";
            n += on;
        }
        return n;
    }
};

// Relies on the record's defaults: a count of 15 and every layer ticked.
TEST_F(LayerToggles, DefaultsToggleTheFirstFifteenLayersInOrder)
{
    press_toggle();
    std::vector<int> first15;
    for (int i = 1; i <= 15; ++i) first15.push_back(i);
    EXPECT_EQ(first15, timeline().toggled);
    EXPECT_EQ(first15, hidden_layers());
    ASSERT_EQ(15u, timeline().clicks.size());
    EXPECT_EQ(58, timeline().clicks[0].y);
    EXPECT_EQ(89, timeline().clicks[1].y);
    EXPECT_EQ(492, timeline().clicks[14].y);
    // Each layer: a press then a release at x 0, both with the left button's flag.
    const std::vector<MouseInput>& mouse = timeline().mouse;
    ASSERT_EQ(30u, mouse.size());
    // Two messages belong to each layer, so i / 2 is the row and i % 2 tells press from release.
    // For i = 29 that is the release on row 14, at 58 + 31 * 14 = 492.
    for (size_t i = 0; i < mouse.size(); ++i) {
        EXPECT_EQ((UINT)(i % 2 ? WM_LBUTTONUP : WM_LBUTTONDOWN), mouse[i].message) << i;
        EXPECT_EQ((WPARAM)MK_LBUTTON, mouse[i].wparam) << i;
        EXPECT_EQ(0, mouse[i].point.x) << i;
        EXPECT_EQ(58 + 31 * (int)(i / 2), mouse[i].point.y) << i;
    }
    // One line per press of the button, not per layer; its 31 is the row spacing seen in the
    // clicks above.
    ASSERT_EQ(1u, debug_lines.size());
    EXPECT_EQ("0 31", debug_lines[0]);
}

// The click lands at 58 + 31 = 89, the second row: an unticked layer is skipped but still takes up
// its row. The toggled list keeps both presses, hence 2 twice.
TEST_F(LayerToggles, Count3WithOnly02HidesLayer2AndASecondPressShowsIt)
{
    set_slider(tool, COUNT, 3);
    only_ticked({2});
    press_toggle();
    EXPECT_EQ(std::vector<int>{2}, hidden_layers());
    ASSERT_EQ(1u, timeline().clicks.size());
    EXPECT_EQ(89, timeline().clicks[0].y);
    press_toggle();
    EXPECT_TRUE(hidden_layers().empty());
    EXPECT_EQ((std::vector<int>{2, 2}), timeline().toggled);
}

// Small_layer values outside 0 to 2 count as the nearest end: -1 logs the same line as 0, and 7
// the same as 2.
TEST_F(LayerToggles, ClickPointsFollowTheTimelinesRowHeight)
{
    struct Case {
        int small_layer;
        const char* line;
    } cases[] = {{0, "0 31"}, {1, "1 26"}, {2, "2 22"}, {-1, "0 31"}, {7, "2 22"}};
    set_slider(tool, COUNT, 30);
    for (const Case& c : cases) {
        // Clicks and toggles add up over presses, so without a reset the second round would find
        // 60 clicks instead of 30.
        reset_timeline();
        debug_lines.clear();
        set_small_layer(c.small_layer);
        press_toggle();
        std::vector<int> all;
        for (int i = 1; i <= 30; ++i) all.push_back(i);
        EXPECT_EQ(all, timeline().toggled) << "small_layer " << c.small_layer;
        ASSERT_EQ(30u, timeline().clicks.size());
        for (int row = 1; row <= 30; ++row) {
            EXPECT_EQ(0, timeline().clicks[row - 1].x);
            EXPECT_EQ(layer_switch_point(row).y, timeline().clicks[row - 1].y)
                << "small_layer " << c.small_layer << " row " << row;
        }
        ASSERT_EQ(1u, debug_lines.size());
        EXPECT_EQ(c.line, debug_lines[0]);
    }
}

// Written straight into the value array to get past the slider's maximum of 30. Checkbox indices
// end at 30, so a loop trusting the count would read past them.
TEST_F(LayerToggles, CountBeyondTheCheckboxesStopsAtLayer30)
{
    tool->slider_values[COUNT] = 40;   // more than the host's slider allows
    press_toggle();
    EXPECT_EQ(30u, timeline().toggled.size());
    EXPECT_FALSE(timeline().hidden[31]);
    // Puts the default back by hand, since the static helpers share this tool and it is not this
    // case's own.
    tool->slider_values[COUNT] = 15;
}

// Only the button has a shortcut; the 30 layer checkboxes add none.
TEST_F(LayerToggles, ShortcutDoesWhatTheButtonDoes)
{
    std::vector<Shortcut> shortcuts = shortcuts_of(tool->table);
    ASSERT_EQ(1u, shortcuts.size());
    EXPECT_EQ("表示切替", shortcuts[0].name);
    EXPECT_EQ(TOGGLE, shortcuts[0].id);
    EXPECT_EQ(VK_OEM_7, shortcuts[0].key);
    EXPECT_EQ(2, shortcuts[0].modifiers);
    set_slider(tool, COUNT, 4);
    invoke_shortcut(shortcuts[0]);
    pump(30);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), hidden_layers());
}

// The debug line appears when the row height is read, so its absence shows that the press stopped
// before that and not merely before the clicks.
TEST_F(LayerToggles, NoLayerHeightReadWithoutAProject)
{
    close_project();
    press_toggle();
    EXPECT_TRUE(timeline().toggled.empty());
    EXPECT_TRUE(debug_lines.empty());
}

// Every box takes the opposite of "01". All start ticked, so the first right click clears them and
// the second, on another box, ticks them again.
TEST_F(LayerToggles, RightClickOnAControlSetsAllThirty)
{
    // A real right click on checkbox "07": the control hands the
    // context menu up to the settings window.
    HWND box = tool->checkbox_controls[7];
    SendMessageA(box, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(0, ticked_count());
    send_message(tool, WM_CONTEXTMENU, (WPARAM)tool->checkbox_controls[30], MAKELPARAM(10, 10));
    EXPECT_EQ(30, ticked_count());
    // "01" off decides: all on.
    set_checkbox(tool, 1, false);
    // With 28 boxes still ticked, flipping each box would leave 2 on and flipping the majority
    // would leave none. Only going by "01" gives 30.
    set_checkbox(tool, 2, false);
    send_message(tool, WM_CONTEXTMENU, (WPARAM)box, MAKELPARAM(10, 10));
    EXPECT_EQ(30, ticked_count());
    EXPECT_EQ(0, tool->redraw_requests) << "the window is redrawn through the host service";
}

// Tries both routes, a real right click on the window and the context menu message naming the
// window itself. One box is cleared first so that setting all of them either way would change the
// count of 29.
TEST_F(LayerToggles, RightClickOnTheBackgroundChangesNothing)
{
    set_checkbox(tool, 5, false);
    int redraws = tool->redraw_calls;
    SendMessageA(tool->window, WM_RBUTTONUP, 0, MAKELPARAM(300, 3));
    send_message(tool, WM_CONTEXTMENU, (WPARAM)tool->window, MAKELPARAM(10, 10));
    EXPECT_EQ(29, ticked_count());
    EXPECT_EQ(redraws, tool->redraw_calls);
}

// The window loses 4 pixels plus 20 for each uncovered row: a count of 10 leaves 20 rows out, so 4
// + 400 = 404.
TEST_F(LayerToggles, WindowFollowsTheCoveredCount)
{
    struct Case {
        int count, shorter;
    } cases[] = {{15, 304}, {10, 404}, {30, 4}, {1, 584}};
    for (const Case& c : cases) {
        set_slider(tool, COUNT, c.count);
        EXPECT_EQ(measured.cy - c.shorter, window_size(tool->window).cy) << "count " << c.count;
        EXPECT_EQ(measured.cx, window_size(tool->window).cx);
    }
}

TEST_F(LayerToggles, CompactLayoutNarrowsWindowAndButtonAndHides12000)
{
    HWND button = GetDlgItem(tool->window, TOGGLE);
    HWND extra = GetDlgItem(tool->window, SETTINGS_EXTRA_CONTROL_ID);
    // The button stays in its row of the host's layout: above checkbox "01",
    // which the tool never moves, at the same left edge.
    HWND first_box = tool->checkbox_controls.at(1);
    auto place = [&](HWND control) {
        RECT r = {};
        GetWindowRect(control, &r);
        return r;
    };
    // Same left edge as the box, no overlap with it, and a top at most 24 pixels above the box's.
    auto button_in_its_row = [&] {
        RECT b = place(button), c = place(first_box);
        return b.left == c.left && b.bottom <= c.top && c.top - b.top <= 24;
    };
    EXPECT_TRUE(button_in_its_row());
    double_click_caption(tool);
    EXPECT_TRUE(button_in_its_row()) << "the button keeps its place";
    EXPECT_EQ(80, window_size(tool->window).cx);
    // The compact layout changes the width only; the height still follows the count of 15.
    EXPECT_EQ(measured.cy - 304, window_size(tool->window).cy);
    EXPECT_EQ(56, window_size(button).cx);
    EXPECT_EQ(18, window_size(button).cy);
    EXPECT_FALSE(IsWindowVisible(extra));
    double_click_caption(tool);
    EXPECT_EQ(measured.cx, window_size(tool->window).cx);
    EXPECT_EQ(294, window_size(button).cx);
    EXPECT_TRUE(button_in_its_row());
    EXPECT_TRUE(IsWindowVisible(extra));
}

// Start-up is done by hand here, so that the stored setting is in place before on_init reads it.
TEST_F(LayerToggles, CompactAppliesOnTheFirstNoticeAndBothSettingsAreSaved)
{
    ASSERT_TRUE(fresh_start(false));
    host().settings[COMPACT_KEY] = 1;
    tool->started = true;
    ASSERT_TRUE(call_on_init(tool));
    EXPECT_EQ(measured.cx, window_size(tool->window).cx) << "only the flag is loaded at start";
    EXPECT_EQ(measured.cy, window_size(tool->window).cy);
    // The full notice, with wparam 0, is what applies the loaded flag to the window.
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    EXPECT_EQ(80, window_size(tool->window).cx);
    // Both values now differ from where they began, 12 against the default 15 and compact off
    // against the stored 1, so the checks below can pass only if on_exit writes them.
    set_slider(tool, COUNT, 12);
    double_click_caption(tool);
    EXPECT_TRUE(call_on_exit(tool));
    EXPECT_EQ(0, host().settings[COMPACT_KEY]);
    EXPECT_EQ(12, host().settings[COUNT_KEY]);

    // After on_exit the tool holds no timeline and no host window: a press
    // reaches nothing and a key goes nowhere.
    press(tool, TOGGLE);
    send_message(tool, WM_KEYDOWN, 'A', 1);
    pump(30);
    EXPECT_TRUE(timeline().toggled.empty());
    EXPECT_TRUE(host().forwarded_keys.empty());
    tool->started = false;   // its exit came: the next case loads it afresh
}

}  // namespace
