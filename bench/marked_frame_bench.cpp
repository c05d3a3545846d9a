// marked-frame-bench: times on_process of the black fill and point mute
// plug-ins, loaded through the test host, on a marked frame against memset
// of exactly the bytes the filter must write, and against 4-byte string
// stores of them (this runtime's memset is far from the store limit), taking
// turns in one process; then the unmarked frame against the two host calls
// it must make. Prints medians; exits nonzero only when a plug-in cannot be
// loaded or does not write what it should (a filter that skips its work
// would look fast).
#include "testhost.h"

#include <windows.h>
#include <intrin.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

using namespace testhost;

struct PictureCase {
    int width;
    int height;
    int row_pitch;
};

struct SoundCase {
    const char* name;
    int sample_count;
    int channel_count;
};

// Pitch larger than width by 64 pixels: a host that keeps room for a wider
// picture; the reference then has to clear row by row like the filter.
const int PITCH_PADDING = 64;

const PictureCase PICTURE_CASES[] = {
    {1280, 720, 1280}, {1280, 720, 1280 + PITCH_PADDING},
    {1920, 1080, 1920}, {1920, 1080, 1920 + PITCH_PADDING},
    {3840, 2160, 3840}, {3840, 2160, 3840 + PITCH_PADDING},
};

const SoundCase SOUND_CASES[] = {
    {"48 kHz 1/30 s stereo", 1600, 2},
    {"48 kHz 1/30 s 8 ch", 1600, 8},
    {"48 kHz 1 s stereo", 48000, 2},
    {"48 kHz 1 s 8 ch", 48000, 8},
};

const double TARGET_RATIO = 1.05;
const double SAMPLE_SECONDS = 200e-6;  // one timed batch lasts at least this
const double CASE_SECONDS = 0.5;       // per side and case
const int MIN_SAMPLES = 41;
const int MAX_SAMPLES = 2001;
const unsigned char FILL_BYTE = 0x5A;  // what the buffers hold before a check

// Called through a pointer the compiler cannot see through, so repeated
// clears of the same bytes are neither merged nor inlined away.
void* (*volatile reference_clear)(void*, int, size_t) = memset;

// --- Timing --------------------------------------------------------------------

double seconds_now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per call of `run`, timed over `batch` calls. The host's call log
// is emptied before each batch so its growth is not timed.
template <class Run> double time_batch(Run& run, int batch)
{
    clear_log();
    double start = seconds_now();
    for (int i = 0; i < batch; ++i) run();
    return (seconds_now() - start) / batch;
}

template <class Run> double time_batch_of(void* run, int batch) { return time_batch(*(Run*)run, batch); }

struct Timed {
    double (*time)(void* run, int batch);
    void* run;
};

struct Timing {
    std::vector<double> medians;  // seconds per call, in the order given
    int samples;
    int batch;
};

// Times the runs in turn, round after round; who goes first rotates every
// round, so none always finds the caches as one other left them. The batch
// is sized on the second run, the first reference.
template <class... Runs> Timing alternate(Runs&... runs)
{
    Timed timed[] = {{time_batch_of<Runs>, &runs}...};
    const int n = (int)sizeof...(Runs);
    for (int i = 0; i < 3; ++i)  // warm up: pages touched, code and caches hot
        for (const Timed& t : timed) t.time(t.run, 1);
    Timing t = {};
    t.batch = 1;
    double per_sample;
    while ((per_sample = timed[1].time(timed[1].run, t.batch) * t.batch) < SAMPLE_SECONDS) t.batch *= 2;
    t.samples = std::min(MAX_SAMPLES, std::max(MIN_SAMPLES, (int)(CASE_SECONDS / per_sample)) | 1);
    std::vector<std::vector<double>> times(n);
    for (int s = 0; s < t.samples; ++s)
        for (int k = 0; k < n; ++k) {
            int i = (s + k) % n;
            times[i].push_back(timed[i].time(timed[i].run, t.batch));
        }
    for (const std::vector<double>& v : times) t.medians.push_back(median(v));
    return t;
}

// The fastest plain clear we know here: 4-byte string stores, and the last
// 2 bytes when the count is not a multiple of 4.
void store_clear(unsigned char* p, size_t bytes)
{
    __stosd((unsigned long*)p, 0, bytes / 4);
    if (bytes & 2) ((int16_t*)(p + bytes))[-1] = 0;
}

// --- Buffers and checks -----------------------------------------------------------

unsigned char* allocate(size_t bytes)
{
    return (unsigned char*)VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

bool all_bytes(const unsigned char* p, size_t n, unsigned char value)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != value) return false;
    return true;
}

// After one marked call on a patterned buffer: the picture area is black and
// everything from width up to row_pitch, and past the last row, kept its bytes.
bool picture_blackened(const unsigned char* image, const PictureCase& c, size_t buffer_bytes)
{
    const size_t row_bytes = (size_t)c.width * sizeof(Pixel);
    const size_t pitch_bytes = (size_t)c.row_pitch * sizeof(Pixel);
    for (int y = 0; y < c.height; ++y) {
        const unsigned char* row = image + y * pitch_bytes;
        if (!all_bytes(row, row_bytes, 0)) return false;
        if (!all_bytes(row + row_bytes, pitch_bytes - row_bytes, FILL_BYTE)) return false;
    }
    size_t used = c.height * pitch_bytes;
    return all_bytes(image + used, std::min(buffer_bytes - used, (size_t)4096), FILL_BYTE);
}

// --- The cases ----------------------------------------------------------------------

struct Bench {
    Plugin* blacken = nullptr;
    Plugin* nuvrin = nullptr;
    unsigned char* picture = nullptr;
    size_t picture_bytes = 0;
    unsigned char* sound = nullptr;
    size_t sound_bytes = 0;
    int failures = 0;
};

BOOL run_filter(Plugin* p, FrameBuffers* frame) { return p->table->on_process(p->table, frame); }

void print_header()
{
    printf("%-8s %-24s %9s %10s %10s %6s %-4s %10s %6s  %s\n", "filter", "case", "bytes", "filter us",
           "memset us", "ratio", "", "stores us", "ratio", "samples x batch");
}

// Medians in the order filter, memset reference, string-store reference.
void print_row(const char* filter, const char* name, size_t bytes, const Timing& t)
{
    const double f = t.medians[0], m = t.medians[1], st = t.medians[2];
    printf("%-8s %-24s %9u %10.2f %10.2f %6.3f %-4s %10.2f %6.3f  %d x %d\n", filter, name,
           (unsigned)bytes, f * 1e6, m * 1e6, f / m, f / m <= TARGET_RATIO ? "ok" : "OVER", st * 1e6,
           f / st, t.samples, t.batch);
}

void picture_case(Bench& b, const PictureCase& c)
{
    FrameBuffers frame = {};
    frame.image = (Pixel*)b.picture;
    frame.width = c.width;
    frame.height = c.height;
    frame.row_pitch = c.row_pitch;
    frame.edit = edit_handle();
    char name[64];
    snprintf(name, sizeof name, "%dx%d pitch %d", c.width, c.height, c.row_pitch);

    memset(b.picture, FILL_BYTE, b.picture_bytes);
    run_filter(b.blacken, &frame);
    if (!picture_blackened(b.picture, c, b.picture_bytes)) {
        printf("blacken  %-24s did not blacken exactly the picture area\n", name);
        ++b.failures;
        return;
    }
    // With row_pitch equal to width the area is one run; otherwise the
    // references clear row by row, as the filter must.
    const bool one_run = c.row_pitch == c.width;
    const size_t row_bytes = (size_t)c.width * sizeof(Pixel);
    const size_t pitch_bytes = (size_t)c.row_pitch * sizeof(Pixel);
    const size_t bytes = row_bytes * c.height;
    unsigned char* const image = b.picture;
    const int height = c.height;
    auto filter = [&] { run_filter(b.blacken, &frame); };
    auto by_memset = [&] {
        if (one_run) {
            reference_clear(image, 0, bytes);
            return;
        }
        unsigned char* row = image;
        for (int y = 0; y < height; ++y, row += pitch_bytes) reference_clear(row, 0, row_bytes);
    };
    auto by_stores = [&] {
        if (one_run) {
            store_clear(image, bytes);
            return;
        }
        unsigned char* row = image;
        for (int y = 0; y < height; ++y, row += pitch_bytes) store_clear(row, row_bytes);
    };
    print_row("blacken", name, bytes, alternate(filter, by_memset, by_stores));
}

void sound_case(Bench& b, const SoundCase& c)
{
    FrameBuffers frame = {};
    frame.audio = (int16_t*)b.sound;
    frame.sample_count = c.sample_count;
    frame.channel_count = c.channel_count;
    frame.edit = edit_handle();
    const size_t bytes = (size_t)c.sample_count * c.channel_count * sizeof(int16_t);

    memset(b.sound, FILL_BYTE, b.sound_bytes);
    run_filter(b.nuvrin, &frame);
    if (!all_bytes(b.sound, bytes, 0) || !all_bytes(b.sound + bytes, b.sound_bytes - bytes, FILL_BYTE)) {
        printf("nuvrin   %-24s did not silence exactly the frame's samples\n", c.name);
        ++b.failures;
        return;
    }
    unsigned char* const audio = b.sound;
    auto filter = [&] { run_filter(b.nuvrin, &frame); };
    auto by_memset = [&] { reference_clear(audio, 0, bytes); };
    auto by_stores = [&] { store_clear(audio, bytes); };
    print_row("nuvrin", c.name, bytes, alternate(filter, by_memset, by_stores));
}

// An unmarked frame: the filter may only ask the host for the current frame
// and its status. The reference makes those two calls itself.
void unmarked_case(Bench& b, Plugin* p, FrameBuffers& frame, const unsigned char* buffer, size_t bytes)
{
    memset(b.picture, FILL_BYTE, b.picture_bytes);
    memset(b.sound, FILL_BYTE, b.sound_bytes);
    HostFunctions* host = host_functions();
    EditHandle edit = edit_handle();
    auto filter = [&] { run_filter(p, &frame); };
    auto host_calls = [&] {
        FrameState status;
        host->read_frame_state(edit, host->current_frame(edit), &status);
    };
    Timing t = alternate(filter, host_calls);
    const char* name = p == b.blacken ? "blacken" : "nuvrin";
    if (!all_bytes(buffer, bytes, FILL_BYTE)) {
        printf("%-8s changed an unmarked frame\n", name);
        ++b.failures;
        return;
    }
    const double f = t.medians[0], h = t.medians[1];
    printf("%-8s %10.1f %14.1f %6.3f  %d x %d\n", name, f * 1e9, h * 1e9, f / h, t.samples, t.batch);
}

int main()
{
    Bench b;
    LoadOptions quiet;
    quiet.show = false;
    b.blacken = load_named("blacken", quiet);
    b.nuvrin = load_named("nuvrin", quiet);
    if (!b.blacken || !b.nuvrin || !b.blacken->table->on_process || !b.nuvrin->table->on_process) {
        printf("cannot load blacken.dll and nuvrin.dll from %s\n", plugin_dir().c_str());
        return 1;
    }
    const PictureCase& largest = PICTURE_CASES[sizeof PICTURE_CASES / sizeof PICTURE_CASES[0] - 1];
    b.picture_bytes = (size_t)largest.row_pitch * largest.height * sizeof(Pixel) + 4096;
    b.sound_bytes = (size_t)48000 * 8 * sizeof(int16_t) + 4096;
    b.picture = allocate(b.picture_bytes);
    b.sound = allocate(b.sound_bytes);
    if (!b.picture || !b.sound) {
        printf("cannot allocate the frame buffers\n");
        return 1;
    }
    new_project(1);
    set_frame_marked(0, true);

    printf("Marked frame: on_process against memset of the same bytes (target ratio <= %.2f)\n"
           "and against 4-byte string stores of them; one process, taking turns;\n"
           "median microseconds per frame\n\n", TARGET_RATIO);
    print_header();
    for (const PictureCase& c : PICTURE_CASES) picture_case(b, c);
    for (const SoundCase& c : SOUND_CASES) sound_case(b, c);

    set_frame_marked(0, false);
    printf("\nUnmarked frame (1920x1080 picture, 1/30 s stereo sound): on_process against\n"
           "the two host calls alone (current_frame, read_frame_state); median ns per frame\n\n");
    printf("%-8s %10s %14s %6s  %s\n", "filter", "filter ns", "host calls ns", "ratio",
           "samples x batch");
    FrameBuffers frame = {};
    frame.image = (Pixel*)b.picture;
    frame.width = 1920;
    frame.height = 1080;
    frame.row_pitch = 1920;
    frame.audio = (int16_t*)b.sound;
    frame.sample_count = 1600;
    frame.channel_count = 2;
    frame.edit = edit_handle();
    unmarked_case(b, b.blacken, frame, b.picture, (size_t)1920 * 1080 * sizeof(Pixel));
    unmarked_case(b, b.nuvrin, frame, b.sound, (size_t)1600 * 2 * sizeof(int16_t));

    VirtualFree(b.picture, 0, MEM_RELEASE);
    VirtualFree(b.sound, 0, MEM_RELEASE);
    unload_plugin(b.nuvrin);
    unload_plugin(b.blacken);
    return b.failures ? 1 : 0;
}
