// blacken and nuvrin: a frame passed through while the current frame is
// marked comes out black / silent over exactly the area it owns.
#include <gtest/gtest.h>

#include "testhost.h"

#include <string.h>

#include <vector>

using namespace testhost;

namespace {

// Runs the blacken and nuvrin plug-ins on hand-built frames in the test host and checks which
// pixels and samples they changed. A test marks a frame in the host's project, fills a Picture
// and, where needed, a sound vector, and frame_of() ties them into a FrameBuffers that run() hands
// to on_process. The frame points into those buffers, so they must outlive it and keep their size.
// They start out nonzero with spare elements around the owned area, so a stray write of zero shows
// up in the comparison. The plug-ins are loaded once for the suite, while host and project start
// afresh for each test.
const uint16_t GUARD = 0xA5A5;

// A picture of height rows of row_pitch pixels with guard pixels before and
// after, every component a distinct nonzero value.
struct Picture {
    std::vector<Pixel> memory;
    int width, height, pitch;
    static const int GUARD_PIXELS = 16;

    // A negative pitch is a bottom-up picture: image() is the last row in
    // memory and each next row lies one stride below it.
    Picture(int w, int h, int row_pitch) : width(w), height(h), pitch(row_pitch)
    {
        // A zero or negative height gives no rows, so memory is then just the 32 guard pixels and
        // a write near image() still lands inside the vector.
        int rows = h > 0 ? h : 0;
        int stride = row_pitch < 0 ? -row_pitch : row_pitch;
        memory.resize((size_t)rows * stride + 2 * GUARD_PIXELS);
        for (size_t i = 0; i < memory.size(); ++i) {
            // The remainder keeps v between 1 and 30000, so v + 2 fits an int16_t and no component
            // is ever 0, even in a picture of millions of pixels. is_black() is therefore true
            // only for a pixel that was written.
            int16_t v = (int16_t)(1 + i % 30000);
            memory[i] = {v, (int16_t)(v + 1), (int16_t)(v + 2)};
        }
    }
    Pixel* image()
    {
        int rows = height > 0 ? height : 0;
        // For 5 x 3 with pitch -9 the offset is 16 + 2 * 9 = 34, and the rows start at 34, 25 and
        // 16.
        return memory.data() + GUARD_PIXELS + (pitch < 0 ? (size_t)(rows - 1) * -pitch : 0);
    }
    bool in_area(size_t index) const
    {
        // Without this test the subtraction below would wrap around for the leading guard pixels.
        if (index < GUARD_PIXELS) return false;
        size_t i = index - GUARD_PIXELS;
        // The direction of the rows does not matter here: either way they start at multiples of
        // the stride from the first guard's end. With width 5 and pitch 9 or -9, columns 5 to 8
        // are padding and count as outside, and the trailing guard falls in row number height.
        size_t stride = pitch < 0 ? -pitch : pitch;
        if (stride == 0 || width <= 0 || height <= 0) return false;
        size_t row = i / stride, col = i % stride;
        return row < (size_t)height && col < (size_t)width;
    }
};

bool is_black(const Pixel& p) { return p.c0 == 0 && p.c1 == 0 && p.c2 == 0; }

FrameBuffers frame_of(Picture& pic, std::vector<int16_t>* sound, int samples, int channels)
{
    FrameBuffers f = {};
    f.image = pic.image();
    f.width = pic.width;
    f.height = pic.height;
    f.row_pitch = pic.pitch;
    // The sound starts eight samples into the vector, leaving a margin in front. The vector needs
    // at least 8 + samples * channels elements when both counts are positive.
    f.audio = sound ? sound->data() + 8 : nullptr;
    f.sample_count = samples;
    f.channel_count = channels;
    f.edit = edit_handle();
    return f;
}

class FrameFilter : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        blacken = load_named("blacken");
        nuvrin = load_named("nuvrin");
    }
    static void TearDownTestSuite()
    {
        unload_plugin(blacken);
        unload_plugin(nuvrin);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test uses a plug-in
        // that did not load.
        ASSERT_NE(nullptr, blacken);
        ASSERT_NE(nullptr, nuvrin);
        reset_host();
        new_project(10);
        // The tests mark frame 3 to mean the current one, so the two numbers must stay the same.
        host().project.current = 3;
    }
    static BOOL run(Plugin* p, FrameBuffers& f) { return call_on_process(p, &f); }

    static Plugin* blacken;
    static Plugin* nuvrin;
};
Plugin* FrameFilter::blacken = nullptr;
Plugin* FrameFilter::nuvrin = nullptr;

struct PictureCase {
    const char* name;
    int width, height, pitch;
    // Kept apart from expect_black because a marked picture with an empty or negative side has no
    // pixel to blacken.
    bool mark_current;
    bool expect_black;
};

TEST_F(FrameFilter, BlackenWritesBlackOverThePictureAreaOnlyWhileMarked)
{
    const PictureCase cases[] = {
        {"unmarked", 8, 4, 8, false, false},
        {"marked, pitch = width", 8, 4, 8, true, true},
        {"marked, pitch beyond width", 5, 3, 9, true, true},
        {"marked, one pixel", 1, 1, 1, true, true},
        {"marked, bottom-up", 5, 3, -9, true, true},
        {"marked, bottom-up one row", 4, 1, -6, true, true},
        {"marked, width 0", 0, 4, 8, true, false},
        {"marked, height 0", 8, 0, 8, true, false},
        {"marked, negative width", -3, 4, 8, true, false},
        {"marked, negative height", 8, -2, 8, true, false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_frame_marked(3, c.mark_current);
        Picture pic(c.width, c.height, c.pitch);
        // Copied before the frame is built, as the reference for pixels that must stay the same.
        Picture before = pic;
        std::vector<int16_t> sound(64, 77);
        FrameBuffers f = frame_of(pic, &sound, 16, 2);
        EXPECT_EQ(TRUE, run(blacken, f));
        for (size_t i = 0; i < pic.memory.size(); ++i) {
            if (c.expect_black && pic.in_area(i)) {
                ASSERT_TRUE(is_black(pic.memory[i])) << "pixel " << i << " not black";
            } else {
                ASSERT_EQ(0, memcmp(&before.memory[i], &pic.memory[i], sizeof(Pixel)))
                    << "pixel " << i << " outside the area changed";
            }
        }
        EXPECT_EQ(std::vector<int16_t>(64, 77), sound) << "the sound is not blacken's";
    }
}

TEST_F(FrameFilter, OnlyTheCurrentFramesMarkCounts)
{
    set_frame_marked(5, true);  // marked, but not current
    Picture pic(4, 2, 4), before = pic;
    FrameBuffers f = frame_of(pic, nullptr, 0, 0);
    run(blacken, f);
    EXPECT_EQ(0, memcmp(before.memory.data(), pic.memory.data(), pic.memory.size() * sizeof(Pixel)));
    // The same untouched buffers are used again, so the move to the marked frame is the sole
    // difference between the two runs.
    host().project.current = 5;
    run(blacken, f);
    EXPECT_TRUE(is_black(pic.image()[0]));
    EXPECT_TRUE(is_black(pic.image()[7]));
}

TEST_F(FrameFilter, AStatusThatCannotBeReadCountsAsUnmarked)
{
    set_frame_marked(3, true);
    // The mark on frame 3 is real, so a filter that ignored the failed read and took the frame as
    // marked would change the buffers.
    set_failing(SVC_READ_FRAME_STATE);
    Picture pic(4, 2, 4), before = pic;
    std::vector<int16_t> sound(64, 5);
    FrameBuffers f = frame_of(pic, &sound, 8, 2);
    EXPECT_EQ(TRUE, run(blacken, f));
    EXPECT_EQ(TRUE, run(nuvrin, f));
    EXPECT_EQ(0, memcmp(before.memory.data(), pic.memory.data(), pic.memory.size() * sizeof(Pixel)));
    EXPECT_EQ(std::vector<int16_t>(64, 5), sound);
}

TEST_F(FrameFilter, EachFrameCostsTwoHostCallsAndNoFrameOutsideTheProject)
{
    set_frame_marked(3, true);
    Picture pic(16, 8, 20);
    std::vector<int16_t> sound(256, 1);
    for (Plugin* p : {blacken, nuvrin}) {
        clear_log();
        FrameBuffers f = frame_of(pic, &sound, 100, 2);
        run(p, f);
        // Fatal, because the lines below index the first two log entries.
        ASSERT_EQ(2u, host().log.size()) << to_utf8(p->table->title);
        EXPECT_EQ(SVC_CURRENT_FRAME, host().log[0].service);
        EXPECT_EQ(SVC_READ_FRAME_STATE, host().log[1].service);
        EXPECT_EQ(3, host().log[1].args[0]);
        EXPECT_EQ(0, host().outside_frame_calls);
    }
}

struct SoundCase {
    const char* name;
    int samples, channels;
    bool mark_current;
    int expect_silent;  // samples from the start that must be 0
};

TEST_F(FrameFilter, NuvrinSilencesEveryChannelOnlyWhileMarked)
{
    // The expected count is samples times channels, 10 * 2 = 20 for the stereo row. With -4 and -2
    // the product is a positive 8, yet nothing may be silenced, so testing the product alone would
    // not be enough.
    const SoundCase cases[] = {
        {"unmarked", 10, 2, false, 0},
        {"marked stereo", 10, 2, true, 20},
        {"marked mono", 7, 1, true, 7},
        {"marked eight channels", 5, 8, true, 40},
        {"marked, no samples", 0, 2, true, 0},
        {"marked, no channels", 10, 0, true, 0},
        {"marked, negative counts", -4, -2, true, 0},
        {"marked, negative samples", -4, 2, true, 0},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_frame_marked(3, c.mark_current);
        // Eight samples of margin on each side of 64; the longest row uses 5 * 8 = 40 of those.
        std::vector<int16_t> sound(8 + 64 + 8);
        for (size_t i = 0; i < sound.size(); ++i) sound[i] = (int16_t)(i + 1);
        std::vector<int16_t> before = sound;
        Picture pic(2, 2, 2), pic_before = pic;
        FrameBuffers f = frame_of(pic, &sound, c.samples, c.channels);
        EXPECT_EQ(TRUE, run(nuvrin, f));
        for (size_t i = 0; i < sound.size(); ++i) {
            // The first condition keeps i - 8 from wrapping. For the stereo row, indexes 8 to 27
            // must be silent.
            bool silent = i >= 8 && (int)(i - 8) < c.expect_silent;
            if (silent)
                ASSERT_EQ(0, sound[i]) << "sample " << i - 8;
            else
                ASSERT_EQ(before[i], sound[i]) << "sample " << (int)i - 8 << " outside the sound";
        }
        EXPECT_EQ(0, memcmp(pic_before.memory.data(), pic.memory.data(),
                            pic.memory.size() * sizeof(Pixel)))
            << "the picture is not nuvrin's";
    }
}

TEST_F(FrameFilter, ALargeMarkedPictureIsBlackedRowByRow)
{
    set_frame_marked(3, true);
    Picture pic(1920, 1080, 2048);
    FrameBuffers f = frame_of(pic, nullptr, 0, 0);
    run(blacken, f);
    // Counted instead of asserted pixel by pixel: 1080 * 2048 + 32 = 2211872 pixels, of which
    // 2073600 must turn black and 138272 of padding and guards must not.
    size_t black = 0, kept = 0;
    for (size_t i = 0; i < pic.memory.size(); ++i) {
        if (pic.in_area(i)) black += is_black(pic.memory[i]);
        else kept += !is_black(pic.memory[i]);
    }
    EXPECT_EQ((size_t)1920 * 1080, black);
    EXPECT_EQ(pic.memory.size() - (size_t)1920 * 1080, kept);
}

}  // namespace
