// The layer jump against the timeline stand-in: each button makes its layer
// the top visible layer, through the timeline's own vertical bar.
#include "timeline_tool_fixture.h"

using namespace testhost;

namespace {

const int BUTTON = CHECKBOX_ID_BASE;   // slider n's label: BUTTON + n

struct LayerJumpTool {
    static constexpr const char* name = "corvax";
    static constexpr int compact_width = 64;
    static constexpr bool reads_layer_height = false;
    static constexpr bool compact_at_start = true;
    static constexpr int height_loss = 0;
    static constexpr const char* label_prefix = "Layer ";
    static constexpr int first_captioned = 0, end_captioned = 10;
    static constexpr int button = BUTTON + 5;
    static constexpr int outside_ids[] = {BUTTON - 1, BUTTON + 10, SETTINGS_EXTRA_CONTROL_ID};
    static constexpr int settle_ms = 0;   // the scroll messages are sent
};
INSTANTIATE_TYPED_TEST_SUITE_P(LayerJump, TimelineSkeleton, LayerJumpTool);
using LayerJump = TimelineToolTest<LayerJumpTool>;

TEST_F(LayerJump, ButtonOfSlider3MakesLayer30TheTopLayerBeforeThePressReturns)
{
    EXPECT_EQ("Layer 30", window_text(GetDlgItem(tool->window, BUTTON + 3)));
    press(tool, BUTTON + 3);
    // No pumping: the scroll messages were sent, not posted.
    EXPECT_EQ(30, timeline().top_layer);
    // The tool moved the bar before the first message; the two thumb
    // messages carry 29, the end message no position.
    std::vector<ScrollInput> sent = {
        {SB_THUMBTRACK, 29, 29}, {SB_THUMBPOSITION, 29, 29}, {SB_ENDSCROLL, 0, 29}};
    EXPECT_EQ(sent, timeline().scrolls);
    EXPECT_EQ(29, GetScrollPos(timeline().scroll_bars[1], SB_CTL));
}

TEST_F(LayerJump, EveryButtonAndItsShortcutJumpToItsLayer)
{
    std::vector<Shortcut> shortcuts = shortcuts_of(tool->table);
    ASSERT_EQ(10u, shortcuts.size());
    for (int n = 0; n < 10; ++n) {
        const Shortcut& s = shortcuts[n];
        EXPECT_EQ(std::to_string(n), s.name);
        EXPECT_EQ(BUTTON + n, s.id);
        EXPECT_EQ('0' + n, s.key);
        EXPECT_EQ(1, s.modifiers);
        EXPECT_EQ(tool->window, s.window);
        int layer = n == 0 ? 1 : n * 10;
        reset_timeline();
        press(tool, BUTTON + n);
        EXPECT_EQ(layer, timeline().top_layer) << control_name(LayerJumpTool::name, BUTTON + n);
        reset_timeline();
        invoke_shortcut(s);
        EXPECT_EQ(layer, timeline().top_layer) << "shortcut " << n;
    }
}

TEST_F(LayerJump, MovingASliderRewritesItsCaptionAndTheJump)
{
    set_slider(tool, 9, 55);
    EXPECT_EQ("Layer 55", window_text(GetDlgItem(tool->window, BUTTON + 9)));
    EXPECT_EQ("Layer 80", window_text(GetDlgItem(tool->window, BUTTON + 8)));
    set_slider(tool, 0, 100);
    EXPECT_EQ("Layer 100", window_text(GetDlgItem(tool->window, BUTTON)));
    press(tool, BUTTON + 9);
    EXPECT_EQ(55, timeline().top_layer);
    press(tool, BUTTON);
    EXPECT_EQ(100, timeline().top_layer);
}

TEST_F(LayerJump, WheelIsNotHandled)
{
    send_message(tool, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    pump(50);
    EXPECT_EQ(13, timeline().zoom);
    EXPECT_EQ(0, timeline().popup_opens);
    EXPECT_TRUE(timeline().scrolls.empty());
}

TEST_F(LayerJump, PressesBeforeTheFirstSettingNoticeDoNothing)
{
    ASSERT_TRUE(fresh_start(false));
    tool->started = true;
    ASSERT_TRUE(call_on_init(tool));
    press(tool, BUTTON + 3);
    EXPECT_TRUE(timeline().scrolls.empty());
    send_message(tool, MSG_SETTING_CHANGED, 0x10000, 0);
    press(tool, BUTTON + 3);
    EXPECT_TRUE(timeline().scrolls.empty()) << "only the full notice looks the bar up";
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    press(tool, BUTTON + 3);
    EXPECT_EQ(30, timeline().top_layer);

    // After on_exit the handles are gone and presses do nothing, while the
    // window still delivers.
    reset_timeline();
    install_timeline();
    call_on_exit(tool);
    EXPECT_EQ(0, host().settings["レイヤージャンプ/compact"]);
    press(tool, BUTTON + 3);
    send_message(tool, WM_KEYDOWN, 'A', 1);
    pump(30);
    EXPECT_TRUE(timeline().scrolls.empty());
    EXPECT_TRUE(host().forwarded_keys.empty());
    tool->started = false;   // its exit came: the next case loads it afresh
}

}  // namespace
