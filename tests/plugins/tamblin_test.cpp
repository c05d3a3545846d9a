// The scene switcher against the timeline stand-in: buttons, shortcuts and
// the wheel switch the stand-in's scene through its popup; the window
// follows the number of buttons shown and the compact mode.
// Needs a display of its own: its scene buttons open the scene popup, which must become active.
#include "active_window_spy.h"
#include "timeline_tool_fixture.h"

using namespace testhost;

namespace {

const int SHOWN = 0;          // slider "表示数"
const int ROOT = 1;           // slider "Root"
const int BUTTON = CHECKBOX_ID_BASE;     // label of slider n: BUTTON + n

struct SceneSwitcherTool {
    static constexpr const char* name = "tamblin";
    static constexpr int compact_width = 64;
    static constexpr bool reads_layer_height = false;
    static constexpr bool compact_at_start = true;
    static constexpr int height_loss = 510;   // 9 rows shown
    static constexpr const char* label_prefix = "Scene ";
    static constexpr int first_captioned = 2, end_captioned = 32;
    static constexpr int button = BUTTON + 2;   // "01"
    static constexpr int outside_ids[] = {BUTTON + SHOWN, BUTTON + 32, BUTTON - 1, 4000};
    static constexpr int settle_ms = 150;   // a pick runs on 1 ms ticks
};
INSTANTIATE_TYPED_TEST_SUITE_P(SceneSwitcher, TimelineSkeleton, SceneSwitcherTool);
class SceneSwitcher : public TimelineToolTest<SceneSwitcherTool> {
protected:
    // Waits for the scene to switch, then for the pick to end.
    static bool switched()
    {
        bool ok = pump_until([] { return timeline().scene_switches > 0; }, 2000);
        pump(30);
        return ok;
    }
    // Gives a pick time to run out (ten 1 ms ticks, slower under Wine).
    static void settle() { pump(150); }
};

TEST_F(SceneSwitcher, SceneButtonCaptionsFollowTheirSliders)
{
    EXPECT_EQ("Root", window_text(GetDlgItem(tool->window, BUTTON + ROOT)));
    EXPECT_EQ("表示数", window_text(GetDlgItem(tool->window, BUTTON + SHOWN)));
    for (int n = 2; n < 32; ++n)
        EXPECT_EQ("Scene " + std::to_string(n - 1), window_text(GetDlgItem(tool->window, BUTTON + n)))
            << "label " << n;
    set_slider(tool, 6, 40);   // "05"
    EXPECT_EQ("Scene 40", window_text(GetDlgItem(tool->window, CHECKBOX_ID_BASE + 6)));
}

TEST_F(SceneSwitcher, ButtonOfSlider05At40SwitchesToScene40)
{
    set_slider(tool, 6, 40);
    press(tool, CHECKBOX_ID_BASE + 6);
    ASSERT_TRUE(switched());
    EXPECT_EQ(40, timeline().scene);
    EXPECT_EQ(1, timeline().scene_switches);
    EXPECT_FALSE(timeline().popup_open);
    EXPECT_EQ(1, timeline().popup_opens);
    // Only the button-down opens the popup: no release follows it.
    ASSERT_EQ(1u, timeline().mouse.size());
    EXPECT_EQ((UINT)WM_LBUTTONDOWN, timeline().mouse[0].message);
    EXPECT_EQ((WPARAM)MK_LBUTTON, timeline().mouse[0].wparam);
    EXPECT_EQ(8, timeline().mouse[0].point.x);
    EXPECT_EQ(8, timeline().mouse[0].point.y);
    // The list is hidden first, then gets the entry and Enter down and up.
    pump(20);
    std::vector<ListInput> answer = {
        {LB_SETCURSEL, 40, false}, {WM_KEYDOWN, VK_RETURN, false}, {WM_KEYUP, VK_RETURN, false}};
    EXPECT_EQ(answer, timeline().list_input);
}

TEST_F(SceneSwitcher, RootButtonAndItsShortcutSelectScene0)
{
    for (int via_shortcut = 0; via_shortcut < 2; ++via_shortcut) {
        reset_timeline();
        timeline().scene = 7;
        if (via_shortcut) {
            const Shortcut* s = find_shortcut(tool->table, CHECKBOX_ID_BASE + 1);
            ASSERT_NE(nullptr, s);
            EXPECT_EQ('0', s->key);
            invoke_shortcut(*s);
        } else {
            press(tool, CHECKBOX_ID_BASE + 1);
        }
        ASSERT_TRUE(switched()) << "shortcut " << via_shortcut;
        EXPECT_EQ(0, timeline().scene) << "shortcut " << via_shortcut;
    }
}

// The last scene button, "30", is the last id of the range: pressed, and
// as a shortcut command with its id.
TEST_F(SceneSwitcher, ThirtiethSceneButtonSwitchesPressedAndAsAShortcut)
{
    set_slider(tool, 31, 44);
    for (UINT message : {(UINT)WM_COMMAND, MSG_SHORTCUT_COMMAND}) {
        SCOPED_TRACE(message == WM_COMMAND ? "WM_COMMAND from \"30\""
                                           : "MSG_SHORTCUT_COMMAND of \"30\"");
        reset_timeline();
        timeline().scene = 3;
        EXPECT_EQ(0, send_message(tool, message, MAKEWPARAM(BUTTON + 31, 0), 0));
        ASSERT_TRUE(switched());
        EXPECT_EQ(44, timeline().scene);
    }
    reset_timeline();
    press(tool, BUTTON + 31);
    ASSERT_TRUE(switched()) << "a real click";
    EXPECT_EQ(44, timeline().scene);
}

TEST_F(SceneSwitcher, ShortcutTakesTheValueOfItsSliderNow)
{
    set_slider(tool, 4, 21);   // "03", shortcut key "3"
    const Shortcut* s = find_shortcut(tool->table, CHECKBOX_ID_BASE + 4);
    ASSERT_NE(nullptr, s);
    invoke_shortcut(*s);
    ASSERT_TRUE(switched());
    EXPECT_EQ(21, timeline().scene);
}

TEST_F(SceneSwitcher, RegistersTenShortcutsInOrder)
{
    // Registered once, at start; reset_host keeps the registry.
    std::vector<Shortcut> mine = shortcuts_of(tool->table);
    ASSERT_EQ(10u, mine.size());
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(k == 0 ? std::string("Root") : "0" + std::to_string(k), mine[k].name);
        EXPECT_EQ(CHECKBOX_ID_BASE + 1 + k, mine[k].id);
        EXPECT_EQ('0' + k, mine[k].key);
        EXPECT_EQ(4, mine[k].modifiers);
        EXPECT_EQ(tool->window, mine[k].window);
    }
}

TEST_F(SceneSwitcher, WheelStepsToTheNeighbouringSceneWithoutEnter)
{
    struct Case {
        short distance;
        int from, to;
    } cases[] = {
        {120, 5, 4},     // away from the user: previous entry
        {-120, 5, 6},    // towards the user: next entry
        {360, 5, 4},     // one step whatever the distance
        {-720, 48, 49},
        {0, 5, 6},
    };
    for (const Case& c : cases) {
        reset_timeline();
        timeline().scene = c.from;
        EXPECT_EQ(0, send_message(tool, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)c.distance), 0));
        ASSERT_TRUE(switched()) << "distance " << c.distance;
        EXPECT_EQ(c.to, timeline().scene) << "distance " << c.distance;
        EXPECT_EQ(1, timeline().scene_switches);
        pump(20);
        WPARAM key = c.distance > 0 ? VK_UP : VK_DOWN;
        std::vector<ListInput> keys = {{WM_KEYDOWN, key, false}, {WM_KEYUP, key, false}};
        EXPECT_EQ(keys, timeline().list_input) << "distance " << c.distance;
    }
}

// Without a project no pick may start: its timer would look for a popup
// that never comes.
TEST_F(SceneSwitcher, NoPickTimerWithoutAProject)
{
    ActiveWindowSpy* spy = spy_active_window(tool->module);
    ASSERT_NE(nullptr, spy);
    close_project();
    press(tool, CHECKBOX_ID_BASE + 2);
    invoke_shortcut(*find_shortcut(tool->table, CHECKBOX_ID_BASE + 1));
    send_message(tool, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    settle();
    EXPECT_EQ(0, spy->looks) << "no pick timer may run";
    unspy_active_window(tool->module);
}

TEST_F(SceneSwitcher, HeightFollowsTheNumberOfButtonsShown)
{
    struct Case {
        int shown;
        int shorter;   // than the measured height
    } cases[] = {{9, 510}, {30, 6}, {0, 726}, {12, 438}};
    for (const Case& c : cases) {
        set_slider(tool, SHOWN, c.shown);
        EXPECT_EQ(measured.cy - c.shorter, size().cy) << "shown " << c.shown;
        EXPECT_EQ(measured.cx, size().cx) << "shown " << c.shown;
    }
}

TEST_F(SceneSwitcher, OtherSettingNoticesLeaveTheWindowAlone)
{
    set_slider(tool, SHOWN, 20);
    SIZE before = size();
    std::vector<std::string> captions;
    for (HWND label : tool->slider_labels) captions.push_back(window_text(label));
    tool->slider_values[SHOWN] = 5;   // changed behind the tool's back
    tool->slider_values[6] = 33;      // "05", whose notice does not come
    for (WPARAM which : {(WPARAM)0x10001, (WPARAM)0x20000, (WPARAM)0x10020, (WPARAM)0x10002})
        send_message(tool, MSG_SETTING_CHANGED, which, 0);
    EXPECT_EQ(before.cy, size().cy);
    std::vector<std::string> now;
    for (HWND label : tool->slider_labels) now.push_back(window_text(label));
    EXPECT_EQ(captions, now) << "\"Root\" and every caption as they were";
    EXPECT_EQ("Root", window_text(tool->slider_labels[ROOT]));
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    EXPECT_EQ(measured.cy - 25 * 24 - 6, size().cy);
}

// The pick timer's procedure lives in the DLL: after on_exit the host may
// free it, so no tick may come any more; a later start picks afresh.
TEST_F(SceneSwitcher, ExitEndsARunningPickAndForgetsIt)
{
    ActiveWindowSpy* spy = spy_active_window(tool->module);
    ASSERT_NE(nullptr, spy);
    spy->blind = true;   // the popup never shows: the pick keeps looking
    press(tool, BUTTON + 2);
    ASSERT_TRUE(pump_until([&] { return spy->looks >= 3; }, 2000));
    ASSERT_TRUE(call_on_exit(tool));
    int looks_at_exit = spy->looks;
    pump(150);
    EXPECT_EQ(looks_at_exit, spy->looks) << "the timer ticked on after on_exit";

    // Started again in the same window: a pick gets its ten looks.
    ASSERT_TRUE(call_on_init(tool));
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    spy->looks = 0;
    press(tool, BUTTON + 2);
    int seen = -1;
    while (seen != spy->looks) {
        seen = spy->looks;
        pump(80);
    }
    EXPECT_EQ(10, spy->looks);
    unspy_active_window(tool->module);
}

// The tool resizes its window in place: the window the user works in
// stays the active one.
TEST_F(SceneSwitcher, ResizingLeavesTheActiveWindowAndTheOrderAlone)
{
    ASSERT_TRUE(fresh_start());   // at the measured size, whatever ran before
    HWND elsewhere = activate_window_elsewhere();
    ASSERT_NE(nullptr, elsewhere);
    ASSERT_EQ(elsewhere, GetActiveWindow());
    ASSERT_TRUE(SetWindowPos(tool->window, elsewhere, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    ASSERT_TRUE(behind(tool->window, elsewhere));
    set_slider(tool, SHOWN, 12);
    EXPECT_EQ(measured.cy - 438, size().cy);
    double_click_caption(tool);
    EXPECT_EQ(64, size().cx);
    pump(20);
    EXPECT_EQ(elsewhere, GetActiveWindow()) << "the settings window took the activation";
    EXPECT_TRUE(behind(tool->window, elsewhere)) << "the settings window came to the front";
}

}  // namespace
