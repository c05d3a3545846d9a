// The shared timeline routines as the scene switcher carries them: finding
// the timeline among the host's filters, numbering the labels, and the
// popup picker's life cycle, looked at through the stand-in's scene and the
// picker's looks (its GetActiveWindow calls).
// Needs a display of its own: the picker waits for the scene popup to become the active window.
#include <gtest/gtest.h>

#include "active_window_spy.h"
#include "testhost.h"
#include "timeline_standin.h"
#include "timeline_tool.h"

#include <string>

using namespace testhost;

namespace {

// --- Finding the timeline ------------------------------------------------------

// A second filter titled like the timeline, counting the presses it gets.
int decoy_presses = 0;
LRESULT CALLBACK decoy_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_LBUTTONDOWN) ++decoy_presses;
    return DefWindowProcA(w, m, wp, lp);
}

FilterTable* decoy()
{
    static FilterTable t = {};
    if (!t.window) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = decoy_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "DecoyTimeline";
        RegisterClassA(&wc);
        t.title = "拡張編集";
        t.host_functions = host_functions();
        t.window = CreateWindowExA(WS_EX_NOACTIVATE, "DecoyTimeline", "", WS_POPUP, 0, 0, 50, 50,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    return &t;
}

class FindingTheTimeline : public testing::Test {
protected:
    void SetUp() override
    {
        reset_host();
        reset_timeline();
        uninstall_timeline();
        remove_filter(decoy());
        decoy_presses = 0;
        new_project(5);
    }
    void TearDown() override { remove_filter(decoy()); }

    // Starts the tool with the filter list as it stands and presses "Root".
    void start_and_press()
    {
        Plugin* p = load_named("tamblin");
        ASSERT_NE(nullptr, p);
        press(p, CHECKBOX_ID_BASE + 1);
        pump(100);
        unload_plugin(p);
    }
};

TEST_F(FindingTheTimeline, OfTwoWithTheTitleTheHigherIndexIsFound)
{
    install_timeline();
    add_filter(decoy());
    start_and_press();
    EXPECT_EQ(1, decoy_presses);
    EXPECT_EQ(0, timeline().popup_opens);

    remove_filter(decoy());
    uninstall_timeline();
    add_filter(decoy());
    install_timeline();
    decoy_presses = 0;
    start_and_press();
    EXPECT_EQ(0, decoy_presses);
    EXPECT_EQ(1, timeline().popup_opens);
}

TEST_F(FindingTheTimeline, TitlesCompareExactly)
{
    static FilterTable near_miss = {};
    near_miss.title = "拡張編集 ";
    near_miss.window = decoy()->window;
    add_filter(&near_miss);
    Plugin* p = load_named("tamblin");
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(p->init_result);
    unload_plugin(p);
    remove_filter(&near_miss);
}

TEST_F(FindingTheTimeline, NoFilterCountMeansNoLookUp)
{
    install_timeline();
    set_failing(SVC_READ_HOST_INFO);
    Plugin* p = load_named("tamblin");
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(p->init_result);
    EXPECT_TRUE(calls_of(SVC_FILTER_BY_INDEX).empty());
    press(p, CHECKBOX_ID_BASE + 1);
    pump(50);
    EXPECT_EQ(0, timeline().popup_opens);
    unload_plugin(p);
}

// A record without a title is no match, and the search goes on below it.
TEST_F(FindingTheTimeline, FilterWithoutATitleIsPassedOver)
{
    install_timeline();
    static FilterTable untitled = {};
    untitled.window = decoy()->window;
    add_filter(&untitled);
    start_and_press();
    remove_filter(&untitled);
    EXPECT_EQ(0, decoy_presses);
    EXPECT_EQ(1, timeline().popup_opens);
}

// A filter the host does not hand over ends the search: the lower ones are
// not looked at, so the tool does not start.
TEST_F(FindingTheTimeline, FilterTheHostDoesNotGiveEndsTheSearch)
{
    install_timeline();
    clear_log();
    host().fail_call_index = 1;   // after the filter count: the top filter's look-up
    Plugin* p = load_named("tamblin");
    ASSERT_NE(p, nullptr);
    ASSERT_GE(host().log.size(), 2u);
    ASSERT_EQ(SVC_FILTER_BY_INDEX, host().log[1].service);
    EXPECT_EQ(1u, calls_of(SVC_FILTER_BY_INDEX).size()) << "no look below the filter not given";
    EXPECT_FALSE(p->init_result);
    press(p, CHECKBOX_ID_BASE + 1);
    pump(100);
    EXPECT_EQ(0, timeline().popup_opens);
    unload_plugin(p);
}

// --- Labels and the popup picker ------------------------------------------------

class PopupPicker : public testing::Test {
protected:
    static Plugin* tool;
    static ActiveWindowSpy* spy;

    static void SetUpTestSuite()
    {
        reset_host();
        install_timeline();
        tool = load_named("tamblin");
        ASSERT_NE(nullptr, tool);
        spy = spy_active_window(tool->module);
        ASSERT_NE(nullptr, spy);
    }
    static void TearDownTestSuite()
    {
        unspy_active_window(tool->module);
        unload_plugin(tool);
    }
    void SetUp() override
    {
        reset_host();
        reset_timeline();
        install_timeline();
        new_project(5);
        *spy = ActiveWindowSpy();
    }

    // Scene button k (1 = "01") is the label of slider k + 1.
    static void press_scene_button(int k) { press(tool, CHECKBOX_ID_BASE + 1 + k); }
    static bool looks_reach(int n)
    {
        return pump_until([n] { return spy->looks >= n; }, 3000);
    }
    // Pumps until the looks stop coming.
    static void until_quiet()
    {
        int seen = -1;
        while (seen != spy->looks) {
            seen = spy->looks;
            pump(80);
        }
    }
};
Plugin* PopupPicker::tool = nullptr;
ActiveWindowSpy* PopupPicker::spy = nullptr;

TEST_F(PopupPicker, LabelsAreNumberedInOrderAndNotify)
{
    ASSERT_EQ(32u, tool->slider_labels.size());
    for (int n = 0; n < 32; ++n) {
        HWND label = GetDlgItem(tool->window, CHECKBOX_ID_BASE + n);
        EXPECT_EQ(tool->slider_labels[n], label) << "label " << n;
        EXPECT_TRUE(GetWindowLongA(label, GWL_STYLE) & SS_NOTIFY) << "label " << n;
    }
    for (HWND slider : tool->slider_controls)
        EXPECT_EQ(-1, GetWindowLongA(slider, GWL_ID)) << "only the Static children";
}

TEST_F(PopupPicker, FoundOnTheFirstLookAnsweredOnce)
{
    press_scene_button(3);
    ASSERT_TRUE(pump_until([] { return timeline().scene_switches > 0; }, 2000));
    until_quiet();
    EXPECT_EQ(1, spy->looks);
    EXPECT_EQ(3, timeline().scene);
    EXPECT_EQ(1, timeline().scene_switches);
    EXPECT_EQ(1, timeline().popup_opens);
}

TEST_F(PopupPicker, FoundOnTheThirdLookTheFourthTickEndsIt)
{
    spy->blind_looks = 2;
    press_scene_button(4);
    until_quiet();
    EXPECT_EQ(3, spy->looks);
    EXPECT_EQ(4, timeline().scene);
    EXPECT_EQ(1, timeline().scene_switches);
}

TEST_F(PopupPicker, NoPopupTenLooksThenTheCounterStartsAfresh)
{
    timeline().popup_kind = POPUP_NONE;
    press_scene_button(2);
    until_quiet();
    EXPECT_EQ(10, spy->looks);
    EXPECT_EQ(0, timeline().scene_switches);

    // The counter went back to 0: the next pick gets its looks.
    timeline().popup_kind = POPUP_LIST;
    press_scene_button(2);
    until_quiet();
    EXPECT_EQ(11, spy->looks);
    EXPECT_EQ(2, timeline().scene);
}

TEST_F(PopupPicker, PopupWithoutAListGetsNoAnswer)
{
    timeline().popup_kind = POPUP_NO_LIST;
    press_scene_button(6);
    until_quiet();
    EXPECT_EQ(10, spy->looks);
    EXPECT_EQ(1, timeline().popup_opens);
    EXPECT_TRUE(timeline().popup_open);
    EXPECT_EQ(timeline().popup, GetActiveWindow());
    EXPECT_EQ(0, timeline().scene_switches);
    EXPECT_EQ(0, timeline().scene);
}

// Only the component's popup, a "#32770", is answered: another active
// window whose first child is a list box gets nothing.
TEST_F(PopupPicker, ActiveWindowOfAnotherClassWithAListGetsNoAnswer)
{
    timeline().popup_kind = POPUP_NONE;
    HWND previous = GetActiveWindow();
    // Active but never shown: Wine spends seconds destroying a shown active window.
    HWND other = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 120, 120, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, other);
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, other,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, list);
    for (const char* entry : {"a", "b", "c", "d"})
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)entry);
    SetActiveWindow(other);
    ASSERT_EQ(other, GetActiveWindow());
    press_scene_button(2);
    until_quiet();
    EXPECT_EQ(10, spy->looks);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VISIBLE)
        << "the list was answered (and hidden)";
    EXPECT_EQ(LB_ERR, SendMessageA(list, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(0, timeline().scene_switches);
    SetActiveWindow(previous);
    DestroyWindow(other);
}

TEST_F(PopupPicker, NewPickWhileWaitingGetsOnlyTheLooksLeft)
{
    spy->blind = true;
    press_scene_button(2);
    ASSERT_TRUE(looks_reach(4));
    press_scene_button(7);
    until_quiet();
    EXPECT_EQ(10, spy->looks);
    EXPECT_EQ(0, timeline().scene_switches);
}

TEST_F(PopupPicker, NewPickWhileWaitingReplacesTheOrder)
{
    spy->blind = true;
    press_scene_button(2);
    ASSERT_TRUE(looks_reach(2));
    press_scene_button(7);
    spy->blind = false;
    until_quiet();
    EXPECT_EQ(7, timeline().scene);
    EXPECT_EQ(1, timeline().scene_switches);
    EXPECT_EQ(3, spy->looks);
}

TEST_F(PopupPicker, NewPickRightAfterAnAnswerEndsWithoutALook)
{
    press_scene_button(5);
    // The answer hides the list at once; its keys are still queued.
    ASSERT_TRUE(pump_until([] { return spy->looks == 1 && !IsWindowVisible(timeline().list); },
                           2000));
    press_scene_button(9);
    until_quiet();
    EXPECT_EQ(1, spy->looks);
    EXPECT_EQ(5, timeline().scene);
    EXPECT_EQ(1, timeline().scene_switches);
    EXPECT_TRUE(timeline().popup_open) << "the second press still opened the popup";
}

TEST_F(PopupPicker, SceneBeyondTheListLeavesTheSceneAsItWas)
{
    tool->slider_values[2] = 60;   // no such list entry
    timeline().scene = 12;
    press_scene_button(1);
    until_quiet();
    EXPECT_EQ(12, timeline().scene);
    EXPECT_FALSE(timeline().popup_open) << "the Enter still closed the popup";
    tool->slider_values[2] = 1;
}

}  // namespace
