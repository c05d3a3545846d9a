// The fixture of a timeline tool's tests: the tool loaded once per program
// beside the timeline stand-in, put back to its defaults, out of compact
// mode and with a fresh project before every case, and loaded afresh in
// its window after a case that stopped it. Below it, the skeleton every
// timeline tool shares, as one typed suite each tool's program runs.
#pragma once

#include <gtest/gtest.h>

#include "contract_rows.h"
#include "import_hook.h"
#include "testhost.h"
#include "timeline_standin.h"
#include "timeline_tool.h"

#include <memory>
#include <string>
#include <vector>

// The tool's debug output, caught at its import: the one line a tool ever
// writes is the layer height's "%d %d".
inline std::vector<std::string> tool_debug_lines;
inline void WINAPI catch_tool_debug_line(const char* text)
{
    tool_debug_lines.push_back(text ? text : "(null)");
}

// Tool names a deliverable and what its skeleton sets differently:
//   name, compact_width, reads_layer_height;
//   compact_at_start: the compact width is applied in on_init;
//   height_loss: pixels the first full notice takes off the measured height
//     at the defaults;
//   label_prefix, first_captioned, end_captioned: labels first .. end - 1
//     are captioned prefix + value (none when first == end);
//   button: a control that acts on the timeline, with its shortcut's id;
//   outside_ids: commands that are no button of the tool;
//   settle_ms: how long its input takes to reach the timeline.
template <class Tool>
class TimelineToolTest : public testing::Test {
protected:
    static testhost::Plugin* tool;
    static SIZE measured;   // the window as the host made it
    static std::unique_ptr<testhost::ScopedImportHook> debug_hook;

    // Loaded on the first suite of the program and kept to its end: a
    // captioned window costs Wine ~2 s to destroy.
    static void SetUpTestSuite()
    {
        if (tool) return;
        testhost::reset_host();
        tool = testhost::load_timeline_tool(Tool::name, &measured);
        ASSERT_NE(nullptr, tool);
        ASSERT_TRUE(tool->init_result);
        hook_debug_output();
    }
    void SetUp() override
    {
        testhost::reset_host();
        testhost::reset_timeline();
        testhost::install_timeline();
        ASSERT_NE(nullptr, tool);
        // A case that stopped the tool or started it badly leaves a fresh
        // start behind it.
        if (!tool->started || !tool->init_result) {
            ASSERT_TRUE(fresh_start());
        }
        ASSERT_TRUE(tool->init_result);
        testhost::restore_defaults(tool);
        if (compact()) testhost::double_click_caption(tool);
        testhost::new_project(10);
        testhost::pump(10);
        testhost::reset_timeline();
        testhost::install_timeline();
        tool_debug_lines.clear();
    }
    // Whatever a case did to the window's size, it stays where the host put it.
    void TearDown() override
    {
        POINT now = origin();
        EXPECT_EQ(tool->placed.x, now.x) << "the window moved";
        EXPECT_EQ(tool->placed.y, now.y) << "the window moved";
        // Only the layer height is ever printed, as index and height.
        for (const std::string& line : tool_debug_lines) {
            EXPECT_TRUE(Tool::reads_layer_height) << "debug output: " << line;
            EXPECT_TRUE(line == "0 31" || line == "1 26" || line == "2 22") << line;
        }
    }
    static void hook_debug_output()
    {
        debug_hook.reset(new testhost::ScopedImportHook(tool->module, "kernel32.dll", "OutputDebugStringA",
                                                        (void*)catch_tool_debug_line));
        ASSERT_NE(nullptr, debug_hook->original());
    }
    // The tool's next load (on_exit first when due), in the same window as
    // the host made it, started when start is true.
    static bool fresh_start(bool start = true)
    {
        if (debug_hook) debug_hook->release();
        debug_hook.reset();
        if (!testhost::reload_in_place(tool, start)) return false;
        hook_debug_output();
        return debug_hook && debug_hook->original();
    }
    static POINT origin()
    {
        RECT r = {};
        GetWindowRect(tool->window, &r);
        return POINT{r.left, r.top};
    }
    static bool compact() { return testhost::window_size(tool->window).cx == Tool::compact_width; }
    static SIZE size() { return testhost::window_size(tool->window); }
    static std::string compact_key() { return std::string(tool->table->title) + "/compact"; }
};
template <class Tool>
testhost::Plugin* TimelineToolTest<Tool>::tool = nullptr;
template <class Tool>
SIZE TimelineToolTest<Tool>::measured = {};
template <class Tool>
std::unique_ptr<testhost::ScopedImportHook> TimelineToolTest<Tool>::debug_hook;

// --- The skeleton every timeline tool shares ------------------------------------

template <class Tool>
class TimelineSkeleton : public TimelineToolTest<Tool> {
protected:
    using Base = TimelineToolTest<Tool>;
    // Anything the tool sent or posted to the timeline window.
    static bool timeline_reached()
    {
        testhost::pump(Tool::settle_ms);
        const testhost::Timeline& t = testhost::timeline();
        return !t.mouse.empty() || !t.scrolls.empty() || t.popup_opens > 0;
    }
    static std::string what_reached()
    {
        const testhost::Timeline& t = testhost::timeline();
        return std::to_string(t.mouse.size()) + " mouse messages, " + std::to_string(t.scrolls.size()) +
               " scrolls, " + std::to_string(t.popup_opens) + " popups";
    }
    static std::vector<std::string> label_captions()
    {
        std::vector<std::string> out;
        for (HWND label : Base::tool->slider_labels) out.push_back(testhost::window_text(label));
        return out;
    }
    // The captions the tool writes from the sliders' values now; the host's
    // names elsewhere.
    static std::vector<std::string> expected_captions()
    {
        std::vector<std::string> out;
        const FilterTable* t = Base::tool->table;
        for (int n = 0; n < t->slider_count; ++n)
            out.push_back(n >= Tool::first_captioned && n < Tool::end_captioned
                              ? Tool::label_prefix + std::to_string(Base::tool->slider_values[n])
                              : std::string(t->slider_names[n]));
        return out;
    }
    static bool labels_as_the_host_made_them()
    {
        for (size_t n = 0; n < Base::tool->slider_labels.size(); ++n) {
            HWND label = Base::tool->slider_labels[n];
            if (GetWindowLongA(label, GWL_ID) != -1 || (GetWindowLongA(label, GWL_STYLE) & SS_NOTIFY)) return false;
        }
        return true;
    }
};
TYPED_TEST_SUITE_P(TimelineSkeleton);

// What a user sees of the timeline, in one line.
inline std::string timeline_state()
{
    const testhost::Timeline& t = testhost::timeline();
    std::string hidden;
    for (int i = 1; i <= testhost::TIMELINE_LAYERS; ++i)
        if (t.hidden[i]) hidden += " " + std::to_string(i);
    return "scene " + std::to_string(t.scene) + ", zoom " + std::to_string(t.zoom) + ", top layer " +
           std::to_string(t.top_layer) + ", hidden:" + (hidden.empty() ? " none" : hidden);
}

TYPED_TEST_P(TimelineSkeleton, CaptionDoubleClicksToggleTheCompactWidth)
{
    using namespace testhost;
    auto* tool = this->tool;
    const SIZE measured = this->measured;
    const int full_height = measured.cy - TypeParam::height_loss;
    for (bool project : {true, false}) {
        SCOPED_TRACE(project ? "with a project" : "without a project");
        if (!project) close_project();
        ASSERT_EQ(measured.cx, this->size().cx);
        EXPECT_EQ(0, send_message(tool, WM_NCLBUTTONDBLCLK, HTCAPTION, 0));
        EXPECT_EQ(TypeParam::compact_width, this->size().cx) << "one double-click: compact";
        EXPECT_EQ(full_height, this->size().cy);
        double_click_caption(tool);
        EXPECT_EQ(measured.cx, this->size().cx) << "two: the former width";
        EXPECT_EQ(full_height, this->size().cy);
    }
}

TYPED_TEST_P(TimelineSkeleton, FirstFullNoticeWritesTheCaptionsAndTheSize)
{
    using namespace testhost;
    auto* tool = this->tool;
    ASSERT_TRUE(this->fresh_start(false));
    tool->started = true;
    ASSERT_TRUE(call_on_init(tool));
    EXPECT_EQ(this->measured.cx, this->size().cx) << "on_init keeps the host's size";
    EXPECT_EQ(this->measured.cy, this->size().cy);
    std::vector<std::string> host_names;
    for (int n = 0; n < tool->table->slider_count; ++n) host_names.push_back(tool->table->slider_names[n]);
    EXPECT_EQ(host_names, this->label_captions()) << "no caption before the first notice";
    EXPECT_EQ(0, send_message(tool, MSG_SETTING_CHANGED, 0, 0));
    EXPECT_EQ(this->expected_captions(), this->label_captions());
    EXPECT_EQ(this->measured.cx, this->size().cx);
    EXPECT_EQ(this->measured.cy - TypeParam::height_loss, this->size().cy);
}

TYPED_TEST_P(TimelineSkeleton, NoticesOfNoSliderChangeNothing)
{
    using namespace testhost;
    auto* tool = this->tool;
    std::vector<std::string> captions = this->label_captions();
    SIZE before = this->size();
    // Every slider moved behind the tool's back, to its maximum.
    for (int n = 0; n < tool->table->slider_count; ++n) tool->slider_values[n] = tool->table->slider_maximums[n];
    const FilterTable* t = tool->table;
    for (WPARAM which : {CHECKBOX_CHANGED_BASE, SLIDER_CHANGED_BASE + (WPARAM)t->slider_count,
                         SLIDER_CHANGED_BASE + 0xFFFF, (WPARAM)1}) {
        SCOPED_TRACE("notice 0x" + [&] { char s[16]; wsprintfA(s, "%x", (unsigned)which); return std::string(s); }());
        EXPECT_EQ(0, send_message(tool, MSG_SETTING_CHANGED, which, 0));
        EXPECT_EQ(captions, this->label_captions());
        EXPECT_EQ(before.cx, this->size().cx);
        EXPECT_EQ(before.cy, this->size().cy);
    }
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    EXPECT_EQ(this->expected_captions(), this->label_captions()) << "the full notice reads them all";
}

// The first and the last captioned slider write their button's caption
// when they change (a tool without captions keeps the host's names); a
// notice one past the last slider writes none, not even to a Static child
// numbered after the labels.
TYPED_TEST_P(TimelineSkeleton, SliderNoticesCaptionTheirOwnButtonOnly)
{
    using namespace testhost;
    auto* tool = this->tool;
    const FilterTable* t = tool->table;
    const bool captioned = TypeParam::first_captioned < TypeParam::end_captioned;
    const std::vector<int> sliders =
        captioned ? std::vector<int>{TypeParam::first_captioned, TypeParam::end_captioned - 1}
                  : std::vector<int>{0};
    for (int n : sliders) {
        const int value = tool->slider_values[n] == t->slider_maximums[n] ? t->slider_minimums[n]
                                                                           : t->slider_maximums[n];
        SCOPED_TRACE("slider " + std::to_string(n) + " set to " + std::to_string(value));
        set_slider(tool, n, value);
        if (captioned) {
            EXPECT_EQ(TypeParam::label_prefix + std::to_string(value),
                      window_text(tool->slider_labels[n]));
        }
        EXPECT_EQ(this->expected_captions(), this->label_captions());
    }
    if (!captioned) return;   // its labels are not numbered: 12004 on are the host's controls
    const int past = CHECKBOX_ID_BASE + t->slider_count;   // where the labels' numbering goes on
    ASSERT_EQ(nullptr, GetDlgItem(tool->window, past));
    HWND extra =
        CreateWindowExA(0, "Static", "extra", WS_CHILD | WS_VISIBLE, 0, 0, 40, 16, tool->window,
                        (HMENU)(INT_PTR)past, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, extra);
    const std::vector<std::string> captions = this->label_captions();
    EXPECT_EQ(0, send_message(tool, MSG_SETTING_CHANGED,
                              SLIDER_CHANGED_BASE + (WPARAM)t->slider_count, 0));
    EXPECT_EQ("extra", window_text(extra)) << "notice of slider " << t->slider_count;
    EXPECT_EQ(captions, this->label_captions());
    DestroyWindow(extra);
}

TYPED_TEST_P(TimelineSkeleton, EveryMessageIsAnsweredZero)
{
    using namespace testhost;
    auto* tool = this->tool;
    struct Row {
        const char* name;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    } rows[] = {
        {"caption double-click", WM_NCLBUTTONDBLCLK, HTCAPTION, 0},
        {"caption double-click back", WM_NCLBUTTONDBLCLK, HTCAPTION, 0},
        {"key down", WM_KEYDOWN, 'A', 1},
        {"key up", WM_KEYUP, 'A', (LPARAM)0xC0000001},
        {"click", WM_COMMAND, MAKEWPARAM(TypeParam::button, 0), 0},
        {"shortcut", MSG_SHORTCUT_COMMAND, MAKEWPARAM(TypeParam::button, 0), 0},
        {"enable notice", WM_COMMAND, MAKEWPARAM(TypeParam::button, STN_ENABLE), 0},
        {"full notice", MSG_SETTING_CHANGED, 0, 0},
        {"slider notice", MSG_SETTING_CHANGED, SLIDER_CHANGED_BASE, 0},
        {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0},
        {"context menu", WM_CONTEXTMENU, (WPARAM)tool->window, MAKELPARAM(10, 10)},
        {"character", WM_CHAR, 'a', 1},
        {"timer", WM_TIMER, 12345, 0},
        {"paint", WM_PAINT, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(0, send_message(tool, r.message, r.wparam, r.lparam));
    }
    pump(TypeParam::settle_ms);
    EXPECT_EQ(0, tool->redraw_requests);
}

// A click (code 0) and a double click (1) do the same to the timeline; a
// static's enable and disable notices (2, 3) do nothing.
TYPED_TEST_P(TimelineSkeleton, ClicksActEnableAndDisableNoticesDoNot)
{
    using namespace testhost;
    struct Row {
        int code;
        bool acts;
    } rows[] = {{0, true}, {1, true}, {STN_ENABLE, false}, {STN_DISABLE, false},
                // Enable and disable only in their low byte: other codes, which act.
                {0x0100 + STN_ENABLE, true}, {0xFF00 + STN_DISABLE, true}};
    std::string untouched = timeline_state(), after_click;
    for (const Row& r : rows) {
        SCOPED_TRACE("WM_COMMAND from " + control_name(TypeParam::name, TypeParam::button) + " with code " + std::to_string(r.code) +
                     " on " + untouched);
        reset_timeline();
        install_timeline();
        send_message(this->tool, WM_COMMAND, MAKEWPARAM(TypeParam::button, (WORD)r.code), 0);
        EXPECT_EQ(r.acts, this->timeline_reached()) << this->what_reached();
        std::string now = timeline_state();
        if (r.code == 0) after_click = now;
        EXPECT_EQ(r.acts ? after_click : untouched, now);
    }
    EXPECT_NE(untouched, after_click) << "the click changed nothing a user sees";
}

TYPED_TEST_P(TimelineSkeleton, CommandsOfNoButtonDoNothing)
{
    using namespace testhost;
    for (int id : TypeParam::outside_ids) {
        SCOPED_TRACE("WM_COMMAND and shortcut " + control_name(TypeParam::name, id));
        send_message(this->tool, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        send_message(this->tool, MSG_SHORTCUT_COMMAND, MAKEWPARAM(id, 0), 0);
        EXPECT_FALSE(this->timeline_reached()) << this->what_reached();
    }
}

TYPED_TEST_P(TimelineSkeleton, NothingReachesTheTimelineWithoutAProject)
{
    using namespace testhost;
    auto* tool = this->tool;
    const Shortcut* s = find_shortcut(tool->table, TypeParam::button);
    ASSERT_NE(nullptr, s);
    close_project();
    press(tool, TypeParam::button);
    invoke_shortcut(*s);
    send_message(tool, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_FALSE(this->timeline_reached()) << "no project: " << this->what_reached();
    new_project(3);
    press(tool, TypeParam::button);
    EXPECT_TRUE(this->timeline_reached()) << "the same press with a project";
}

TYPED_TEST_P(TimelineSkeleton, CompactIsStoredAtExitAndRestoredAtTheNextStart)
{
    using namespace testhost;
    auto* tool = this->tool;
    const SIZE measured = this->measured;
    double_click_caption(tool);
    ASSERT_TRUE(this->fresh_start(false));   // on_exit, then the next load
    ASSERT_EQ(1u, host().settings.count(this->compact_key()));
    EXPECT_EQ(1, host().settings[this->compact_key()]);

    tool->started = true;
    ASSERT_TRUE(call_on_init(tool));
    EXPECT_EQ(TypeParam::compact_at_start ? TypeParam::compact_width : measured.cx, this->size().cx)
        << "at start, before the first notice";
    EXPECT_EQ(measured.cy, this->size().cy);
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    EXPECT_EQ(TypeParam::compact_width, this->size().cx);
    EXPECT_EQ(measured.cy - TypeParam::height_loss, this->size().cy);
    // One double-click in compact mode gives back the measured width.
    double_click_caption(tool);
    EXPECT_EQ(measured.cx, this->size().cx);
    ASSERT_TRUE(this->fresh_start());
    EXPECT_EQ(0, host().settings[this->compact_key()]);
}

// A first install has no stored layout: the tool starts and stays at the
// host's width.
TYPED_TEST_P(TimelineSkeleton, FirstInstallIsNotCompact)
{
    using namespace testhost;
    auto* tool = this->tool;
    ASSERT_TRUE(this->fresh_start(false));   // its on_exit stores a layout: forget it
    host().settings.erase(this->compact_key());
    tool->started = true;
    ASSERT_TRUE(call_on_init(tool));
    EXPECT_EQ(this->measured.cx, this->size().cx) << "at start";
    EXPECT_EQ(this->measured.cy, this->size().cy);
    send_message(tool, MSG_SETTING_CHANGED, 0, 0);
    EXPECT_EQ(this->measured.cx, this->size().cx) << "after the first notice";
    EXPECT_EQ(this->measured.cy - TypeParam::height_loss, this->size().cy);
}

// A start without the timeline or without an owner sets nothing up and
// stores nothing over the layout the user chose: the next good start is
// compact again.
TYPED_TEST_P(TimelineSkeleton, FailedStartSetsNothingUpAndKeepsTheStoredLayout)
{
    using namespace testhost;
    auto* tool = this->tool;
    for (bool no_owner : {false, true}) {
        SCOPED_TRACE(no_owner ? "without an owner" : "without the timeline");
        ASSERT_TRUE(this->fresh_start(false));   // the last run's exit stores its own layout
        reset_host();
        if (no_owner)
            install_timeline();
        else
            uninstall_timeline();
        host().settings[this->compact_key()] = 1;
        {
            std::unique_ptr<WithoutOwner> orphan(no_owner ? new WithoutOwner(tool) : nullptr);
            start_plugin(tool);
            EXPECT_FALSE(tool->init_result);
            EXPECT_TRUE(shortcuts_of(tool->table).empty()) << "no shortcut registered";
            EXPECT_TRUE(this->labels_as_the_host_made_them()) << "no label numbered";
            EXPECT_EQ(this->measured.cx, this->size().cx) << "nothing measured, nothing resized";
            EXPECT_EQ(this->measured.cy, this->size().cy);
            new_project(3);
            // The tool did not start: no command reaches the component, even
            // when it was there and only the owner was missing.
            send_message(tool, WM_COMMAND, MAKEWPARAM(TypeParam::button, 0), 0);
            send_message(tool, MSG_SHORTCUT_COMMAND, MAKEWPARAM(TypeParam::button, 0), 0);
            send_message(tool, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
            pump(30);
            EXPECT_FALSE(this->timeline_reached()) << this->what_reached();
            for (int click = 0; click < 2; ++click) {
                double_click_caption(tool);
                EXPECT_EQ(this->measured.cx, this->size().cx) << "no measured size to toggle";
            }
            send_message(tool, WM_KEYDOWN, 'A', 1);
            pump(30);
            EXPECT_EQ(no_owner ? 0u : 1u, host().forwarded_keys.size()) << "keys pass while there is an owner";
            ASSERT_TRUE(this->fresh_start(false));   // on_exit of the failed start
        }
        EXPECT_EQ(1, host().settings[this->compact_key()]);

        install_timeline();
        tool->started = true;
        ASSERT_TRUE(call_on_init(tool));
        send_message(tool, MSG_SETTING_CHANGED, 0, 0);
        EXPECT_EQ(TypeParam::compact_width, this->size().cx) << "the next start is compact";
        ASSERT_TRUE(this->fresh_start());
        EXPECT_EQ(1, host().settings[this->compact_key()]);
    }
}

REGISTER_TYPED_TEST_SUITE_P(TimelineSkeleton, CaptionDoubleClicksToggleTheCompactWidth,
                            FirstFullNoticeWritesTheCaptionsAndTheSize, NoticesOfNoSliderChangeNothing,
                            SliderNoticesCaptionTheirOwnButtonOnly, FirstInstallIsNotCompact,
                            EveryMessageIsAnsweredZero,
                            ClicksActEnableAndDisableNoticesDoNot, CommandsOfNoButtonDoNothing,
                            NothingReachesTheTimelineWithoutAProject,
                            CompactIsStoredAtExitAndRestoredAtTheNextStart,
                            FailedStartSetsNothingUpAndKeepsTheStoredLayout);
