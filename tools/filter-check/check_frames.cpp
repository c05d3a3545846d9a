// frame extremes: on_process with pictures and sound of every odd shape.
#include "check.h"

#include "resource_watch.h"

#include <string.h>

#include <algorithm>

namespace filter_check {

namespace {

const size_t GUARD_BYTES = 4096;
const uint8_t GUARD = 0xA5;
const uint8_t BODY = 0x3C;

// A buffer with guard bytes on both sides.
struct Guarded {
    std::vector<uint8_t> bytes;
    size_t body = 0;

    void make(size_t body_bytes)
    {
        body = body_bytes;
        bytes.assign(body + 2 * GUARD_BYTES, GUARD);
        memset(bytes.data() + GUARD_BYTES, BODY, body);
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

// A buffer that ends where a no-access page begins, so that a read past
// its end (which guard bytes cannot show) faults at once. An empty one is
// the start of that page.
struct Fenced {
    BYTE* base = nullptr;
    BYTE* data = nullptr;

    bool make(size_t bytes)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t body = (bytes + page - 1) / page * page;
        base = (BYTE*)VirtualAlloc(nullptr, body + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (!base || !VirtualProtect(base + body, page, PAGE_NOACCESS, &old)) return false;
        data = base + body - bytes;
        memset(data, BODY, bytes);
        return true;
    }
    ~Fenced()
    {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
    }
};

struct PictureCase { int width, height, pitch; };
struct SoundCase { int samples, channels; };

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
    const PictureCase pictures[] = {
        {0, 0, 0}, {-1, -1, -1}, {-640, 480, 640}, {640, -480, 640}, {1, 1, 1}, {2, 3, 2},
        {5, 4, 9}, {640, 480, 640}, {641, 3, 1024}, {4096, 2304, 4096}, {4000, 16, 4096},
    };
    const SoundCase sounds[] = {
        {0, 2}, {-1, 2}, {1, 1}, {1600, 2}, {800, 8}, {1, 8}, {2, 3}, {5, 0}, {5, -1},
        {1 << 20, 1}, {200000, 8}, {3, 7}, {1600, 4}, {7, 5}, {9, 6},
    };
    const int P = sizeof pictures / sizeof pictures[0];
    const int S = sizeof sounds / sizeof sounds[0];
    std::vector<std::string> findings;
    int frames = 0;
    Guarded image, audio;
    int scratch_frames = 0;   // allocated and freed again within on_process: legal
    int kept_frames = 0;      // kept memory or GDI objects between calls: a cache, so far
    // What on_process keeps is judged by growth: a cache stays the same over
    // a second round of the same frames, a leak grows; on_exit frees it.
    WatchTally start = watch_tally();
    auto run_round = [&](bool judge) {
        for (int i = 0; i < std::max(P, S); ++i) {
            const PictureCase& pc = pictures[i % P];
            const SoundCase& sc = sounds[i % S];
            bool has_picture = pc.width > 0 && pc.height > 0 && pc.pitch >= pc.width;
            bool has_sound = sc.samples > 0 && sc.channels > 0;
            for (int marked = 0; marked < 2; ++marked) {
                set_frame_marked(host().project.current, marked != 0);
                image.make(has_picture ? (size_t)pc.height * pc.pitch * sizeof(Pixel) : 0);
                audio.make(has_sound ? (size_t)sc.samples * sc.channels * sizeof(int16_t) : 0);
                // The pixels from width to row_pitch belong to the host.
                if (has_picture && pc.pitch > pc.width)
                    for (int y = 0; y < pc.height; ++y)
                        memset(image.data() + ((size_t)y * pc.pitch + pc.width) * sizeof(Pixel), GUARD,
                               (size_t)(pc.pitch - pc.width) * sizeof(Pixel));
                FrameBuffers fb;
                memset(&fb, 0x5A, sizeof fb);   // the host's words, which stay as they are
                fb.image = (Pixel*)image.data();
                fb.width = pc.width;
                fb.height = pc.height;
                fb.row_pitch = pc.pitch;
                fb.audio = (int16_t*)audio.data();
                fb.sample_count = sc.samples;
                fb.channel_count = sc.channels;
                fb.edit = edit_handle();
                FrameBuffers before = fb;
                std::string frame = format("%d x %d pitch %d, %d samples x %d channels, %s", pc.width,
                                           pc.height, pc.pitch, sc.samples, sc.channels,
                                           marked ? "marked" : "unmarked");
                step(format("on_process with %d x %d pitch %d and %d samples x %d channels, %s%s",
                            pc.width, pc.height, pc.pitch, sc.samples, sc.channels,
                            marked ? "marked" : "unmarked", judge ? "" : ", a second time"));
                WatchTally held = watch_tally();
                BOOL result = p->table->on_process(p->table, &fb);
                ++frames;
                WatchTally now = watch_tally();
                if (!judge) continue;
                std::string wrong;
                if (!image.guards_intact()) add_finding(wrong, "wrote outside the picture");
                if (has_picture && pc.pitch > pc.width) {
                    bool kept = true;
                    for (int y = 0; y < pc.height && kept; ++y) {
                        const uint8_t* pad = image.data() + ((size_t)y * pc.pitch + pc.width) * sizeof(Pixel);
                        for (size_t b = 0; b < (size_t)(pc.pitch - pc.width) * sizeof(Pixel); ++b)
                            if (pad[b] != GUARD) {
                                kept = false;
                                break;
                            }
                    }
                    if (!kept) add_finding(wrong, "wrote into the row padding beyond width");
                }
                if (!audio.guards_intact()) add_finding(wrong, "wrote outside the sound");
                if (memcmp(&before, &fb, sizeof fb) != 0) add_finding(wrong, "changed the FrameBuffers record");
                if (now.live_blocks > held.live_blocks || now.live_gdi_objects > held.live_gdi_objects)
                    ++kept_frames;
                else if (now.allocation_calls != held.allocation_calls)
                    ++scratch_frames;
                if (result != TRUE) add_finding(wrong, format("returned %d", (int)result));
                if (!wrong.empty()) findings.push_back(frame + ": " + wrong);
            }
        }
    };
    run_round(true);
    WatchTally first = watch_tally();
    run_round(false);
    WatchTally second = watch_tally();
    int round = frames / 2;
    if (second.live_blocks > first.live_blocks)
        findings.push_back(format("memory blocks held grew from %d to %d (%lld bytes) over a "
                                  "second round of the same %d frames: on_process keeps more "
                                  "with every call", first.live_blocks, second.live_blocks,
                                  second.live_bytes - first.live_bytes, round));
    if (second.live_gdi_objects > first.live_gdi_objects)
        findings.push_back(format("GDI objects held grew from %d to %d over a second round of the "
                                  "same %d frames", first.live_gdi_objects,
                                  second.live_gdi_objects, round));
    // The same shapes once more, each buffer against a no-access page: a
    // crash here names the frame that was read past its end.
    // A write past them has shown already, and would only crash here.
    for (int i = 0; findings.empty() && i < std::max(P, S); ++i) {
        const PictureCase& pc = pictures[i % P];
        const SoundCase& sc = sounds[i % S];
        bool has_picture = pc.width > 0 && pc.height > 0 && pc.pitch >= pc.width;
        bool has_sound = sc.samples > 0 && sc.channels > 0;
        Fenced picture, sound;
        if (!picture.make(has_picture ? (size_t)pc.height * pc.pitch * sizeof(Pixel) : 0) ||
            !sound.make(has_sound ? (size_t)sc.samples * sc.channels * sizeof(int16_t) : 0))
            break;
        set_frame_marked(host().project.current, true);
        FrameBuffers fb;
        memset(&fb, 0x5A, sizeof fb);
        fb.image = (Pixel*)picture.data;
        fb.width = pc.width;
        fb.height = pc.height;
        fb.row_pitch = pc.pitch;
        fb.audio = (int16_t*)sound.data;
        fb.sample_count = sc.samples;
        fb.channel_count = sc.channels;
        fb.edit = edit_handle();
        step(format("on_process with %d x %d pitch %d and %d samples x %d channels, marked, each "
                    "buffer ending at a no-access page", pc.width, pc.height, pc.pitch,
                    sc.samples, sc.channels));
        p->table->on_process(p->table, &fb);
        ++frames;
    }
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
                   ? format("%d frames, up to 4096 x 2304 and %d samples x 8 channels; guards "
                            "intact, no growth over a second round, nothing left after on_exit, "
                            "result 1", frames, 200000)
                   : join_capped(findings);
    if (findings.empty() && scratch_frames)
        r.detail += format(" (note: %d frames allocated scratch memory, freed before returning)",
                           scratch_frames);
    if (findings.empty() && kept_frames)
        r.detail += format(" (note: on_process kept %d memory blocks and %d GDI objects between "
                           "calls, freed by on_exit)", kept_blocks, kept_gdi);
    return r;
}

static const RegisterCheck registered(60, "frame extremes", check_frames);

}  // namespace filter_check
