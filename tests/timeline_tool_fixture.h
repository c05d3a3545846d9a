// The fixture of a timeline tool's tests: the tool loaded once per suite
// beside the timeline stand-in, and put back to its defaults, out of
// compact mode and with a fresh project before every case.
#pragma once

#include <gtest/gtest.h>

#include "import_hook.h"
#include "testhost.h"
#include "timeline_standin.h"
#include "timeline_tool.h"

#include <string>
#include <vector>

// The tool's debug output, caught at its import: the one line a tool ever
// writes is the layer height's "%d %d".
inline std::vector<std::string> tool_debug_lines;
inline void WINAPI catch_tool_debug_line(const char* text)
{
    tool_debug_lines.push_back(text ? text : "(null)");
}

// Tool names a deliverable, its compact width and whether it reads the
// layer height: struct Tool { static constexpr const char* name = "x";
// static constexpr int compact_width = 64; static constexpr bool
// reads_layer_height = false; }.
template <class Tool>
class TimelineToolTest : public testing::Test {
protected:
    static testhost::Plugin* tool;
    static SIZE measured;   // the window as the host made it
    static void* real_debug_output;

    static void SetUpTestSuite()
    {
        testhost::reset_host();
        tool = testhost::load_timeline_tool(Tool::name, &measured);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->init_result);
        real_debug_output = testhost::hook_import(tool->module, "kernel32.dll", "OutputDebugStringA",
                                                  (void*)catch_tool_debug_line);
        ASSERT_NE(real_debug_output, nullptr);
    }
    static void TearDownTestSuite()
    {
        testhost::unhook_import(tool->module, "kernel32.dll", "OutputDebugStringA", real_debug_output);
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
template <class Tool>
void* TimelineToolTest<Tool>::real_debug_output = nullptr;
