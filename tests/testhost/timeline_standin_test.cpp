// The timeline stand-in itself, row by row of the input the tools rely on:
// if it reacted wrongly, every tool test built on it would prove nothing.
// Needs a display of its own: it checks that the scene popup becomes the active window.
#include <gtest/gtest.h>

#include "testhost.h"
#include "timeline_standin.h"

#include <string.h>

using namespace testhost;

namespace {

class TimelineStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        reset_host();
        reset_timeline();
        install_timeline();
    }
    static HWND window() { return timeline().window; }
    static void click(int x, int y)
    {
        PostMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(window(), WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(x, y));
        pump(10);
    }
    // Sends the press alone: the popup opens as the button goes down and waits for no release.
    static void open_popup()
    {
        PostMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
        pump(10);
    }
    // Posts straight to the list, so the outcome does not hang on which window has the keyboard
    // focus.
    static void list_key(WPARAM key)
    {
        PostMessageA(timeline().list, WM_KEYDOWN, key, 0);
        PostMessageA(timeline().list, WM_KEYUP, key, 0);
        pump(10);
    }
    // What the stand-in named since the last call, each of the input kind.
    static std::vector<std::string> timeline_input_violations()
    {
        std::vector<std::string> seen;
        for (const Violation& v : take_violations()) {
            // A violation of another kind fails the case here, yet its sentence is still returned
            // and shows up in the caller's comparison.
            EXPECT_EQ(VIOLATION_TIMELINE_INPUT, v.kind) << v.sentence;
            seen.push_back(v.sentence);
        }
        return seen;
    }
};

TEST_F(TimelineStandIn, IsAFilterOfTheHostWithItsOwnWindow)
{
    FilterTable* t = nullptr;
    for (FilterTable* f : host().filters)
        if (f->title && strcmp(f->title, "拡張編集") == 0) t = f;
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(window(), t->window);
    EXPECT_EQ(host_functions(), t->host_functions);
    HWND first = FindWindowExA(window(), nullptr, "ScrollBar", nullptr);
    // Searching on from the first bar yields the next one; with a single bar this is null and the
    // assertion below ends the case.
    HWND second = FindWindowExA(window(), first, "ScrollBar", nullptr);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(timeline().scroll_bars[1], second);
    // SBS_HORZ is 0 and cannot be tested for, so the SBS_VERT bit is what tells the two kinds of
    // bar apart.
    EXPECT_TRUE(GetWindowLongA(second, GWL_STYLE) & SBS_VERT);
}

TEST_F(TimelineStandIn, PressAt8x8OpensTheActiveScenePopup)
{
    // Set before the popup opens, because the list must come up with the current scene already
    // selected.
    timeline().scene = 3;
    open_popup();
    HWND active = GetActiveWindow();
    ASSERT_EQ(timeline().popup, active);
    char cls[32] = "";
    GetClassNameA(active, cls, sizeof cls);
    EXPECT_STREQ("#32770", cls);
    HWND list = GetWindow(active, GW_CHILD);
    GetClassNameA(list, cls, sizeof cls);
    EXPECT_STREQ("ListBox", cls);
    EXPECT_EQ(50, SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(3, SendMessageA(list, LB_GETCURSEL, 0, 0));

    // LB_SETCURSEL sends no selection notice to the parent, so the Return after it is what takes
    // scene 17. Posting it keeps it ahead of the posted keys.
    PostMessageA(list, LB_SETCURSEL, 17, 0);
    list_key(VK_RETURN);
    EXPECT_EQ(17, timeline().scene);
    EXPECT_FALSE(timeline().popup_open);
    EXPECT_NE(timeline().popup, GetActiveWindow());
}

TEST_F(TimelineStandIn, ArrowKeysInThePopupStepTheScene)
{
    struct Case {
        int from;
        WPARAM key;
        // The last two cases land on the ends of the list, 0 and 49.
        int to;
    } cases[] = {{5, VK_UP, 4}, {5, VK_DOWN, 6}, {1, VK_UP, 0}, {48, VK_DOWN, 49}};
    for (const Case& c : cases) {
        reset_timeline();
        timeline().scene = c.from;
        open_popup();
        list_key(c.key);
        EXPECT_EQ(c.to, timeline().scene) << "from " << c.from;
        // An arrow key steps the scene and closes the popup by itself, with no Return.
        EXPECT_FALSE(timeline().popup_open);
    }
}

TEST_F(TimelineStandIn, ZoomGaugeTakesTheStepClicked)
{
    for (int s : {0, 1, 13, 26}) {
        // Steps lie two pixels apart from x 4: step 13 is at x 30 and the last, 26, at x 56.
        click(4 + 2 * s, 32);
        EXPECT_EQ(s, timeline().zoom);
    }
    // A press without its release is no click.
    PostMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 32));
    pump(10);
    // The press at x 10 points at step 3, (10 - 4) / 2, so acting on the press alone would show 3
    // here instead of the 26 left by the loop.
    EXPECT_EQ(26, timeline().zoom);
}

TEST_F(TimelineStandIn, CtrlWheelZoomsOneStepPerNotch)
{
    // The high word holds the wheel distance, 120 to a notch: 240 is two notches, which take the
    // zoom from 13 after the reset to 15.
    PostMessageA(window(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 240), MAKELPARAM(8, 8));
    pump(10);
    EXPECT_EQ(15, timeline().zoom);
    PostMessageA(window(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, (WORD)-120), MAKELPARAM(8, 8));
    pump(10);
    EXPECT_EQ(14, timeline().zoom);
    PostMessageA(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(8, 8));
    pump(10);
    EXPECT_EQ(14, timeline().zoom) << "without Ctrl the wheel does not zoom";
}

TEST_F(TimelineStandIn, LayerBarMessagesSetTheTopLayer)
{
    HWND bar = timeline().scroll_bars[1];
    SendMessageA(window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 29), (LPARAM)bar);
    SendMessageA(window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 29), (LPARAM)bar);
    SendMessageA(window(), WM_VSCROLL, SB_ENDSCROLL, (LPARAM)bar);
    // Bar positions count from 0 and layers from 1, so position 29 puts layer 30 on top.
    EXPECT_EQ(30, timeline().top_layer);
    EXPECT_EQ(0, GetScrollPos(bar, SB_CTL)) << "the timeline leaves its bar to the sender";
    std::vector<ScrollInput> logged = {
        {SB_THUMBTRACK, 29, 0}, {SB_THUMBPOSITION, 29, 0}, {SB_ENDSCROLL, 0, 0}};
    EXPECT_EQ(logged, timeline().scrolls);
    SendMessageA(window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3),
                 (LPARAM)timeline().scroll_bars[0]);
    EXPECT_EQ(30, timeline().top_layer) << "the other bar scrolls no layers";
    SendMessageA(window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(30, timeline().top_layer) << "nor a scroll without a bar";
    // Refused scrolls leave the log as it was; only messages naming the layer bar are recorded.
    EXPECT_EQ(logged, timeline().scrolls);
    // Neither is a move the component knows: each is a violation.
    const std::vector<std::string> expected = {
        "the timeline got WM_VSCROLL code 4 from another window, not its layer scroll bar",
        "the timeline got WM_VSCROLL code 4 from no scroll bar, not its layer scroll bar"};
    // The lists must match exactly, which also proves that the three layer bar messages raised no
    // violation.
    EXPECT_EQ(expected, timeline_input_violations());
}

TEST_F(TimelineStandIn, SwitchAtXZeroTogglesTheLayerOfThatRow)
{
    // Row 1 starts at y 42 and the click goes to a row's middle. Rows are 31, 26 or 22 pixels high
    // for small_layer 0, 1 and 2, so row 3 at setting 2 is 53 + 2 * 22 = 97. Values outside that
    // range act as the nearest one: -1 gives rows of 31, 7 gives rows of 22.
    struct Case {
        int small_layer, row, y;
    } cases[] = {{0, 1, 58}, {0, 2, 89}, {1, 1, 55}, {2, 3, 97}, {-1, 2, 89}, {7, 1, 53}};
    for (const Case& c : cases) {
        reset_timeline();
        set_small_layer(c.small_layer);
        EXPECT_EQ(c.y, layer_switch_point(c.row).y) << "small_layer " << c.small_layer;
        click(0, c.y);
        EXPECT_TRUE(timeline().hidden[c.row]) << "small_layer " << c.small_layer;
        click(0, c.y);
        EXPECT_FALSE(timeline().hidden[c.row]);
    }
    // Rows follow the scroll position: row 1 is the top layer shown.
    reset_timeline();
    set_small_layer(0);
    SendMessageA(window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 9),
                 (LPARAM)timeline().scroll_bars[1]);
    click(0, 58);
    // Position 9 makes layer 10 the top one, so hidden is indexed by layer number and not by the
    // row on screen.
    EXPECT_TRUE(timeline().hidden[10]);
}

// A click at a row's edge was meant for rows of another height, and one
// where the component has no control reaches nothing: each is a violation.
TEST_F(TimelineStandIn, ClicksAwayFromItsControlsAreViolations)
{
    reset_timeline();
    set_small_layer(2);   // rows of 22: row 1's middle at y 53
    click(0, 55);         // within 2 pixels: taken
    EXPECT_TRUE(timeline().hidden[1]);
    // Taking the violations also empties the log, so the list compared at the end holds just the
    // two clicks below.
    EXPECT_TRUE(take_violations().empty());
    click(0, 42);         // the top edge of row 1, the middle of nothing
    click(300, 200);
    const std::vector<std::string> expected = {
        "the timeline got a layer click at y 42, 11 pixels from the middle of its row (rows of "
        "22 pixels, the middle at y 53)",
        "the timeline got a click at (300, 200), where it has no control"};
    EXPECT_EQ(expected, timeline_input_violations());
}

}  // namespace

// Whatever changes what the window shows asks for a paint, so the drawing
// never lags behind the state the tools set.
TEST(TimelineStandInDrawing, EveryChangeOfStateAsksForAPaint)
{
    reset_host();
    reset_timeline();
    install_timeline();
    HWND w = timeline().window;
    // The inner search finds the first bar and the outer one the bar after it, which is the layer
    // bar.
    HWND bar = FindWindowExA(w, FindWindowExA(w, nullptr, "ScrollBar", nullptr), "ScrollBar", nullptr);
    ASSERT_NE(nullptr, bar);
    // Each change is made with SendMessageA or a direct call and never pumped: a message loop
    // would dispatch WM_PAINT, and painting would clear the update region before it is checked.
    struct Change {
        const char* what;
        void (*make)(HWND window, HWND bar);
    } changes[] = {
        {"zoom gauge", [](HWND window, HWND) {
             SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4 + 2 * 20, 32));
             SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(4 + 2 * 20, 32));
         }},
        {"ctrl+wheel", [](HWND window, HWND) {
             SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), MAKELPARAM(8, 8));
         }},
        {"layer switch", [](HWND window, HWND) {
             POINT p = layer_switch_point(2);
             SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
             SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
         }},
        {"layer bar", [](HWND window, HWND bar) {
             SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), (LPARAM)bar);
         }},
        {"small_layer", [](HWND, HWND) { set_small_layer(2); }},
        {"scene list", [](HWND window, HWND) {
             SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
             SendMessageA(timeline().list, LB_SETCURSEL, 4, 0);
             SendMessageA(timeline().list, WM_KEYDOWN, VK_RETURN, 0);
         }},
    };
    for (const Change& c : changes) {
        // Clears what the previous change left to paint, so a region found after make can only
        // come from this change.
        ASSERT_TRUE(ValidateRect(w, nullptr));
        ASSERT_FALSE(GetUpdateRect(w, nullptr, FALSE)) << c.what;
        c.make(w, bar);
        EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE)) << c.what;
    }
    // Shows that the scene and layer bar steps really took effect: entry 4 was chosen, and
    // position 7 means top layer 8.
    EXPECT_EQ(4, timeline().scene);
    EXPECT_EQ(8, timeline().top_layer);
    // The changes above left rows of 22 pixels and a scrolled timeline; both are put back for
    // whatever runs next.
    reset_timeline();
    set_small_layer(0);
}
