// A processing filter (a row with on_process: blacken and nuvrin) runs on
// every frame the host renders: it must not allocate at all there, marked
// or not, whatever the picture and sound.
#include <gtest/gtest.h>

#include "contract_rows.h"
#include "resource_watch.h"
#include "testhost.h"

#include <string>
#include <vector>

using namespace testhost;

namespace {

// The pitch counts pixels, not bytes: the picture buffer holds height * pitch Pixel elements, so
// pitch must be at least width.
struct FrameCase {
    int width, height, pitch;
    int samples, channels;
};

// An empty frame, a single pixel, rows with no padding, and rows with it: 641 wide at pitch 1024
// leaves 383 spare pixels a row.
const FrameCase FRAMES[] = {
    {0, 0, 0, 0, 0},        {1, 1, 1, 1, 1},        {640, 480, 640, 1600, 2},
    {641, 3, 1024, 7, 5},   {1920, 1080, 1920, 1600, 8},
};

TEST(MarkedFrameAllocation, NoProcessingFilterAllocatesWhileProcessing)
{
    int filters = 0;
    for (const RecordRow& row : record_rows()) {
        if (!(row.callbacks & CB_PROCESS)) continue;
        ++filters;
        const char* name = row.deliverable;
        reset_host();
        new_project(10);
        // Frame 3 is also the one set_frame_marked switches below, so the mark applies to the
        // current frame.
        host().project.current = 3;
        Plugin* p = load_named(name);
        ASSERT_NE(nullptr, p) << name;
        watch_module(p->module);
        for (const FrameCase& c : FRAMES)
            for (bool marked : {false, true}) {
                SCOPED_TRACE(std::string(name) + " on " + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + " pitch " + std::to_string(c.pitch) +
                             ", " + std::to_string(c.samples) + " samples x " +
                             std::to_string(c.channels) + (marked ? ", marked" : ", unmarked"));
                set_frame_marked(3, marked);
                // The extra element keeps data() pointing at real storage for the 0x0 case, where
                // an empty vector might return null.
                std::vector<Pixel> picture((size_t)c.height * c.pitch + 1);
                std::vector<int16_t> sound((size_t)c.samples * c.channels + 1, 1000);
                FrameBuffers f = {};
                f.image = picture.data();
                f.width = c.width;
                f.height = c.height;
                f.row_pitch = c.pitch;
                f.audio = sound.data();
                f.sample_count = c.samples;
                f.channel_count = c.channels;
                f.edit = edit_handle();
                // Read after the trace text and buffers are built, so only on_process runs between
                // the two readings; the comparison is of counts, so calls tallied earlier don't
                // matter.
                int before = watch_tally().allocation_calls;
                EXPECT_EQ(TRUE, p->table->on_process(p->table, &f));
                EXPECT_EQ(before, watch_tally().allocation_calls);
            }
        unload_plugin(p);
    }
    // Without this the test would pass having checked nothing if no row carried CB_PROCESS.
    EXPECT_LE(2, filters) << "blacken and nuvrin at least";
}

}  // namespace
