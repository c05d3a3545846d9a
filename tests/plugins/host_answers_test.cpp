// The timeline tools under both answers a host may give where its contract
// leaves the choice: read_host_info with a null edit handle, and whether a
// checkbox's click reaches the tool before or after checkbox_values takes
// the new state.
// Needs a display of its own: the scene switcher's button opens the scene popup, which must become active.
#include <gtest/gtest.h>

#include "contract_rows.h"
#include "testhost.h"
#include "timeline_standin.h"

#include <string>
#include <vector>

using namespace testhost;

namespace {

// What a tool sent the timeline, as it shows; empty when nothing reached it.
std::string timeline_changes()
{
    const Timeline& t = timeline();
    testing::Message m;
    if (!t.mouse.empty()) m << t.mouse.size() << " mouse messages; ";
    if (!t.scrolls.empty()) m << t.scrolls.size() << " scroll messages; ";
    if (!t.list_input.empty()) m << t.list_input.size() << " list messages; ";
    if (t.popup_opens) m << t.popup_opens << " popups; ";
    if (t.scene != 0) m << "scene " << t.scene << "; ";
    if (t.zoom != 13) m << "zoom " << t.zoom << "; ";
    if (t.top_layer != 1) m << "top layer " << t.top_layer << "; ";
    if (!t.toggled.empty()) m << t.toggled.size() << " layers toggled; ";
    return m.GetString();
}

void expect_timeline_untouched() { EXPECT_EQ("", timeline_changes()); }

void fresh_host()
{
    reset_host();
    reset_timeline();
    install_timeline();
    new_project(10);
}

// A host that answers the null-edit read with 0 leaves filter_count filled
// in the record; the tool then counts no filters, finds no timeline and
// sends it nothing. With a nonzero answer it finds it and sets itself up.
TEST(HostAnswers, FilterCountWithANullEditUnderEitherAnswer)
{
    for (const RecordRow& tool : timeline_tool_rows())
        for (int answer : {1, 0}) {
            SCOPED_TRACE(testing::Message() << tool.deliverable << ", read_host_info(null) answers " << answer);
            fresh_host();
            host().host_info_without_edit = answer;
            Plugin* p = load_named(tool.deliverable);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(answer != 0, p->init_result != 0);
            // Set up: its shortcut commands are registered.
            EXPECT_EQ(answer != 0, !shortcuts_of(p->table).empty());
            if (answer) {
                // The row's button does act on the timeline once set up.
                send_message(p, WM_COMMAND, MAKEWPARAM(tool.timeline_button, BN_CLICKED), 0);
                EXPECT_TRUE(pump_until([] { return !timeline_changes().empty(); }, 2000));
                pump(200);   // a scene pick ends on its own timer
            } else {
                send_message(p, WM_COMMAND, MAKEWPARAM(tool.timeline_button, BN_CLICKED), 0);
                send_message(p, MSG_SHORTCUT_COMMAND, (WPARAM)tool.timeline_button, 0);
                send_message(p, MSG_SETTING_CHANGED, 0, 0);
                pump(30);
                expect_timeline_untouched();
            }
            unload_plugin(p);
        }
    uninstall_timeline();
}

// druzet reads the ticked layers at the press of its toggle, so the layers
// clicked are those ticked whichever way round the host delivers a
// checkbox's own click, and that click sends the timeline nothing.
TEST(HostAnswers, DruzetCheckboxClickBeforeOrAfterItsValueIsStored)
{
    fresh_host();
    Plugin* p = load_named("druzet");
    ASSERT_NE(nullptr, p);
    ASSERT_TRUE(p->init_result);
    const int TOGGLE = CHECKBOX_ID_BASE;
    for (bool values_first : {true, false}) {
        SCOPED_TRACE(values_first ? "checkbox_values updated before the click" : "updated after it");
        fresh_host();
        host().checkbox_values_before_command = values_first;
        set_slider(p, 0, 3);
        for (int i = 1; i <= 30; ++i) set_checkbox(p, i, i == 1);

        // Layer 1 off, layer 2 on, by real clicks.
        press(p, CHECKBOX_ID_BASE + 1);
        press(p, CHECKBOX_ID_BASE + 2);
        pump(30);
        expect_timeline_untouched();
        press(p, TOGGLE);
        EXPECT_TRUE(pump_until([] { return !timeline().toggled.empty(); }, 2000));
        pump(30);
        EXPECT_EQ(std::vector<int>({2}), timeline().toggled);

        // Layer 2 off again and layer 3 on: the next press clicks layer 3 only.
        press(p, CHECKBOX_ID_BASE + 2);
        press(p, CHECKBOX_ID_BASE + 3);
        press(p, TOGGLE);
        EXPECT_TRUE(pump_until([] { return timeline().toggled.size() >= 2; }, 2000));
        pump(30);
        EXPECT_EQ(std::vector<int>({2, 3}), timeline().toggled);
        EXPECT_FALSE(timeline().hidden[1]);
        EXPECT_TRUE(timeline().hidden[2]);
        EXPECT_TRUE(timeline().hidden[3]);
    }
    set_slider(p, 0, 15);
    unload_plugin(p);
    uninstall_timeline();
}

}  // namespace
