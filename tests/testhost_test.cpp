// The test host itself: the services behave as the plug-ins rely on, since
// every other suite stands on them.
#include <gtest/gtest.h>

#include "testhost.h"

using namespace testhost;

namespace {

// Gives each case a reset host with an open project of 100 frames, the host's service table and an
// edit handle. The members f and e are initialized when the fixture is constructed, before SetUp
// runs, so both must stay usable across reset_host and new_project.
class TestHost : public testing::Test {
protected:
    void SetUp() override
    {
        reset_host();
        new_project(100);
    }
    HostFunctions* f = host_functions();
    EditHandle e = edit_handle();
};

TEST_F(TestHost, DeleteCommandRemovesTheSelectionSynchronously)
{
    ASSERT_TRUE(f->write_selection(e, 10, 19));
    // Any settings window's owner is the main window; make sure it exists.
    Plugin* p = load_named("blacken");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(host().main_window, GetWindow(p->window, GW_OWNER));
    // Sent, not posted, so the frames are gone when the call returns. Both ends of the selection
    // are included: 10 to 19 is ten frames, leaving 90, and old frame 20 moves to index 10.
    SendMessageA(host().main_window, WM_COMMAND, DELETE_SELECTION_COMMAND, 0);
    EXPECT_EQ(90, frame_count());
    std::vector<int> ids = identities();
    EXPECT_EQ(9, ids[9]);
    EXPECT_EQ(20, ids[10]);
    EXPECT_EQ(1, host().delete_commands);
    unload_plugin(p);
}

TEST_F(TestHost, FrameServicesRefuseFramesOutsideTheProjectAndLogThem)
{
    FrameState s = {};
    // Valid frames are 0 to 99, so 100 is the first one refused.
    EXPECT_EQ(0, f->read_frame_state(e, 100, &s));
    EXPECT_EQ(0, f->jump_to_frame(e, -1));
    EXPECT_EQ(0, f->duplicate_frame(e, 5, 100));
    EXPECT_EQ(3, host().outside_frame_calls);
    EXPECT_EQ(1, f->duplicate_frame(e, 5, 7));
    // The second argument is the frame written and the third the one copied: frame 5 now carries
    // the identity of frame 7.
    EXPECT_EQ(7, identities()[5]);
    EXPECT_EQ(3, host().outside_frame_calls);
}

TEST_F(TestHost, ProjectGrowsUpToTheFrameLimit)
{
    host().project.frame_limit = 120;
    EXPECT_EQ(110, f->set_frame_total(e, 110));
    // A total above the limit is cut to it, not refused, and the return value is the total
    // actually set.
    EXPECT_EQ(120, f->set_frame_total(e, 500));
    EXPECT_EQ(120, frame_count());
    HostInfo info = {};
    ASSERT_TRUE(f->read_host_info(e, &info));
    EXPECT_EQ(120, info.frame_limit);
}

TEST_F(TestHost, FilterListAndFailureSwitches)
{
    HostInfo info = {};
    ASSERT_TRUE(f->read_host_info(nullptr, &info)) << "the filter count needs no edit";
    EXPECT_EQ((int)host().filters.size(), info.filter_count);
    EXPECT_EQ(nullptr, f->filter_by_index(-1));
    EXPECT_EQ(nullptr, f->filter_by_index(info.filter_count));
    set_failing(SVC_READ_SELECTION);
    // The -7 marks show that a refused read leaves the caller's variable untouched.
    int a = -7, b = -7;
    EXPECT_EQ(0, f->read_selection(e, &a, &b));
    EXPECT_EQ(-7, a);
    close_project();
    EXPECT_EQ(0, f->has_project(e));
    EXPECT_EQ(0, f->frame_total(e));
}

}  // namespace
