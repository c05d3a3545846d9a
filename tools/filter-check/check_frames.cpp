// frame extremes: on_process with pictures and sound of every odd shape.
#include "check.h"

#include "resource_watch.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace filter_check {

namespace {

const size_t GUARD_BYTES = 4096;
const uint8_t GUARD = 0xA5;
const uint8_t BODY = 0x3C;            // every component 15420
const uint8_t NEGATIVE_BODY = 0x80;   // every component -32640: components are signed
const uint8_t POISON = 0xD7;

// A buffer with guard bytes on both sides.
struct Guarded {
    std::vector<uint8_t> bytes;
    size_t body = 0;

    void make(size_t body_bytes, uint8_t fill = BODY)
    {
        body = body_bytes;
        bytes.assign(body + 2 * GUARD_BYTES, GUARD);
        memset(bytes.data() + GUARD_BYTES, fill, body);
    }
    uint8_t* data() { return bytes.data() + GUARD_BYTES; }
    bool guards_intact() const
    {
        const uint8_t* b = bytes.data();
        for (size_t i = 0; i < GUARD_BYTES; ++i)
            if (b[i] != GUARD || b[GUARD_BYTES + body + i] != GUARD) return false;
        return true;
    }
};

size_t page_size()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// A buffer between two no-access pages, so that a read past either end
// (which guard bytes cannot show) faults at once. It ends at the upper page,
// or starts at the lower one when from_start (a picture whose rows run
// upwards is read downwards from its last row). An empty one is the start of
// the upper page.
struct Fenced {
    BYTE* base = nullptr;
    BYTE* data = nullptr;
    size_t size = 0;

    bool make(size_t bytes, bool from_start = false)
    {
        release();
        size_t page = page_size();
        size_t body = (bytes + page - 1) / page * page;
        base = (BYTE*)VirtualAlloc(nullptr, body + 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (!base || !VirtualProtect(base, page, PAGE_NOACCESS, &old) ||
            !VirtualProtect(base + page + body, page, PAGE_NOACCESS, &old))
            return false;
        data = from_start && bytes ? base + page : base + page + body - bytes;
        size = bytes;
        memset(data, BODY, bytes);
        return true;
    }
    // After the call that was given it: a read or write of it from now on faults.
    void unmap()
    {
        DWORD old;
        if (base && size) VirtualProtect(data, size, PAGE_NOACCESS, &old);
    }
    void poison()
    {
        if (data) memset(data, POISON, size);
    }
    bool poison_intact() const
    {
        for (size_t i = 0; i < size; ++i)
            if (data[i] != POISON) return false;
        return true;
    }
    void release()
    {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
        base = data = nullptr;
        size = 0;
    }
    ~Fenced() { release(); }
};

// A frame as the host hands it: its picture, its sound, and the source the
// sound comes from (read_source_info answers with it).
struct Shape {
    int width, height, pitch;
    int samples, channels;
    int rate;                // Hz
    std::string name;        // how the findings name it

    bool has_picture() const { return width > 0 && height > 0 && abs(pitch) >= width; }
    bool has_sound() const { return samples > 0 && channels > 0; }
    size_t picture_bytes() const
    {
        return has_picture() ? (size_t)height * abs(pitch) * sizeof(Pixel) : 0;
    }
    size_t sound_bytes() const
    {
        return has_sound() ? (size_t)samples * channels * sizeof(int16_t) : 0;
    }
    // Byte offset of row y from the lowest address: a negative pitch puts
    // row 0 highest and later rows below it.
    size_t row_offset(int y) const
    {
        return (size_t)(pitch >= 0 ? y : height - 1 - y) * abs(pitch) * sizeof(Pixel);
    }
};

struct PictureCase { int width, height, pitch; };
struct SoundCase { int samples, channels; };

std::string picture_name(int width, int height, int pitch)
{
    return format("%d x %d pitch %d", width, height, pitch);
}

// Odd shapes: the sound reads as 48 kHz of its own channel count.
std::vector<Shape> odd_shapes()
{
    const PictureCase pictures[] = {
        {0, 0, 0}, {-1, -1, -1}, {-640, 480, 640}, {640, -480, 640}, {1, 1, 1}, {2, 3, 2},
        {5, 4, 9}, {640, 480, 640}, {641, 3, 1024}, {4096, 2304, 4096}, {4000, 16, 4096},
        // Rows that run upwards: the image is row 0, row 1 lies below it.
        {1, 1, -1}, {5, 4, -9}, {641, 3, -1024}, {640, 480, -640},
    };
    const SoundCase sounds[] = {
        {0, 2}, {-1, 2}, {1, 1}, {1600, 2}, {800, 8}, {1, 8}, {2, 3}, {5, 0}, {5, -1},
        {1 << 20, 1}, {200000, 8}, {3, 7}, {1600, 4}, {7, 5}, {9, 6},
    };
    const int P = sizeof pictures / sizeof pictures[0];
    const int S = sizeof sounds / sizeof sounds[0];
    std::vector<Shape> out;
    for (int i = 0; i < std::max(P, S); ++i) {
        const PictureCase& pc = pictures[i % P];
        const SoundCase& sc = sounds[i % S];
        out.push_back({pc.width, pc.height, pc.pitch, sc.samples, sc.channels, 48000,
                       picture_name(pc.width, pc.height, pc.pitch) +
                           format(", %d samples x %d channels", sc.samples, sc.channels)});
    }
    return out;
}

// The host's sound formats: per frame it hands the samples that fall within
// it, so 44.1 kHz at 29.97 frames per second gives 1471 or 1472.
std::vector<Shape> sound_formats()
{
    const struct { int rate, channels; } sources[] = {
        {44100, 2}, {8000, 2}, {48000, 1}, {44100, 1}, {48000, 6}, {48000, 8}, {44100, 8},
    };
    const struct { int num, den; const char* name; } rates[] = {
        {30, 1, "30"}, {30000, 1001, "29.97"}, {60000, 1001, "59.94"}, {24, 1, "24"},
        {1, 1, "1"},
    };
    std::vector<Shape> out;
    for (const auto& src : sources)
        for (const auto& fps : rates)
            for (long long frame = 0; frame < 3; ++frame) {
                long long per = (long long)src.rate * fps.den;
                int samples = (int)((frame + 1) * per / fps.num - frame * per / fps.num);
                out.push_back({64, 48, 64, samples, src.channels, src.rate,
                               format("%d Hz x %d channels at %s frames per second, frame %d "
                                      "(%d samples)", src.rate, src.channels, fps.name,
                                      (int)frame, samples)});
            }
    return out;
}

void fill_frame(FrameBuffers& fb, const Shape& s, uint8_t* picture, uint8_t* sound)
{
    memset(&fb, 0x5A, sizeof fb);   // the host's words, which stay as they are
    // The image is row 0, wherever that lies in the buffer.
    fb.image = (Pixel*)(picture + (s.has_picture() ? s.row_offset(0) : 0));
    fb.width = s.width;
    fb.height = s.height;
    fb.row_pitch = s.pitch;
    fb.audio = (int16_t*)sound;
    fb.sample_count = s.samples;
    fb.channel_count = s.channels;
    fb.edit = edit_handle();
    // What read_source_info answers agrees with the sound handed over.
    host().project.sample_rate = s.rate;
    if (s.channels > 0) host().project.channel_count = s.channels;
}

// Window messages sent on this thread while on_process runs: the host
// renders frames apart from the user's window, so a plug-in that updates a
// window from on_process is worth a note.
int window_messages = 0;
std::string first_window_message;
bool in_process = false;
HHOOK message_hook = nullptr;

LRESULT CALLBACK count_window_message(int code, WPARAM wp, LPARAM lp)
{
    if (code == HC_ACTION && in_process) {
        const CWPSTRUCT* m = (const CWPSTRUCT*)lp;
        if (!window_messages++) {
            char cls[64] = "";
            GetClassNameA(m->hwnd, cls, sizeof cls);
            first_window_message = format("message 0x%x to a \"%s\"", m->message, cls);
        }
    }
    return CallNextHookEx(message_hook, code, wp, lp);
}

BOOL process(Plugin* p, FrameBuffers* fb)
{
    int redraws = host().calls[SVC_REDRAW_FILTER_WINDOW];
    in_process = true;
    BOOL r = p->table->on_process(p->table, fb);
    in_process = false;
    if (host().calls[SVC_REDRAW_FILTER_WINDOW] != redraws && !window_messages++)
        first_window_message = "redraw_filter_window";
    return r;
}

}  // namespace

static CheckResult check_frames(CheckContext& c)
{
    const std::string& path = c.path;
    int* figures = c.figures;
    CheckResult r;
    Plugin* p = start_for_check(path, r);
    if (!p) return r;
    if (!p->table->on_process) return not_applicable(p, "no on_process");
    watch_module(p->module);
    std::vector<Shape> shapes = sound_formats();
    for (const Shape& s : odd_shapes()) shapes.push_back(s);
    std::vector<std::string> findings;
    int frames = 0;
    Guarded image, audio;
    int scratch_frames = 0;   // allocated and freed again within on_process: legal
    window_messages = 0;
    message_hook = SetWindowsHookExA(WH_CALLWNDPROC, count_window_message, nullptr,
                                     GetCurrentThreadId());
    bool overran = false;
    int kept_frames = 0;   // kept memory or GDI objects between calls: a cache, so far
    // What on_process keeps is judged by growth: a cache stays the same over
    // a second round of the same frames, a leak grows; on_exit frees it.
    WatchTally start = watch_tally();
    auto run_round = [&](bool judge) {
        for (const Shape& s : shapes) {
            for (int marked = 0; marked < 2; ++marked) {
                set_frame_marked(host().project.current, marked != 0);
                // A marked frame's pixels lie below 0, an unmarked one's far above
                // the usual range: each component is any signed 16-bit value.
                image.make(s.picture_bytes(), marked ? NEGATIVE_BODY : BODY);
                audio.make(s.sound_bytes());
                // The pixels from width to row_pitch belong to the host.
                size_t row_bytes = (size_t)s.width * sizeof(Pixel);
                size_t pad_bytes = s.has_picture() ? (size_t)(abs(s.pitch) - s.width) * sizeof(Pixel) : 0;
                if (pad_bytes)
                    for (int y = 0; y < s.height; ++y)
                        memset(image.data() + s.row_offset(y) + row_bytes, GUARD, pad_bytes);
                FrameBuffers fb;
                fill_frame(fb, s, image.data(), audio.data());
                FrameBuffers before = fb;
                std::string frame =
                    s.name + (marked ? ", marked, every component -32640" : ", unmarked");
                step("on_process with " + frame + (judge ? "" : ", a second time"));
                WatchTally held = watch_tally();
                BOOL result = process(p, &fb);
                ++frames;
                if (!judge) continue;
                std::string wrong;
                if (!image.guards_intact()) add_finding(wrong, "wrote outside the picture");
                bool kept = true;
                for (int y = 0; pad_bytes && y < s.height && kept; ++y) {
                    const uint8_t* pad = image.data() + s.row_offset(y) + row_bytes;
                    for (size_t b = 0; b < pad_bytes; ++b)
                        if (pad[b] != GUARD) {
                            kept = false;
                            break;
                        }
                }
                if (!kept) add_finding(wrong, "wrote into the row padding beyond width");
                if (!audio.guards_intact()) add_finding(wrong, "wrote outside the sound");
                if (memcmp(&before, &fb, sizeof fb) != 0) add_finding(wrong, "changed the FrameBuffers record");
                WatchTally now = watch_tally();
                if (now.live_blocks > held.live_blocks || now.live_gdi_objects > held.live_gdi_objects)
                    ++kept_frames;
                else if (now.allocation_calls != held.allocation_calls)
                    ++scratch_frames;
                if (result != TRUE) add_finding(wrong, format("returned %d", (int)result));
                if (!wrong.empty()) findings.push_back("on_process with " + frame + ": " + wrong);
                // What it wrote past may be the heap's: the next frame could crash on it.
                overran = !image.guards_intact() || !audio.guards_intact();
                if (overran) break;
            }
            if (overran) break;
        }
    };
    run_round(true);
    WatchTally first = watch_tally();
    int round = frames;
    if (!overran) run_round(false);
    WatchTally second = watch_tally();
    if (second.live_blocks > first.live_blocks)
        findings.push_back(format("memory blocks held grew from %d to %d (%lld bytes) over a "
                                  "second round of the same %d frames: on_process keeps more "
                                  "with every call", first.live_blocks, second.live_blocks,
                                  second.live_bytes - first.live_bytes, round));
    if (second.live_gdi_objects > first.live_gdi_objects)
        findings.push_back(format("GDI objects held grew from %d to %d over a second round of the "
                                  "same %d frames", first.live_gdi_objects,
                                  second.live_gdi_objects, round));
    // Frames in a row, each in buffers of its own. What a frame was given is
    // the host's again once on_process returns: frame 1's is poisoned (a
    // write into it during frame 2 shows), the later ones unmapped (a read
    // of them faults, named with the frame that made it).
    const Shape row = {640, 480, 640, 1600, 2, 48000, "640 x 480 pitch 640, 1600 samples x 2 channels"};
    Fenced pictures[2], sounds[2];
    for (int n = 1; findings.empty() && n <= 4; ++n) {
        Fenced& picture = pictures[n % 2];
        Fenced& sound = sounds[n % 2];
        if (!picture.make(row.picture_bytes()) || !sound.make(row.sound_bytes())) break;
        set_frame_marked(host().project.current, true);
        FrameBuffers fb;
        fill_frame(fb, row, picture.data, sound.data);
        step(format("on_process with %s, marked, frame %d of a row", row.name.c_str(), n) +
             (n == 1 ? std::string()
                     : format(", the buffers of frame %d %s after it returned", n - 1,
                              n == 2 ? "poisoned" : "unmapped")));
        process(p, &fb);
        ++frames;
        if (n == 2) {
            if (!pictures[1].poison_intact())
                findings.push_back("on_process on frame 2 of a row wrote into the picture of "
                                   "frame 1, kept after it returned");
            if (!sounds[1].poison_intact())
                findings.push_back("on_process on frame 2 of a row wrote into the sound of "
                                   "frame 1, kept after it returned");
        }
        if (n == 1) {
            picture.poison();
            sound.poison();
        } else {
            picture.unmap();
            sound.unmap();
        }
    }
    // The last frame's buffers, unmapped too, are not the plug-in's to show
    // in its window either: the host's notices and a repaint come now.
    for (int k = 0; findings.empty() && p->table->on_window_message && k <= HOST_MESSAGE_COUNT; ++k) {
        UINT m = k < HOST_MESSAGE_COUNT ? HOST_MESSAGES[k].message : (UINT)WM_PAINT;
        step(format("%s after on_process, the buffers it was given unmapped",
                    k < HOST_MESSAGE_COUNT ? HOST_MESSAGES[k].name : "WM_PAINT"));
        if (m == MSG_PROJECT_CLOSED) continue;   // the frames are gone with the project
        p->table->on_window_message(p->window, m, 0, 0, edit_handle(), p->table);
    }
    // The same shapes once more, each buffer between no-access pages: a
    // crash here names the frame that was read past an end.
    // A write past them has shown already, and would only crash here.
    for (size_t i = 0; findings.empty() && i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        Fenced picture, sound;
        if (!picture.make(s.picture_bytes(), s.pitch < 0) || !sound.make(s.sound_bytes())) break;
        set_frame_marked(host().project.current, true);
        FrameBuffers fb;
        fill_frame(fb, s, picture.data, sound.data);
        step("on_process with " + s.name + ", marked, each buffer between no-access pages");
        process(p, &fb);
        ++frames;
    }
    if (message_hook) UnhookWindowsHookEx(message_hook);
    message_hook = nullptr;
    step("");
    int outside = host().outside_frame_calls;
    if (outside) findings.push_back(format("%d host calls named a frame outside the project", outside));
    unload_plugin(p);
    WatchTally after_exit = watch_tally();
    int kept_blocks = std::max(0, first.live_blocks - start.live_blocks);
    int kept_gdi = std::max(0, first.live_gdi_objects - start.live_gdi_objects);
    if (after_exit.live_blocks > start.live_blocks)
        findings.push_back(format("on_exit left %d memory blocks (%lld bytes) that on_process "
                                  "kept", after_exit.live_blocks - start.live_blocks,
                                  after_exit.live_bytes - start.live_bytes));
    if (after_exit.live_gdi_objects > start.live_gdi_objects)
        findings.push_back(format("on_exit left %d GDI objects that on_process kept",
                                  after_exit.live_gdi_objects - start.live_gdi_objects));
    figures[FIG_FRAMES] += frames;
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    r.detail = findings.empty()
                   ? format("%d frames, up to 4096 x 2304, rows running upwards, 8 kHz to 48 kHz "
                            "on 1 to 8 channels at 1 to 59.94 frames per second; guards intact, "
                            "no growth over a second round, nothing left after on_exit, result 1",
                            frames)
                   : join_capped(findings);
    if (findings.empty() && scratch_frames)
        r.detail += format(" (note: %d frames allocated scratch memory, freed before returning)",
                           scratch_frames);
    if (findings.empty() && kept_frames)
        r.detail += format(" (note: on_process kept %d memory blocks and %d GDI objects between "
                           "calls, freed by on_exit)", kept_blocks, kept_gdi);
    if (findings.empty() && window_messages)
        r.detail += format(" (note: on_process made %d window calls, first %s; the host renders "
                           "frames apart from its windows)", window_messages,
                           first_window_message.c_str());
    return r;
}

static const RegisterCheck registered(60, "frame extremes", check_frames);

}  // namespace filter_check
