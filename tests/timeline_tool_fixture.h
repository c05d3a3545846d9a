// The fixture of a timeline tool's tests: the tool loaded once per suite
// beside the timeline stand-in, and put back to its defaults, out of
// compact mode and with a fresh project before every case.
#pragma once

#include <gtest/gtest.h>

#include "testhost.h"
#include "timeline_standin.h"
#include "timeline_tool.h"

// Tool names a deliverable and its compact width: struct Tool { static
// constexpr const char* name = "x"; static constexpr int compact_width = 64; }.
template <class Tool>
class TimelineToolTest : public testing::Test {
protected:
    static testhost::Plugin* tool;
    static SIZE measured;   // the window as the host made it

    static void SetUpTestSuite()
    {
        testhost::reset_host();
        tool = testhost::load_timeline_tool(Tool::name, &measured);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->init_result);
    }
    static void TearDownTestSuite()
    {
        testhost::unload_plugin(tool);
        tool = nullptr;
    }
    void SetUp() override
    {
        testhost::reset_host();
        testhost::reset_timeline();
        testhost::install_timeline();
        testhost::restore_defaults(tool);
        if (compact()) testhost::double_click_caption(tool);
        testhost::new_project(10);
    }
    // Whatever a case did to the window's size, it stays where the host put it.
    void TearDown() override
    {
        POINT now = origin();
        EXPECT_EQ(tool->placed.x, now.x) << "the window moved";
        EXPECT_EQ(tool->placed.y, now.y) << "the window moved";
    }
    static POINT origin()
    {
        RECT r = {};
        GetWindowRect(tool->window, &r);
        return POINT{r.left, r.top};
    }
    static bool compact() { return testhost::window_size(tool->window).cx == Tool::compact_width; }
    static SIZE size() { return testhost::window_size(tool->window); }
};
template <class Tool>
testhost::Plugin* TimelineToolTest<Tool>::tool = nullptr;
template <class Tool>
SIZE TimelineToolTest<Tool>::measured = {};
