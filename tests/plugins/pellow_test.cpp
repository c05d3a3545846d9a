// The zoom presets against the timeline stand-in: each button sets the
// stand-in's zoom step to its level; the wheel reaches it as a Ctrl+wheel.
#include "timeline_tool_fixture.h"

#include <functional>

using namespace testhost;

namespace {

const int BUTTON = CHECKBOX_ID_BASE;   // slider n's label: BUTTON + n
const int START_ZOOM = 7;   // none of the default levels

struct ZoomPresetsTool {
    static constexpr const char* name = "pellow";
    static constexpr int compact_width = 64;
    static constexpr bool reads_layer_height = false;
    static constexpr bool compact_at_start = true;
    static constexpr int height_loss = 0;
    static constexpr const char* label_prefix = "拡大率";
    static constexpr int first_captioned = 0, end_captioned = 9;
    static constexpr int button = BUTTON;
    static constexpr int outside_ids[] = {BUTTON - 1, BUTTON + 9, SETTINGS_EXTRA_CONTROL_ID};
    static constexpr int settle_ms = 30;   // the clicks are posted
};
INSTANTIATE_TYPED_TEST_SUITE_P(ZoomPresets, TimelineSkeleton, ZoomPresetsTool);
class ZoomPresets : public TimelineToolTest<ZoomPresetsTool> {
protected:
    void SetUp() override
    {
        TimelineToolTest::SetUp();
        timeline().zoom = START_ZOOM;
    }
    static int zoom_after(const std::function<void()>& act)
    {
        timeline().zoom = START_ZOOM;
        act();
        pump(30);   // the clicks are posted
        return timeline().zoom;
    }
};

TEST_F(ZoomPresets, Button5SetsZoomStep13)
{
    EXPECT_EQ("拡大率13", window_text(GetDlgItem(tool->window, BUTTON + 4)));
    press(tool, BUTTON + 4);
    EXPECT_EQ(START_ZOOM, timeline().zoom) << "posted: nothing before the queue runs";
    pump(30);
    EXPECT_EQ(13, timeline().zoom);
    ASSERT_EQ(1u, timeline().clicks.size());
    EXPECT_EQ(30, timeline().clicks[0].x);
    EXPECT_EQ(32, timeline().clicks[0].y);
    // A press and a release, both with the left button's flag.
    const std::vector<MouseInput>& mouse = timeline().mouse;
    ASSERT_EQ(2u, mouse.size());
    const UINT order[2] = {WM_LBUTTONDOWN, WM_LBUTTONUP};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(order[i], mouse[i].message);
        EXPECT_EQ((WPARAM)MK_LBUTTON, mouse[i].wparam);
        EXPECT_EQ(30, mouse[i].point.x);
        EXPECT_EQ(32, mouse[i].point.y);
    }
}

TEST_F(ZoomPresets, EveryButtonAndItsShortcutSetTheirLevel)
{
    const int levels[9] = {0, 3, 6, 9, 13, 17, 20, 23, 26};
    std::vector<Shortcut> shortcuts = shortcuts_of(tool->table);
    ASSERT_EQ(9u, shortcuts.size());
    for (int n = 0; n < 9; ++n) {
        const Shortcut& s = shortcuts[n];
        EXPECT_EQ(std::to_string(n + 1), s.name);
        EXPECT_EQ(BUTTON + n, s.id);
        EXPECT_EQ('1' + n, s.key);
        EXPECT_EQ(2, s.modifiers);
        EXPECT_EQ("拡大率" + std::to_string(levels[n]), window_text(GetDlgItem(tool->window, BUTTON + n)));
        EXPECT_EQ(levels[n], zoom_after([n] { press(tool, BUTTON + n); }))
            << control_name(ZoomPresetsTool::name, BUTTON + n);
        EXPECT_EQ(levels[n], zoom_after([&s] { invoke_shortcut(s); })) << "shortcut " << n;
    }
}

TEST_F(ZoomPresets, LevelIsReadAtTheClickAndLimitedToTheGauge)
{
    set_slider(tool, 2, 21);
    EXPECT_EQ("拡大率21", window_text(GetDlgItem(tool->window, BUTTON + 2)));
    EXPECT_EQ(21, zoom_after([] { press(tool, BUTTON + 2); }));
    struct Case {
        int level, zoom;
    } cases[] = {{-5, 0}, {40, 26}, {26, 26}, {1, 1}};
    for (const Case& c : cases) {
        tool->slider_values[2] = c.level;   // behind the caption's back
        EXPECT_EQ(c.zoom, zoom_after([] { press(tool, BUTTON + 2); })) << "level " << c.level;
    }
}

TEST_F(ZoomPresets, WheelReachesTheTimelineAsCtrlWheel)
{
    struct Case {
        WORD keys;
        short distance;
        int zoom;
    } cases[] = {{0, 120, START_ZOOM + 1},
                 {0, -240, START_ZOOM - 2},
                 {MK_SHIFT, 360, START_ZOOM + 3},
                 // Ctrl already held stays Ctrl, and becomes no other button.
                 {MK_CONTROL, 120, START_ZOOM + 1},
                 {MK_CONTROL | MK_LBUTTON, -120, START_ZOOM - 1}};
    for (const Case& c : cases) {
        timeline().mouse.clear();
        EXPECT_EQ(c.zoom, zoom_after([&c] {
                      EXPECT_EQ(0, send_message(tool, WM_MOUSEWHEEL,
                                                MAKEWPARAM(c.keys, (WORD)c.distance), 0));
                  }))
            << "distance " << c.distance;
        // The same distance and keys, Ctrl added, at the point (8, 8).
        ASSERT_EQ(1u, timeline().mouse.size());
        const MouseInput& m = timeline().mouse[0];
        EXPECT_EQ((UINT)WM_MOUSEWHEEL, m.message);
        EXPECT_EQ(MAKEWPARAM(c.keys | MK_CONTROL, (WORD)c.distance), m.wparam);
        EXPECT_EQ(8, m.point.x);
        EXPECT_EQ(8, m.point.y);
    }
}

// on_exit clears no handle: the tool keeps working until the host frees it.
TEST_F(ZoomPresets, SavesCompactAndKeepsWorkingAfterExit)
{
    double_click_caption(tool);
    call_on_exit(tool);
    EXPECT_EQ(1, host().settings["タイムライン拡大率/compact"]);
    EXPECT_EQ(26, zoom_after([] { press(tool, BUTTON + 8); }));
    send_message(tool, WM_KEYDOWN, 'A', 1);
    pump(30);
    EXPECT_EQ(1u, host().forwarded_keys.size()) << "keys still reach the host";
    tool->started = false;   // its exit came: the next case loads it afresh
}

}  // namespace
