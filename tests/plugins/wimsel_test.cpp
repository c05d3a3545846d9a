// Audio preview through the real wave device. Under Wine the sound system
// plays into a capture file (SOUND_CAPTURE_FILE), so a test reads back what
// was played, byte for byte. The plug-in's allocations and device calls go
// through counting import hooks, which can also make one call fail.
#include <gtest/gtest.h>

#include "files.h"
#include "import_hook.h"
#include "resource_watch.h"
#include "wave_watch.h"
#include "testhost.h"

#include <mmsystem.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

using namespace testhost;

namespace {

const char* const TITLE = "音声プレビュー";
const int PLAY = CHECKBOX_ID_BASE;

// --- What the plug-in creates and releases, through its own imports ----------

// One call made to fail: a waveOut call, or an allocation function by name.
struct Fault {
    WaveCall wave;            // WAVE_CALL_COUNT: an allocation instead
    const char* allocation;   // "GlobalAlloc", "VirtualAlloc"
    int call;                 // from 1
};

void plant(const Fault& f)
{
    wave_tally().failing = f.wave;
    wave_tally().failing_call = f.wave == WAVE_CALL_COUNT ? 0 : f.call;
    if (f.allocation) fail_allocation(f.allocation, f.call);
    else clear_allocation_faults();
}

int calls_of(const Fault& f)
{
    return f.allocation ? allocation_calls_of(f.allocation) : wave_tally().calls[f.wave];
}

int memory_blocks_at_start;   // blocks the plug-in held before the case

// --- Captions, as the settings window receives them -------------------------

HWND watched_window;
std::vector<std::string> captions;
HHOOK caption_hook;

LRESULT CALLBACK record_caption(int code, WPARAM wparam, LPARAM lparam)
{
    const CWPSTRUCT* m = (const CWPSTRUCT*)lparam;
    if (code == HC_ACTION && m->hwnd == watched_window && m->message == WM_SETTEXT && m->lParam)
        captions.push_back((const char*)m->lParam);
    return CallNextHookEx(caption_hook, code, wparam, lparam);
}

// --- The capture file ----------------------------------------------------------

std::string capture_path()
{
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("SOUND_CAPTURE_FILE", buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Everything played since the last open; empty when there is no file.
std::vector<char> read_capture()
{
    std::string bytes;
    read_file(capture_path(), bytes);
    return std::vector<char>(bytes.begin(), bytes.end());
}

long long capture_size()
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(capture_path().c_str(), GetFileExInfoStandard, &data)) return -1;
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// The sound of these frames, as the host delivers it, one after the other.
std::vector<char> sound_of(const std::vector<int>& frames)
{
    std::vector<char> out;
    for (int f : frames) {
        std::vector<int16_t> s = frame_audio(f);
        out.insert(out.end(), (const char*)s.data(), (const char*)(s.data() + s.size()));
    }
    return out;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int f = first; f <= last; ++f) out.push_back(f);
    return out;
}

std::vector<std::string> captions_for(const std::vector<int>& frames, int count)
{
    std::vector<std::string> out;
    for (int f : frames) out.push_back("[" + std::to_string(f) + "/" + std::to_string(count) + "]");
    return out;
}

// The captions of a playback of these frames, then the title after its stop.
std::vector<std::string> captions_then_title(const std::vector<int>& frames, int count)
{
    std::vector<std::string> out = captions_for(frames, count);
    out.push_back(TITLE);
    return out;
}

// Which frames, in order, a capture holds. The device fills the gaps of an
// underrun with silence, which is skipped; no frame's sound starts with a
// silent sample. A piece that is neither shows as -1.
std::vector<int> frames_in(const std::vector<char>& capture)
{
    std::vector<std::vector<char>> sounds;
    for (int f = 0; f < frame_count(); ++f) sounds.push_back(sound_of({f}));
    const size_t block = (size_t)std::max(1, host().project.channel_count) * sizeof(int16_t);
    static const char silence[64] = {};
    std::vector<int> out;
    int previous = -1;
    for (size_t at = 0; !sounds.empty() && at < capture.size();) {
        size_t left = capture.size() - at;
        if (left >= block && memcmp(capture.data() + at, silence, block) == 0) {
            at += block;
            continue;
        }
        // The frame after the last one found first: the pattern repeats
        // every 256 frames.
        int found = -1;
        for (int k = -1; k < frame_count() && found < 0; ++k) {
            int f = k < 0 ? previous + 1 : k;
            if (f >= 0 && f < frame_count() && left >= sounds[f].size() &&
                memcmp(capture.data() + at, sounds[f].data(), sounds[f].size()) == 0)
                found = f;
        }
        if (found >= 0) {
            out.push_back(found);
            previous = found;
            at += sounds[found].size();
        } else {
            if (out.empty() || out.back() != -1) out.push_back(-1);
            at += block;
        }
    }
    return out;
}

class AudioPreview : public testing::Test {
protected:
    static Plugin* plugin;
    static ScopedWaveWatch* wave_watch;

    static void start_counting()
    {
        wave_tally() = WaveTally();
        clear_allocation_faults();
        memory_blocks_at_start = watch_tally().live_blocks;
    }

    static void SetUpTestSuite()
    {
        reset_host();
        plugin = load_named("wimsel");
        if (!plugin) return;
        wave_watch = new ScopedWaveWatch(plugin->module);
        watch_module(plugin->module);
        watched_window = plugin->window;
        caption_hook = SetWindowsHookExA(WH_CALLWNDPROC, record_caption, nullptr, GetCurrentThreadId());
    }

    static void TearDownTestSuite()
    {
        if (caption_hook) UnhookWindowsHookEx(caption_hook);
        caption_hook = nullptr;
        if (!plugin) return;
        delete wave_watch;
        wave_watch = nullptr;
        unload_plugin(plugin);
        plugin = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(plugin) << "wimsel.dll did not load from " << plugin_dir();
        ASSERT_TRUE(wave_watch->complete()) << "wimsel.dll imports not every waveOut function";
        ASSERT_TRUE(caption_hook);
        reset_host();
        new_project(12);
        start_counting();
        captions.clear();
    }

    void TearDown() override
    {
        // Stop whatever still plays, and let its notices drain.
        send_message(plugin, MSG_PROJECT_CLOSED, 0, 0);
        pump(20);
    }

    bool capture_configured() { return !capture_path().empty(); }

    // Pumps until the capture holds frame `last`, then a little longer so
    // that anything played beyond it shows too.
    void play_until_captured(int last)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            pump(20);
            std::vector<int> frames = frames_in(read_capture());
            if (std::find(frames.begin(), frames.end(), last) != frames.end()) break;
        }
        pump(50);
    }

    // Presses "再生" with `current` as the current frame and plays to the end.
    std::vector<int> play_to_end(int current)
    {
        host().project.current = current;
        press(plugin, PLAY);
        play_until_captured(frame_count() - 1);
        press(plugin, PLAY);
        return frames_in(read_capture());
    }

    // Presses "再生" and reports how long it took until the first frame was
    // queued on the device.
    void press_timed(const char* what)
    {
        LARGE_INTEGER frequency, pressed;
        QueryPerformanceFrequency(&frequency);
        wave_tally().written = 0;
        QueryPerformanceCounter(&pressed);
        press(plugin, PLAY);
        ASSERT_GT(wave_tally().written, 0);
        printf("%s: press to first queued frame %.3f ms\n", what,
               (wave_tally().first_write.QuadPart - pressed.QuadPart) * 1000.0 / frequency.QuadPart);
    }

    void expect_nothing_left()
    {
        EXPECT_EQ(wave_tally().closed, wave_tally().opened) << "devices";
        EXPECT_EQ(wave_tally().unprepared, wave_tally().prepared) << "prepared headers";
        EXPECT_EQ(memory_blocks_at_start, watch_tally().live_blocks) << "buffer blocks and player records";
    }
};

Plugin* AudioPreview::plugin = nullptr;
ScopedWaveWatch* AudioPreview::wave_watch = nullptr;

#define REQUIRE_CAPTURE()                                                           \
    do {                                                                            \
        if (!capture_configured()) GTEST_SKIP() << "no sound capture configured"; \
    } while (0)

TEST_F(AudioPreview, PlaysEveryFrameAfterTheCurrentOneInOrder)
{
    REQUIRE_CAPTURE();
    host().project.current = 5;
    press_timed("first press in the process");
    EXPECT_EQ("[7/12]", window_text(plugin->window)) << "two frames are queued at once";
    EXPECT_EQ(2, wave_tally().written);

    play_until_captured(11);
    EXPECT_EQ("[11/12]", window_text(plugin->window)) << "the caption keeps its last text";
    press(plugin, PLAY);
    EXPECT_EQ(TITLE, window_text(plugin->window));

    EXPECT_EQ(range(6, 11), frames_in(read_capture()));
    EXPECT_EQ(captions_then_title(range(6, 11), 12), captions);
    EXPECT_EQ(0, host().outside_frame_calls);
    EXPECT_EQ(5, host().project.current) << "the host's current frame does not follow";
    expect_nothing_left();
}

TEST_F(AudioPreview, LongProjectAtAHighFrameRate)
{
    // Short frames keep 200 of them quick to play.
    REQUIRE_CAPTURE();
    host().project.frame_rate = 1000;
    new_project(300);
    EXPECT_EQ(range(101, 299), play_to_end(100));
    EXPECT_EQ(captions_then_title(range(101, 299), 300), captions);
    expect_nothing_left();
}

TEST_F(AudioPreview, PressWhilePlayingStopsAtOnce)
{
    REQUIRE_CAPTURE();
    host().project.frame_rate = 2;  // half-second frames: still playing at the second press
    host().project.current = 2;
    press(plugin, PLAY);
    ASSERT_EQ("[4/12]", window_text(plugin->window));
    press(plugin, PLAY);
    EXPECT_EQ(TITLE, window_text(plugin->window));
    expect_nothing_left();
    size_t shown = captions.size();
    pump(300);
    EXPECT_EQ(shown, captions.size()) << "nothing is queued after the stop";
    EXPECT_EQ(TITLE, window_text(plugin->window));
    EXPECT_EQ(2, wave_tally().written);
}

TEST_F(AudioPreview, RestartWithTheLastPlaybacksNoticesStillQueued)
{
    // Without pumping in between, the notices of each stopped playback wait
    // in the queue while the next one plays; they name its buffers' addresses.
    REQUIRE_CAPTURE();
    host().project.current = 5;
    for (int n = 0; n < 3; ++n) {
        press(plugin, PLAY);
        press(plugin, PLAY);
    }
    captions.clear();
    press_timed("press after earlier playbacks");
    printf("devices %p %p\n", (void*)wave_tally().devices.front(), (void*)wave_tally().devices.back());
    play_until_captured(11);
    press(plugin, PLAY);
    EXPECT_EQ(range(6, 11), frames_in(read_capture()));
    EXPECT_EQ(captions_then_title(range(6, 11), 12), captions);
    EXPECT_EQ(6, wave_tally().written) << "writes of the last playback";
    expect_nothing_left();
}

TEST_F(AudioPreview, OnTheLastFrameOpensTheDeviceAndQueuesNothing)
{
    REQUIRE_CAPTURE();
    host().project.current = 11;
    press(plugin, PLAY);
    pump(100);
    EXPECT_EQ(1, wave_tally().opened);
    EXPECT_EQ(0, wave_tally().closed);
    EXPECT_EQ(0, wave_tally().written);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(TITLE, window_text(plugin->window));
    EXPECT_EQ(0, capture_size());

    press(plugin, PLAY);
    EXPECT_EQ(std::vector<std::string>{TITLE}, captions) << "the second press only stops";
    EXPECT_EQ(1, wave_tally().opened);
    expect_nothing_left();
    EXPECT_EQ(0, host().outside_frame_calls);
}

TEST_F(AudioPreview, MovingTheCurrentFrameContinuesFromThere)
{
    REQUIRE_CAPTURE();
    new_project(30);
    host().project.current = 5;
    press(plugin, PLAY);
    host().project.current = 20;
    send_message(plugin, MSG_VIEW_CHANGED, 0, 0);
    std::vector<int> frames = {6, 7};
    for (int f = 21; f <= 29; ++f) frames.push_back(f);
    play_until_captured(29);
    EXPECT_EQ("[29/30]", window_text(plugin->window));
    press(plugin, PLAY);
    EXPECT_EQ(frames, frames_in(read_capture()));
    EXPECT_EQ(captions_then_title(frames, 30), captions);
}

// The playback ends at the count of its start, or at the project's new
// last frame when it was cut shorter meanwhile.
TEST_F(AudioPreview, ProjectResizedWhilePlaying)
{
    REQUIRE_CAPTURE();
    struct Case {
        int frames_now;
        int last_played;
    };
    for (const Case& c : {Case{9, 8}, Case{15, 11}}) {
        SCOPED_TRACE(testing::Message() << "12 frames, then " << c.frames_now);
        new_project(12);
        start_counting();
        captions.clear();
        host().project.current = 5;
        press(plugin, PLAY);
        host().project.frames.resize(c.frames_now);
        play_until_captured(c.last_played);
        EXPECT_EQ("[" + std::to_string(c.last_played) + "/12]", window_text(plugin->window))
            << "the count shown is that of the start";
        press(plugin, PLAY);
        EXPECT_EQ(range(6, c.last_played), frames_in(read_capture()));
        EXPECT_EQ(captions_then_title(range(6, c.last_played), 12), captions);
        EXPECT_EQ(0, host().outside_frame_calls);
        expect_nothing_left();
        pump(20);
    }
}

// A completion notice counts only for a buffer of this playback's device
// that is done and whose notice has not been taken: a stale or repeated
// one (as a stopped playback's can be, with the same addresses) queues
// nothing.
TEST_F(AudioPreview, NoticesOfAnotherDeviceOrRepeatedAreNotActedOn)
{
    REQUIRE_CAPTURE();
    host().project.frame_rate = 1000;   // a frame is done within milliseconds
    host().project.current = 5;
    press(plugin, PLAY);
    ASSERT_EQ(2u, wave_tally().written_headers.size());
    ASSERT_EQ("[7/12]", window_text(plugin->window));
    WAVEHDR* first = wave_tally().written_headers[0];
    HWAVEOUT device = wave_tally().devices.back();
    // Done on the device, its notice still in the queue.
    DWORD start = GetTickCount();
    while (!(first->dwFlags & WHDR_DONE) && GetTickCount() - start < 5000) Sleep(1);
    ASSERT_TRUE(first->dwFlags & WHDR_DONE);
    send_message(plugin, MM_WOM_DONE, (WPARAM)device + 0x100, (LPARAM)first);
    EXPECT_EQ("[7/12]", window_text(plugin->window)) << "another device's notice";
    EXPECT_EQ(2, wave_tally().written);

    play_until_captured(11);
    pump(50);
    // Run out; moved back, nothing sounds until the next press. A notice
    // already taken comes again for each buffer.
    host().project.current = 2;
    send_message(plugin, MSG_VIEW_CHANGED, 0, 0);
    const int written = wave_tally().written;
    const size_t shown = captions.size();
    for (WAVEHDR* header : {wave_tally().written_headers[0], wave_tally().written_headers[1]})
        send_message(plugin, MM_WOM_DONE, (WPARAM)device, (LPARAM)header);
    EXPECT_EQ(written, wave_tally().written);
    EXPECT_EQ(shown, captions.size());
    EXPECT_EQ("[11/12]", window_text(plugin->window));
    press(plugin, PLAY);
    EXPECT_EQ(range(6, 11), frames_in(read_capture()));
    expect_nothing_left();
}

TEST_F(AudioPreview, ViewChangeWithoutPlaybackDoesNothing)
{
    send_message(plugin, MSG_VIEW_CHANGED, 0, 0);
    EXPECT_EQ(0, wave_tally().opened);
    EXPECT_TRUE(captions.empty());
}

TEST_F(AudioPreview, HostMessagesThatStopThePlayback)
{
    REQUIRE_CAPTURE();
    struct Case {
        const char* name;
        UINT message;
        bool close_first;
        bool stops;
    };
    const Case cases[] = {
        {"project closed", MSG_PROJECT_CLOSED, false, true},
        {"project closed, after the host closed it", MSG_PROJECT_CLOSED, true, true},
        {"edit changed, project still open", MSG_EDIT_CHANGED, false, false},
        {"edit changed, no project left", MSG_EDIT_CHANGED, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_project(12);
        host().project.frame_rate = 2;
        host().project.current = 2;
        start_counting();
        press(plugin, PLAY);
        ASSERT_EQ("[4/12]", window_text(plugin->window));
        if (c.close_first) close_project();
        send_message(plugin, c.message, 0, 0);
        if (c.stops) {
            EXPECT_EQ(TITLE, window_text(plugin->window));
            expect_nothing_left();
        } else {
            EXPECT_EQ("[4/12]", window_text(plugin->window));
            EXPECT_EQ(0, wave_tally().closed);
        }
        send_message(plugin, MSG_PROJECT_CLOSED, 0, 0);
        expect_nothing_left();
        pump(20);
    }
}

TEST_F(AudioPreview, ShortcutActsAsTheButton)
{
    REQUIRE_CAPTURE();
    const Shortcut* s = find_shortcut(plugin->table, PLAY);
    ASSERT_TRUE(s);
    EXPECT_EQ("再生", s->name);
    EXPECT_EQ(VK_SPACE, s->key);
    EXPECT_EQ(2, s->modifiers);
    EXPECT_EQ(plugin->window, s->window);

    host().project.current = 5;
    EXPECT_EQ(0, invoke_shortcut(*s));
    EXPECT_EQ("[7/12]", window_text(plugin->window));
    play_until_captured(11);
    EXPECT_EQ(0, invoke_shortcut(*s));
    EXPECT_EQ(TITLE, window_text(plugin->window));
    EXPECT_EQ(range(6, 11), frames_in(read_capture()));
    expect_nothing_left();
}

// The button and its shortcut start and stop the playback whatever
// notification code comes with them.
TEST_F(AudioPreview, AnyNotificationCodeStartsAndStops)
{
    REQUIRE_CAPTURE();
    host().project.current = 5;
    for (UINT message : {(UINT)WM_COMMAND, MSG_SHORTCUT_COMMAND})
        for (WORD code : {0, 1, 2, 3, 0xFFFF}) {
            const char* name = message == WM_COMMAND ? "WM_COMMAND" : "MSG_SHORTCUT_COMMAND";
            SCOPED_TRACE(testing::Message() << name << " with code " << code);
            send_message(plugin, message, MAKEWPARAM(PLAY, code), 0);
            EXPECT_EQ("[7/12]", window_text(plugin->window));
            send_message(plugin, message, MAKEWPARAM(PLAY, code), 0);
            EXPECT_EQ(TITLE, window_text(plugin->window));
        }
    pump(20);
}

TEST_F(AudioPreview, NoProjectOrAnotherCommandDoesNothing)
{
    close_project();
    EXPECT_EQ(0, press(plugin, PLAY));
    new_project(12);
    send_message(plugin, WM_COMMAND, PLAY + 1, 0);
    send_message(plugin, MSG_SHORTCUT_COMMAND, SETTINGS_EXTRA_CONTROL_ID, 0);
    pump(20);
    EXPECT_EQ(0, wave_tally().calls[WAVE_OPEN]);
    EXPECT_EQ(0, allocation_calls_of("GlobalAlloc"));
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(TITLE, window_text(plugin->window));
}

// A host's read_source_info as a test wants it: what it writes into the
// record (or nothing), and what it answers.
struct SourceAnswer {
    bool writes;
    int sample_rate, channel_count;
    int result;
};
SourceAnswer source_answer;

int answer_source_info(EditHandle, SourceInfo* info)
{
    if (source_answer.writes && info) {
        memset(info, 0x5A, sizeof *info);   // the words nobody reads
        info->sample_rate = source_answer.sample_rate;
        info->channel_count = source_answer.channel_count;
    }
    return source_answer.result;
}

// Puts answer_source_info into the host's table for one case.
class SourceInfoSlot {
public:
    SourceInfoSlot() : saved_(host().functions.read_source_info)
    {
        host().functions.read_source_info = answer_source_info;
    }
    ~SourceInfoSlot() { host().functions.read_source_info = saved_; }

private:
    decltype(HostFunctions::read_source_info) saved_;
};

// The answer is not what counts, the format is: a host that fills the
// record and answers 0 still plays; a format with no channels, no rate or
// beyond the device's fields opens nothing.
TEST_F(AudioPreview, SourceFormatDecidesNotTheAnswer)
{
    REQUIRE_CAPTURE();
    struct Case {
        const char* name;
        SourceAnswer answer;
        bool plays;
    };
    const Case cases[] = {
        {"filled, answered 1", {true, 48000, 2, 1}, true},
        {"filled, answered 0", {true, 48000, 2, 0}, true},
        {"filled mono, answered 0", {true, 8000, 1, 0}, true},
        // Unwritten, the record holds what the host's guard painted on the
        // stack: a plausible format that a trusting plug-in would open.
        {"nothing written, answered 0", {false, 0, 0, 0}, false},
        {"nothing written, answered 1", {false, 0, 0, 1}, false},
        {"no channels", {true, 48000, 0, 1}, false},
        {"no rate", {true, 0, 2, 1}, false},
        {"negative rate", {true, -48000, 2, 1}, false},
        {"more channels than the format holds", {true, 48000, 0x10000, 1}, false},
        // Ten seconds of it would not fit the largest buffer made (256 MiB).
        {"buffer just beyond the size limit", {true, 6710887, 2, 1}, false},
        {"buffer size beyond 32 bits", {true, 0x40000000, 4, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_project(12);
        start_counting();
        captions.clear();
        // The frames' sound as the host would deliver it in that format.
        host().project.sample_rate = c.answer.sample_rate;
        host().project.channel_count = c.answer.channel_count;
        source_answer = c.answer;
        SourceInfoSlot slot;
        if (c.plays) {
            EXPECT_EQ(range(6, 11), play_to_end(5));
            EXPECT_EQ(captions_then_title(range(6, 11), 12), captions);
            // The bytes alone do not say how the device plays them.
            ASSERT_EQ(1u, wave_tally().formats.size());
            const WAVEFORMATEX& f = wave_tally().formats[0];
            const int block = c.answer.channel_count * 2;
            EXPECT_EQ(WAVE_FORMAT_PCM, f.wFormatTag);
            EXPECT_EQ(c.answer.channel_count, f.nChannels);
            EXPECT_EQ((DWORD)c.answer.sample_rate, f.nSamplesPerSec);
            EXPECT_EQ(16, f.wBitsPerSample);
            EXPECT_EQ(block, f.nBlockAlign);
            EXPECT_EQ((DWORD)(c.answer.sample_rate * block), f.nAvgBytesPerSec);
            EXPECT_EQ(0, f.cbSize);
        } else {
            host().project.current = 5;
            press(plugin, PLAY);
            pump(20);
            EXPECT_EQ(0, wave_tally().calls[WAVE_OPEN]);
            EXPECT_EQ(0, allocation_calls_of("GlobalAlloc"));
            EXPECT_TRUE(captions.empty());
            EXPECT_EQ(TITLE, window_text(plugin->window));
        }
        expect_nothing_left();
    }
}

TEST_F(AudioPreview, FailureToSetUpReleasesEverythingAndTheNextPressStartsCleanly)
{
    REQUIRE_CAPTURE();
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"player record", {WAVE_CALL_COUNT, "GlobalAlloc", 1}},
        {"device refuses the format", {WAVE_OPEN, nullptr, 1}},
        {"first buffer block", {WAVE_CALL_COUNT, "VirtualAlloc", 1}},
        {"second buffer block", {WAVE_CALL_COUNT, "VirtualAlloc", 2}},
        {"first header", {WAVE_PREPARE, nullptr, 1}},
        {"second header", {WAVE_PREPARE, nullptr, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_project(12);
        start_counting();
        captions.clear();
        plant(c.fault);
        host().project.current = 5;
        press(plugin, PLAY);
        pump(20);
        EXPECT_EQ(c.fault.call, calls_of(c.fault)) << "the failing call was made";
        EXPECT_EQ(0, wave_tally().calls[WAVE_WRITE]);
        EXPECT_TRUE(captions.empty());
        EXPECT_EQ(TITLE, window_text(plugin->window));
        expect_nothing_left();

        bool opened_before = c.fault.wave != WAVE_OPEN && !(c.fault.allocation && !strcmp(c.fault.allocation, "GlobalAlloc"));
        plant({WAVE_CALL_COUNT, nullptr, 0});
        EXPECT_EQ(range(6, 11), play_to_end(5));
        EXPECT_EQ(opened_before ? 2 : 1, wave_tally().opened);
        expect_nothing_left();
        pump(20);
    }
}

// waveOutReset made to fail for its first `resets_failing` calls; the
// device then still holds the buffers it was given.
int resets_failing;
MMRESULT(WINAPI* forward_reset)(HWAVEOUT);

MMRESULT WINAPI failing_reset(HWAVEOUT device)
{
    if (resets_failing > 0) {
        --resets_failing;
        return MMSYSERR_NOMEM;
    }
    return forward_reset(device);
}

// A stop whose resets fail frees no buffer the device still holds, queues
// nothing more, and ends once the device hands the buffers back: by their
// notices, or by the next stop. So does a stop whose first unprepare or
// close fails. The player then starts cleanly again.
TEST_F(AudioPreview, StopWhoseResetFailsKeepsWhatTheDeviceHolds)
{
    REQUIRE_CAPTURE();
    struct Case {
        int failing;        // resets that fail
        WaveCall also;      // and the first call of this, or WAVE_CALL_COUNT
        UINT stop;          // the message that stops
        bool stop_again;    // stopped a second time at once, rather than waited for
    };
    const Case cases[] = {
        {1, WAVE_CALL_COUNT, WM_COMMAND, false},
        {2, WAVE_CALL_COUNT, WM_COMMAND, false},
        {2, WAVE_CALL_COUNT, WM_COMMAND, true},
        {1, WAVE_CALL_COUNT, MSG_PROJECT_CLOSED, false},
        {2, WAVE_CALL_COUNT, MSG_PROJECT_CLOSED, false},
        {2, WAVE_CALL_COUNT, MSG_PROJECT_CLOSED, true},
        {0, WAVE_UNPREPARE, WM_COMMAND, false},
        {0, WAVE_CLOSE, WM_COMMAND, false},
        {0, WAVE_CLOSE, WM_COMMAND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.failing << " resets fail"
                     << (c.also == WAVE_UNPREPARE ? ", the first unprepare fails"
                         : c.also == WAVE_CLOSE   ? ", the first close fails"
                                                  : "")
                     << ", stopped by "
                     << (c.stop == WM_COMMAND ? "the button" : "closing the project")
                     << (c.stop_again ? ", twice" : ""));
        new_project(12);
        host().project.frame_rate = 2;   // half-second frames: both buffers are queued at the stop
        start_counting();
        captions.clear();
        host().project.current = 2;
        press(plugin, PLAY);
        ASSERT_EQ(window_text(plugin->window), "[4/12]");
        ScopedImportHook hook(plugin->module, "winmm.dll", "waveOutReset", (void*)failing_reset);
        ASSERT_TRUE(hook.original());
        forward_reset = (MMRESULT(WINAPI*)(HWAVEOUT))hook.original();
        resets_failing = c.failing;
        if (c.also != WAVE_CALL_COUNT) plant({c.also, nullptr, 1});
        send_message(plugin, c.stop, PLAY, 0);
        if (c.stop_again) send_message(plugin, c.stop, PLAY, 0);
        EXPECT_EQ(0, resets_failing) << "every failing reset was tried";
        if (c.also != WAVE_CALL_COUNT) {
            EXPECT_LE(1, wave_tally().calls[c.also]) << "the failing call was made";
        }
        EXPECT_TRUE(pump_until([] { return wave_tally().closed == wave_tally().opened; }, 5000))
            << "the device is closed once it gave the buffers back";
        EXPECT_EQ(2, wave_tally().written) << "nothing is queued after the stop";
        EXPECT_EQ(TITLE, window_text(plugin->window));
        expect_nothing_left();
        hook.release();
        plant({WAVE_CALL_COUNT, nullptr, 0});

        host().project.frame_rate = 1000;
        start_counting();
        EXPECT_EQ(range(6, 11), play_to_end(5));
        expect_nothing_left();
        pump(20);
    }
}

TEST_F(AudioPreview, RefusedBufferStaysIdleWhileTheOtherCarriesOn)
{
    REQUIRE_CAPTURE();
    plant({WAVE_WRITE, nullptr, 1});
    EXPECT_EQ(range(7, 11), play_to_end(5)) << "frame 6 was refused";
    EXPECT_EQ(captions_then_title(range(7, 11), 12), captions);
    expect_nothing_left();
}

TEST_F(AudioPreview, FramesWithoutSamplesPlayNothing)
{
    REQUIRE_CAPTURE();
    host().audio_samples_reported = 0;
    host().project.current = 5;
    press(plugin, PLAY);
    pump(100);
    EXPECT_EQ(0, wave_tally().calls[WAVE_WRITE]);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(0, capture_size());
    press(plugin, PLAY);
    EXPECT_EQ(TITLE, window_text(plugin->window));
    expect_nothing_left();
}

// Frames of a low frame rate last seconds; the host writes each one whole
// into the buffer it is given, and it plays whole.
TEST_F(AudioPreview, FramesLongerThanASecondPlayWhole)
{
    REQUIRE_CAPTURE();
    for (int seconds : {2, 10}) {
        SCOPED_TRACE(std::to_string(seconds) + " s a frame");
        start_counting();
        host().project.sample_rate = 8000;
        host().project.channel_count = 1;
        host().project.frame_rate = 1;
        host().project.frame_rate_scale = seconds;
        new_project(3);
        ASSERT_EQ(8000 * seconds, samples_per_frame());
        host().project.current = 0;
        press(plugin, PLAY);
        EXPECT_EQ(2, wave_tally().written);
        EXPECT_EQ(0, wave_tally().overlong_writes);
        const DWORD frame_bytes = 8000u * seconds * 2;
        EXPECT_EQ((std::vector<DWORD>{frame_bytes, frame_bytes}), wave_tally().written_lengths);
        // Frame 1 whole, and frame 2 after it.
        std::vector<char> first = sound_of({1}), second = sound_of({2});
        const size_t enough = first.size() + 64;
        pump_until([&] { return capture_size() >= (long long)enough; }, 10000);
        std::vector<char> capture = read_capture();
        ASSERT_GE(capture.size(), enough);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), capture.begin()))
            << "frame 1, byte for byte";
        EXPECT_TRUE(std::equal(capture.begin() + first.size(), capture.begin() + enough,
                               second.begin()))
            << "frame 2 follows";
        press(plugin, PLAY);
        expect_nothing_left();
        pump(20);
    }
}

TEST_F(AudioPreview, CountBeyondTheBufferQueuesNoMoreThanItHolds)
{
    REQUIRE_CAPTURE();
    const int counts[] = {48000 * 20, 0x40000000, 0x7fffffff};
    for (int count : counts) {
        SCOPED_TRACE(count);
        new_project(12);
        start_counting();
        host().audio_samples_reported = count;
        host().project.current = 5;
        press(plugin, PLAY);
        EXPECT_EQ(2, wave_tally().written);
        pump(50);
        EXPECT_GT(wave_tally().written, 0);
        EXPECT_EQ(0, wave_tally().overlong_writes);
        std::vector<char> first = sound_of({6});
        EXPECT_TRUE(pump_until([&] { return capture_size() >= (long long)first.size(); }, 5000));
        std::vector<char> capture = read_capture();
        ASSERT_GE(capture.size(), first.size()) << "frame 6 was captured";
        EXPECT_TRUE(std::equal(first.begin(), first.end(), capture.begin()));
        press(plugin, PLAY);
        EXPECT_EQ(TITLE, window_text(plugin->window));
        expect_nothing_left();
        pump(20);
    }
}

}  // namespace
