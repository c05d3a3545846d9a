// blacken and nuvrin: a frame passed through while the current frame is
// marked comes out black / silent over exactly the area it owns.
#include <gtest/gtest.h>

#include "import_hook.h"
#include "testhost.h"
#include "../blacken/streaming.h"

#include <string.h>

#include <functional>
#include <vector>

using namespace testhost;

namespace {

const uint16_t GUARD = 0xA5A5;

// Where blacken starts to stream on this machine: it reads the same cache
// size from the system as this process does.
size_t streaming_bytes()
{
    static const size_t bytes = streaming_threshold_for(last_level_cache_bytes());
    return bytes;
}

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
        int rows = h > 0 ? h : 0;
        int stride = row_pitch < 0 ? -row_pitch : row_pitch;
        memory.resize((size_t)rows * stride + 2 * GUARD_PIXELS);
        for (size_t i = 0; i < memory.size(); ++i) {
            int16_t v = (int16_t)(1 + i % 30000);
            memory[i] = {v, (int16_t)(v + 1), (int16_t)(v + 2)};
        }
    }
    Pixel* image()
    {
        int rows = height > 0 ? height : 0;
        return memory.data() + GUARD_PIXELS + (pitch < 0 ? (size_t)(rows - 1) * -pitch : 0);
    }
    bool in_area(size_t index) const
    {
        if (index < GUARD_PIXELS) return false;
        size_t i = index - GUARD_PIXELS;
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
        ASSERT_NE(nullptr, blacken);
        ASSERT_NE(nullptr, nuvrin);
        reset_host();
        new_project(10);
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
        // Rows narrower than the picture overlap; the last would run past
        // the buffer of height rows of row_pitch pixels.
        {"marked, pitch below width", 8, 2, 4, true, false},
        {"marked, pitch 0", 8, 2, 0, true, false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_frame_marked(3, c.mark_current);
        Picture pic(c.width, c.height, c.pitch);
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
    host().project.current = 5;
    run(blacken, f);
    EXPECT_TRUE(is_black(pic.image()[0]));
    EXPECT_TRUE(is_black(pic.image()[7]));
}

TEST_F(FrameFilter, AStatusThatCannotBeReadCountsAsUnmarked)
{
    set_frame_marked(3, true);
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
    const SoundCase cases[] = {
        {"unmarked", 10, 2, false, 0},
        {"marked stereo", 10, 2, true, 20},
        {"marked mono", 7, 1, true, 7},
        {"marked eight channels", 5, 8, true, 40},
        {"marked, no samples", 0, 2, true, 0},
        {"marked, no channels", 10, 0, true, 0},
        {"marked, negative counts", -4, -2, true, 0},
        {"marked, negative samples", -4, 2, true, 0},
        // Byte sizes beyond 32 bits (cut to 4 and 8 bytes they would
        // silence the first samples): no buffer the host could have made.
        {"marked, 0x40000001 samples of 2 channels", 0x40000001, 2, true, 0},
        {"marked, 0x20000001 samples of 4 channels", 0x20000001, 4, true, 0},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_frame_marked(3, c.mark_current);
        std::vector<int16_t> sound(8 + 64 + 8);
        for (size_t i = 0; i < sound.size(); ++i) sound[i] = (int16_t)(i + 1);
        std::vector<int16_t> before = sound;
        Picture pic(2, 2, 2), pic_before = pic;
        FrameBuffers f = frame_of(pic, &sound, c.samples, c.channels);
        EXPECT_EQ(TRUE, run(nuvrin, f));
        for (size_t i = 0; i < sound.size(); ++i) {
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
    size_t black = 0, kept = 0;
    for (size_t i = 0; i < pic.memory.size(); ++i) {
        if (pic.in_area(i)) black += is_black(pic.memory[i]);
        else kept += !is_black(pic.memory[i]);
    }
    EXPECT_EQ((size_t)1920 * 1080, black);
    EXPECT_EQ(pic.memory.size() - (size_t)1920 * 1080, kept);
}

TEST_F(FrameFilter, AFrameWithNoBufferIsLeftAlone)
{
    set_frame_marked(3, true);
    FrameBuffers f = {};
    f.width = 8;
    f.height = 2;
    f.row_pitch = 8;
    f.sample_count = 16;
    f.channel_count = 2;
    f.edit = edit_handle();
    EXPECT_EQ(TRUE, run(blacken, f));  // a write through the null image would end the program
    EXPECT_EQ(TRUE, run(nuvrin, f));
}

// A row pitch so large that the rows of the picture cannot all lie in the
// address space describes no buffer: whatever is done with the first row,
// no byte before the picture or after its first row is written.
TEST_F(FrameFilter, BlackenWritesNothingOutsideAPictureTooLargeForTheAddressSpace)
{
    set_frame_marked(3, true);
    for (int pitch : {0x7fffffff, 0x55555556}) {
        SCOPED_TRACE(pitch);
        Picture guard(1, 1, 1), before = guard;
        FrameBuffers f = frame_of(guard, nullptr, 0, 0);
        f.height = 2;
        f.row_pitch = pitch;
        EXPECT_EQ(TRUE, run(blacken, f));
        for (size_t i = 0; i < guard.memory.size(); ++i)
            if (!guard.in_area(i)) {
                ASSERT_EQ(0, memcmp(&before.memory[i], &guard.memory[i], sizeof(Pixel))) << "pixel " << i;
            }
    }
}

// --- Exactness of the fill, on both sides of the streaming threshold ----------

const uint8_t GUARD_BYTE = 0xA5;
const size_t GUARD_BYTES = 256;
const size_t LINE = 64;

// Index of the first byte of p[0 .. n) that is not `value`, or n.
size_t first_other(const uint8_t* p, size_t n, uint8_t value)
{
    size_t i = 0;
    for (; i < n && ((uintptr_t)(p + i) & 3); ++i)
        if (p[i] != value) return i;
    const uint32_t word = value * 0x01010101u;
    for (; i + 4 <= n; i += 4)
        if (*(const uint32_t*)(p + i) != word) break;
    for (; i < n; ++i)
        if (p[i] != value) return i;
    return n;
}

struct FillCase {
    int width, height, gap;  // gap: row pitch - width in pixels; below 0 the rows overlap
    bool upwards;            // negative row pitch: image is the last row in memory
    size_t offset;           // bytes from a line boundary to the first row in memory
};

// One memory block for every case, so the large ones do not each map 50 MB.
std::vector<uint8_t>& fill_memory()
{
    static std::vector<uint8_t> memory;
    return memory;
}

// Runs blacken on a marked frame laid out as `c` says, with guard bytes
// around it; every byte must then be zero in the picture area and keep its
// value in the gaps and guards. Rows that overlap make no picture: every
// byte keeps its value. Returns what was wrong, or "".
std::string check_fill(Plugin* blacken, const FillCase& c)
{
    const size_t row_bytes = c.gap < 0 ? 0 : (size_t)c.width * sizeof(Pixel);
    const size_t pitch_bytes = (size_t)(c.width + c.gap) * sizeof(Pixel);
    const size_t span = pitch_bytes * c.height;
    std::vector<uint8_t>& memory = fill_memory();
    // Room for the guards, a line to align to and the offset within it.
    if (memory.size() < span + 2 * GUARD_BYTES + 2 * LINE) memory.resize(span + 2 * GUARD_BYTES + 2 * LINE);
    uint8_t* base = memory.data() + GUARD_BYTES;
    base += (LINE - (uintptr_t)base % LINE) % LINE + c.offset;
    memset(base - GUARD_BYTES, GUARD_BYTE, span + 2 * GUARD_BYTES);

    FrameBuffers f = {};
    f.image = (Pixel*)(c.upwards ? base + (c.height - 1) * pitch_bytes : base);
    f.width = c.width;
    f.height = c.height;
    f.row_pitch = c.upwards ? -(c.width + c.gap) : c.width + c.gap;
    f.edit = edit_handle();
    if (blacken->table->on_process(blacken->table, &f) != TRUE) return "did not return 1";

    char what[128];
    size_t at = first_other(base - GUARD_BYTES, GUARD_BYTES, GUARD_BYTE);
    if (at != GUARD_BYTES) {
        snprintf(what, sizeof what, "guard byte %d before the buffer written", (int)at - (int)GUARD_BYTES);
        return what;
    }
    for (int r = 0; r < c.height; ++r) {  // rows in memory order
        const uint8_t* row = base + r * pitch_bytes;
        if ((at = first_other(row, row_bytes, 0)) != row_bytes) {
            snprintf(what, sizeof what, "row %d: byte %u of the picture not zero", r, (unsigned)at);
            return what;
        }
        if ((at = first_other(row + row_bytes, pitch_bytes - row_bytes, GUARD_BYTE)) != pitch_bytes - row_bytes) {
            snprintf(what, sizeof what, "row %d: gap byte %u written", r, (unsigned)at);
            return what;
        }
    }
    if ((at = first_other(base + span, GUARD_BYTES, GUARD_BYTE)) != GUARD_BYTES) {
        snprintf(what, sizeof what, "guard byte %u after the buffer written", (unsigned)at);
        return what;
    }
    return "";
}

std::string describe(const FillCase& c)
{
    char s[128];
    snprintf(s, sizeof s, "%dx%d, gap %d, pitch %s, first row %u bytes past a line", c.width, c.height,
             c.gap, c.upwards ? "negative" : "positive", (unsigned)c.offset);
    return s;
}

const int GAPS[] = {0, 1, 11, 64};

// Small pictures take ordinary stores: every width here against every
// layout, start (odd ones too: the head before the first aligned store) and
// row count. Rows shorter than a line take string stores, longer ones up to
// 8 KiB vector stores when the processor has AVX2: 1365 and 1366 pixels
// (8190 and 8196 bytes) lie on either side of that.
void check_small_fills(Plugin* blacken)
{
    const int widths[] = {1, 2, 3, 10, 11, 21, 64, 65, 1365, 1366};
    for (int width : widths)
        for (int gap : GAPS)
            for (int height = 1; height <= 3; ++height)
                for (int upwards = 0; upwards < 2; ++upwards)
                    for (size_t offset = 0; offset < LINE; ++offset) {
                        FillCase c = {width, height, gap, upwards != 0, offset};
                        std::string wrong = check_fill(blacken, c);
                        ASSERT_EQ("", wrong) << describe(c);
                    }
}

TEST_F(FrameFilter, BlackenFillsSmallPicturesExactly)
{
    set_frame_marked(3, true);
    check_small_fills(blacken);
}

// A row pitch below the width, up or down, or 0: the last row would run
// past the buffer of height rows of row_pitch pixels.
TEST_F(FrameFilter, BlackenLeavesRowsNarrowerThanThePictureAlone)
{
    set_frame_marked(3, true);
    for (int gap : {-1, -4, -7, -8})
        for (int height = 1; height <= 3; ++height)
            for (int upwards = 0; upwards < 2; ++upwards) {
                FillCase c = {8, height, gap, upwards != 0, 2};
                std::string wrong = check_fill(blacken, c);
                ASSERT_EQ("", wrong) << describe(c);
            }
}

// Pictures of 1 to 3 rows just above the streaming threshold: wide rows, so
// the streamed lines, the head and tail of each row and the gaps after them
// are all in play, at every start a pixel can have within a line. Each
// width is the smallest above the threshold, or one more for an odd width.
// With every_gap false each start takes one gap in turn (a quarter of the
// cases, for the stores of processors this one stands in for).
void check_large_fills(Plugin* blacken, bool every_gap)
{
    for (int height = 1; height <= 3; ++height) {
        const int least = (int)((streaming_bytes() + sizeof(Pixel) * height - 1) / (sizeof(Pixel) * height));
        for (int g = 0; g < 4; ++g)
            for (size_t offset = 0; offset < LINE; offset += 2) {
                const int turn = (int)(offset / 2) % 4;
                if (!every_gap && turn != g) continue;
                // Offsets take turns through odd and even widths, up and down.
                int width = least + ((least & 1) != (turn & 1));
                FillCase c = {width, height, GAPS[g], turn >= 2, offset};
                ASSERT_GE((uint64_t)width * height * sizeof(Pixel), (uint64_t)streaming_bytes());
                std::string wrong = check_fill(blacken, c);
                ASSERT_EQ("", wrong) << describe(c);
            }
    }
    // Tall and narrow: rows shorter than a line, many with no whole line.
    for (FillCase c : {FillCase{3, 0, 1, false, 2}, FillCase{10, 0, 1, true, 46}}) {
        c.height = (int)((streaming_bytes() + sizeof(Pixel) * c.width - 1) / (sizeof(Pixel) * c.width));
        std::string wrong = check_fill(blacken, c);
        ASSERT_EQ("", wrong) << describe(c);
    }
}

TEST_F(FrameFilter, BlackenStreamsLargePicturesExactly)
{
    set_frame_marked(3, true);
    check_large_fills(blacken, true);
    std::vector<uint8_t>().swap(fill_memory());
}

// What this processor cannot show: a small or large picture on one without
// AVX2, and a large one on one without SSE2 either. The processor's answer is the one effect
// here that cannot be had for real.
DWORD missing_features[2];
BOOL WINAPI feature_present_without(DWORD feature)
{
    for (DWORD missing : missing_features)
        if (feature == missing) return FALSE;
    return IsProcessorFeaturePresent(feature);
}

TEST_F(FrameFilter, BlackenStreamsLargePicturesExactlyWithoutAVX2OrSSE2)
{
    set_frame_marked(3, true);
    ScopedImportHook hook(blacken->module, "kernel32.dll", "IsProcessorFeaturePresent",
                          (void*)feature_present_without);
    ASSERT_NE(nullptr, hook.original());
    const DWORD without[][2] = {{PF_AVX2_INSTRUCTIONS_AVAILABLE, PF_AVX2_INSTRUCTIONS_AVAILABLE},
                                {PF_AVX2_INSTRUCTIONS_AVAILABLE, PF_XMMI64_INSTRUCTIONS_AVAILABLE}};
    for (const DWORD* missing : without) {
        SCOPED_TRACE(missing[1] == PF_AVX2_INSTRUCTIONS_AVAILABLE ? "no AVX2" : "no AVX2, no SSE2");
        missing_features[0] = missing[0], missing_features[1] = missing[1];
        check_large_fills(blacken, false);
        if (HasFatalFailure()) break;
    }
    std::vector<uint8_t>().swap(fill_memory());
}

TEST_F(FrameFilter, BlackenFillsSmallPicturesExactlyWithoutAVX2)
{
    set_frame_marked(3, true);
    ScopedImportHook hook(blacken->module, "kernel32.dll", "IsProcessorFeaturePresent",
                          (void*)feature_present_without);
    ASSERT_NE(nullptr, hook.original());
    missing_features[0] = missing_features[1] = PF_AVX2_INSTRUCTIONS_AVAILABLE;
    check_small_fills(blacken);
}

// Sounds of one sample to a 1/30 s stereo frame, at every start a sample can
// have within a line: the short ones take string stores, the others vector
// stores whose first and last overlap the middle.
TEST_F(FrameFilter, NuvrinSilencesExactlyTheSamplesAtEveryStart)
{
    set_frame_marked(3, true);
    const int totals[] = {1, 2, 3, 31, 32, 33, 63, 64, 65, 100, 3200};
    std::vector<uint8_t> memory(2 * GUARD_BYTES + 2 * LINE + 3200 * sizeof(int16_t));
    for (int total : totals)
        for (size_t offset = 0; offset < LINE; offset += 2) {
            SCOPED_TRACE(std::to_string(total) + " samples, " + std::to_string(offset) + " bytes past a line");
            const size_t bytes = total * sizeof(int16_t);
            uint8_t* base = memory.data() + GUARD_BYTES;
            base += (LINE - (uintptr_t)base % LINE) % LINE + offset;
            memset(base - GUARD_BYTES, GUARD_BYTE, bytes + 2 * GUARD_BYTES);
            FrameBuffers f = {};
            f.audio = (int16_t*)base;
            f.sample_count = total % 2 ? total : total / 2;
            f.channel_count = total % 2 ? 1 : 2;
            f.edit = edit_handle();
            ASSERT_EQ(TRUE, run(nuvrin, f));
            ASSERT_EQ(GUARD_BYTES, first_other(base - GUARD_BYTES, GUARD_BYTES, GUARD_BYTE)) << "before the sound";
            ASSERT_EQ(bytes, first_other(base, bytes, 0)) << "a sample not silent";
            ASSERT_EQ(GUARD_BYTES, first_other(base + bytes, GUARD_BYTES, GUARD_BYTE)) << "after the sound";
        }
}

// --- The streaming threshold follows the cache ---------------------------------

// The system's answer about its caches is the one input here that cannot be
// had for real: a machine with another cache is stood in for by a hook.
DWORD hooked_cache_level, hooked_cache_bytes;  // level 0: the call fails
BOOL WINAPI logical_processors_with(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION info, PDWORD bytes)
{
    if (!hooked_cache_level) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION entries[3] = {};
    entries[0].Relationship = RelationProcessorCore;
    entries[1].Relationship = RelationCache;  // a small first-level cache beside it
    entries[1].Cache.Level = 1;
    entries[1].Cache.Size = 32 << 10;
    entries[1].Cache.Type = CacheData;
    entries[2].Relationship = RelationCache;
    entries[2].Cache.Level = (BYTE)hooked_cache_level;
    entries[2].Cache.Size = hooked_cache_bytes;
    entries[2].Cache.Type = CacheUnified;
    if (*bytes < sizeof entries) {
        *bytes = sizeof entries;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(info, entries, sizeof entries);
    *bytes = sizeof entries;
    return TRUE;
}

int processor_queries;
BOOL WINAPI counted_feature_query(DWORD feature)
{
    ++processor_queries;
    return IsProcessorFeaturePresent(feature);
}

// A fresh blacken (the threshold is read once per load) on a machine whose
// caches `cache_answer` describes, with its processor queries counted and
// the current frame marked.
void on_machine(void* cache_answer, const std::function<void(Plugin*)>& run)
{
    reset_host();
    new_project(10);
    host().project.current = 3;
    set_frame_marked(3, true);
    Plugin* blacken = load_named("blacken");
    ASSERT_NE(nullptr, blacken);
    {
        ScopedImportHook caches(blacken->module, "kernel32.dll", "GetLogicalProcessorInformation", cache_answer);
        ScopedImportHook features(blacken->module, "kernel32.dll", "IsProcessorFeaturePresent",
                                  (void*)counted_feature_query);
        EXPECT_NE(nullptr, caches.original());
        EXPECT_NE(nullptr, features.original());
        run(blacken);
    }
    unload_plugin(blacken);
}

// Each machine gets a fresh blacken;
// a one-row picture just under the threshold takes the cached path, one
// just over it streams, which is when blacken asks the processor for its
// vector stores. Both come out black.
TEST(BlackenStreamingThreshold, FollowsTheLastLevelCache)
{
    struct Machine {
        const char* name;
        DWORD level, cache_bytes;
        size_t threshold;
    };
    const Machine machines[] = {
        {"32 MiB third-level cache", 3, 32 << 20, 16 << 20},
        {"6 MiB third-level cache", 3, 6 << 20, 3 << 20},
        {"12 MiB third-level cache", 3, 12 << 20, 6 << 20},
        {"only a 4 MiB second-level cache", 2, 4 << 20, 2 << 20},
        {"a 1 MiB cache: the least threshold", 3, 1 << 20, 1 << 20},
        {"no answer: the fallback", 0, 0, 16 << 20},
    };
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name);
        hooked_cache_level = m.level, hooked_cache_bytes = m.cache_bytes;
        on_machine((void*)logical_processors_with, [&](Plugin* blacken) {
            const int over = (int)((m.threshold + sizeof(Pixel) - 1) / sizeof(Pixel)), under = over - 1;
            for (int width : {under, over, under}) {
                processor_queries = 0;
                FillCase c = {width, 1, 0, false, 0};
                EXPECT_EQ("", check_fill(blacken, c)) << describe(c);
                EXPECT_EQ(width == over, processor_queries > 0) << width << " pixels";
            }
        });
    }
    std::vector<uint8_t>().swap(fill_memory());
}

// A machine described entry by entry. What the answer's length leaves out
// is no entry: the hook fills the rest of the caller's buffer with a large
// fourth-level cache, which a reader past the length would take.
std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> hooked_entries;
BOOL WINAPI logical_processors_listed(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION info, PDWORD bytes)
{
    const DWORD needed = (DWORD)(hooked_entries.size() * sizeof hooked_entries[0]);
    if (*bytes < needed) {
        *bytes = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION unwritten = {};
    unwritten.Relationship = RelationCache;
    unwritten.Cache.Level = 4;
    unwritten.Cache.Size = 64 << 20;
    unwritten.Cache.Type = CacheUnified;
    for (DWORD i = 0; i < *bytes / sizeof unwritten; ++i) info[i] = unwritten;
    memcpy(info, hooked_entries.data(), needed);
    *bytes = needed;
    return TRUE;
}

SYSTEM_LOGICAL_PROCESSOR_INFORMATION cache_entry(BYTE level, DWORD size, PROCESSOR_CACHE_TYPE type)
{
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION e = {};
    e.Relationship = RelationCache;
    e.Cache.Level = level;
    e.Cache.Size = size;
    e.Cache.Type = type;
    return e;
}

// The threshold is half the largest data or unified cache of the highest
// level in the answer; a picture of rows without gaps counts by its whole
// area, as the one run it is written in.
TEST(BlackenStreamingThreshold, TakesTheLargestDataCacheOfTheHighestLevel)
{
    struct Machine {
        const char* name;
        std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries;
        size_t threshold;
    };
    const Machine machines[] = {
        {"two third-level caches: the larger", {cache_entry(3, 6 << 20, CacheUnified), cache_entry(3, 12 << 20, CacheUnified)}, 6 << 20},
        {"an instruction cache is no data cache", {cache_entry(2, 4 << 20, CacheUnified), cache_entry(3, 32 << 20, CacheInstruction)}, 2 << 20},
        {"a data cache is", {cache_entry(2, 4 << 20, CacheUnified), cache_entry(3, 12 << 20, CacheData)}, 6 << 20},
    };
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name);
        hooked_entries = m.entries;
        on_machine((void*)logical_processors_listed, [&](Plugin* blacken) {
            const int over = (int)((m.threshold + sizeof(Pixel) - 1) / sizeof(Pixel)), under = over - 1;
            // One row, then two rows of half the width with no gap between them.
            const FillCase cases[] = {{under, 1, 0, false, 0}, {over, 1, 0, false, 0},
                                      {under / 2, 2, 0, false, 0}, {(over + 1) / 2, 2, 0, false, 0}};
            for (const FillCase& c : cases) {
                processor_queries = 0;
                EXPECT_EQ("", check_fill(blacken, c)) << describe(c);
                const bool streams = (size_t)c.width * c.height * sizeof(Pixel) >= m.threshold;
                EXPECT_EQ(streams, processor_queries > 0) << describe(c);
            }
        });
    }
    std::vector<uint8_t>().swap(fill_memory());
}

}  // namespace
