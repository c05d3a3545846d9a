// marked-frame-bench: times on_process of the black fill and point mute
// plug-ins, loaded through the test host, on a marked frame against the
// fastest ways we know to write the same bytes with the same row pitch:
// string stores (rep stosb, rep stosd), SSE2 and AVX2 stores when the
// processor has them, and their non-temporal forms. Each case runs warm
// (the area just written) and cold (frames taken in turn from a pool
// several times the last-level cache). The methods run in a new random
// order every round; a filter that is more than LIMIT_WARM of the best, or
// on a cold 3840x2160 frame more than LIMIT_COLD, fails the run, as does one
// that does not write exactly what it should (skipped work looks fast).
//
// Options: --csv PATH also writes the table there (read by `make docs`);
// --case TEXT runs only the cases whose name holds TEXT, and no sweep.
#include "testhost.h"
#include "../blacken/streaming.h"

#include <windows.h>
#include <immintrin.h>
#include <intrin.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testhost;

// --- Cases and limits --------------------------------------------------------------

struct Case {
    const char* name;
    const char* filter;  // "blacken" or "nuvrin"
    int width, height, row_pitch;  // pixels; for sound: samples, channels, 0
    size_t offset;                 // bytes from a page start to the first byte
    bool limited_cold;             // must meet LIMIT_COLD when cold
};

const int PITCH_PADDING = 64;  // a host keeping room for a wider picture
// A row of a picture with an odd row pitch starts 2 bytes past a 4-byte
// boundary (a pixel is 6 bytes); a host may also hand a picture whose first
// row starts there, or 4 bytes past a line.
const Case CASES[] = {
    {"1280x720", "blacken", 1280, 720, 1280, 0, false},
    {"1280x720 start +2", "blacken", 1280, 720, 1280, 2, false},
    {"1280x720 start +4", "blacken", 1280, 720, 1280, 4, false},
    {"1280x720 pitch +64 start +2", "blacken", 1280, 720, 1280 + PITCH_PADDING, 2, false},
    {"1280x720 pitch +64 start +4", "blacken", 1280, 720, 1280 + PITCH_PADDING, 4, false},
    {"1920x1080", "blacken", 1920, 1080, 1920, 0, false},
    {"1920x1080 start +2", "blacken", 1920, 1080, 1920, 2, false},
    {"1920x1080 start +4", "blacken", 1920, 1080, 1920, 4, false},
    {"1920x1080 pitch +64 start +2", "blacken", 1920, 1080, 1920 + PITCH_PADDING, 2, false},
    {"1920x1080 pitch +64 start +4", "blacken", 1920, 1080, 1920 + PITCH_PADDING, 4, false},
    {"1920x1080 pitch +1", "blacken", 1920, 1080, 1921, 0, false},
    {"3840x2160", "blacken", 3840, 2160, 3840, 0, true},
    {"3840x2160 pitch +64", "blacken", 3840, 2160, 3840 + PITCH_PADDING, 0, true},
    {"3840x2160 start +2", "blacken", 3840, 2160, 3840, 2, true},
    {"3840x2160 start +4", "blacken", 3840, 2160, 3840, 4, true},
    {"3840x2160 pitch +64 start +2", "blacken", 3840, 2160, 3840 + PITCH_PADDING, 2, true},
    {"3840x2160 pitch +64 start +4", "blacken", 3840, 2160, 3840 + PITCH_PADDING, 4, true},
    {"48 kHz 1/30 s stereo", "nuvrin", 1600, 2, 0, 0, false},
    {"48 kHz 1 s 8 ch", "nuvrin", 48000, 8, 0, 0, false},
};

const double LIMIT_WARM = 1.10;
const double LIMIT_COLD = 1.20;
const size_t POOL_CACHE_MULTIPLE = 4;  // the cold pool against the last-level cache
const double SAMPLE_SECONDS = 200e-6;  // one timed batch lasts at least this
const double METHOD_SECONDS = 0.25;    // per method and case
const int MIN_SAMPLES = 21;
const int MAX_SAMPLES = 801;
const unsigned char FILL_BYTE = 0x5A;  // what the buffers hold before a check

// --- The processor -------------------------------------------------------------------

struct Processor {
    char name[49];
    bool sse2, avx2;    // what the system reports usable, as the filter asks
    bool erms, fsrm;    // fast string stores (cpuid)
    size_t last_cache;  // bytes of the last-level cache
    bool cache_known;
};

Processor probe_processor()
{
    Processor p = {};
    int r[4];
    __cpuid(r, 0x80000000);
    if ((unsigned)r[0] >= 0x80000004)
        for (int leaf = 0; leaf < 3; ++leaf) __cpuid((int*)p.name + 4 * leaf, 0x80000002 + leaf);
    size_t blanks = strspn(p.name, " ");  // some makers pad the name in front
    memmove(p.name, p.name + blanks, strlen(p.name + blanks) + 1);
    if (!p.name[0]) strcpy(p.name, "(no name)");
    __cpuid(r, 0);
    if (r[0] >= 7) {
        __cpuidex(r, 7, 0);
        p.erms = (r[1] >> 9) & 1;
        p.fsrm = (r[3] >> 4) & 1;
    }
    p.sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
    p.avx2 = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != 0;
    p.last_cache = last_level_cache_bytes();  // as blacken reads it
    p.cache_known = p.last_cache != 0;
    if (!p.cache_known) p.last_cache = (size_t)32 << 20;  // a large server part's
    return p;
}

// --- Reference stores ------------------------------------------------------------------
// Each writes zeros over [p, p + n) and not a byte outside it.

void store_stosb(uint8_t* p, size_t n) { __stosb(p, 0, n); }

void store_stosd(uint8_t* p, size_t n)
{
    __stosd((unsigned long*)p, 0, n / 4);
    if (n & 2) ((int16_t*)(p + n))[-1] = 0;
}

// Fewer than 16 bytes, in at most four overlapping stores.
inline void store_short(uint8_t* p, size_t n)
{
    if (n >= 8) {
        __builtin_memset(p, 0, 4), __builtin_memset(p + 4, 0, 4);
        __builtin_memset(p + n - 8, 0, 4), __builtin_memset(p + n - 4, 0, 4);
    } else if (n >= 4) {
        __builtin_memset(p, 0, 4), __builtin_memset(p + n - 4, 0, 4);
    } else if (n >= 2) {
        __builtin_memset(p, 0, 2), __builtin_memset(p + n - 2, 0, 2);
    } else if (n) {
        *p = 0;
    }
}

// Fewer than 64 bytes, in overlapping unaligned 16-byte stores.
__attribute__((target("sse2"))) inline void store_under_line_sse2(uint8_t* p, size_t n)
{
    const __m128i z = _mm_setzero_si128();
    if (n >= 32) {
        _mm_storeu_si128((__m128i*)p, z), _mm_storeu_si128((__m128i*)(p + 16), z);
        _mm_storeu_si128((__m128i*)(p + n - 32), z), _mm_storeu_si128((__m128i*)(p + n - 16), z);
    } else if (n >= 16) {
        _mm_storeu_si128((__m128i*)p, z), _mm_storeu_si128((__m128i*)(p + n - 16), z);
    } else {
        store_short(p, n);
    }
}

__attribute__((target("avx2"))) inline void store_under_line_avx2(uint8_t* p, size_t n)
{
    const __m256i z = _mm256_setzero_si256();
    if (n >= 32) {
        _mm256_storeu_si256((__m256i*)p, z), _mm256_storeu_si256((__m256i*)(p + n - 32), z);
    } else if (n >= 16) {
        const __m128i z16 = _mm_setzero_si128();
        _mm_storeu_si128((__m128i*)p, z16), _mm_storeu_si128((__m128i*)(p + n - 16), z16);
    } else {
        store_short(p, n);
    }
}

// Ordinary vector stores: unaligned stores over the first and last line,
// aligned whole lines between.
__attribute__((target("sse2"))) void store_sse2(uint8_t* p, size_t n)
{
    if (n < 64) return store_under_line_sse2(p, n);
    const __m128i z = _mm_setzero_si128();
    store_under_line_sse2(p, 63), store_under_line_sse2(p + n - 63, 63);
    uint8_t* q = (uint8_t*)(((uintptr_t)p + 63) & ~(uintptr_t)63);
    for (uint8_t* end = (uint8_t*)((uintptr_t)(p + n) & ~(uintptr_t)63); q < end; q += 64) {
        _mm_store_si128((__m128i*)q, z), _mm_store_si128((__m128i*)(q + 16), z);
        _mm_store_si128((__m128i*)(q + 32), z), _mm_store_si128((__m128i*)(q + 48), z);
    }
}

__attribute__((target("avx2"))) void store_avx2(uint8_t* p, size_t n)
{
    if (n < 64) return store_under_line_avx2(p, n);
    const __m256i z = _mm256_setzero_si256();
    _mm256_storeu_si256((__m256i*)p, z), _mm256_storeu_si256((__m256i*)(p + 32), z);
    _mm256_storeu_si256((__m256i*)(p + n - 64), z), _mm256_storeu_si256((__m256i*)(p + n - 32), z);
    uint8_t* q = (uint8_t*)(((uintptr_t)p + 63) & ~(uintptr_t)63);
    for (uint8_t* end = (uint8_t*)((uintptr_t)(p + n) & ~(uintptr_t)63); q < end; q += 64)
        _mm256_store_si256((__m256i*)q, z), _mm256_store_si256((__m256i*)(q + 32), z);
}

// Non-temporal stores over the whole lines; ordinary stores over the part
// before the first and after the last, so no line is written both ways.
__attribute__((target("sse2"))) void stream_sse2(uint8_t* p, size_t n)
{
    size_t head = std::min(n, (size_t)(0 - (uintptr_t)p) & 63);
    store_under_line_sse2(p, head);
    p += head, n -= head;
    const __m128i z = _mm_setzero_si128();
    for (; n >= 64; p += 64, n -= 64) {
        _mm_stream_si128((__m128i*)p, z), _mm_stream_si128((__m128i*)(p + 16), z);
        _mm_stream_si128((__m128i*)(p + 32), z), _mm_stream_si128((__m128i*)(p + 48), z);
    }
    store_under_line_sse2(p, n);
}

__attribute__((target("avx2"))) void stream_avx2(uint8_t* p, size_t n)
{
    size_t head = std::min(n, (size_t)(0 - (uintptr_t)p) & 63);
    store_under_line_avx2(p, head);
    p += head, n -= head;
    const __m256i z = _mm256_setzero_si256();
    for (; n >= 64; p += 64, n -= 64)
        _mm256_stream_si256((__m256i*)p, z), _mm256_stream_si256((__m256i*)(p + 32), z);
    store_under_line_avx2(p, n);
}

enum Needs { NEEDS_NOTHING, NEEDS_SSE2, NEEDS_AVX2 };

struct Method {
    const char* name;
    void (*store)(uint8_t* p, size_t n);  // null: the filter itself
    Needs needs;
    bool streams;  // non-temporal: one fence after the last row
};

// The filter first, then the references. The two host calls the filter
// must make are timed beside them, for the floor.
const Method METHODS[] = {
    {"filter", nullptr, NEEDS_NOTHING, false},
    {"rep stosb", store_stosb, NEEDS_NOTHING, false},
    {"rep stosd", store_stosd, NEEDS_NOTHING, false},
    {"SSE2", store_sse2, NEEDS_SSE2, false},
    {"AVX2", store_avx2, NEEDS_AVX2, false},
    {"SSE2 NT", stream_sse2, NEEDS_SSE2, true},
    {"AVX2 NT", stream_avx2, NEEDS_AVX2, true},
};
const int METHOD_COUNT = sizeof METHODS / sizeof METHODS[0];
const int SIZING_METHOD = 2;  // rep stosd sizes the batches
// Beside the methods: what a filter must ask on every frame, the host for
// the frame and its mark, and with it the processor when the best method
// needs SSE2 or AVX2 (a filter keeps nothing from one frame to the next).
const int HOST_CALLS = METHOD_COUNT;
const int HOST_CALLS_AND_QUERY = METHOD_COUNT + 1;
const int TIMING_COUNT = METHOD_COUNT + 2;

__attribute__((target("sse2"))) void store_fence() { _mm_sfence(); }

// --- Timing --------------------------------------------------------------------------

double seconds_now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

uint32_t random_state;
uint32_t next_random()
{
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    return random_state;
}

// The area one case writes, as the filter sees it and as rows for the
// references: rows with no gap between them are one run for both.
struct Area {
    size_t run_bytes;
    size_t pitch_bytes;
    int runs;
    size_t span;  // bytes from the first byte to the end of the last row
};

Area area_of(const Case& c)
{
    Area a;
    if (c.row_pitch == 0) {  // sound
        a.run_bytes = a.span = (size_t)c.width * c.height * sizeof(int16_t);
        a.pitch_bytes = a.run_bytes;
        a.runs = 1;
        return a;
    }
    a.pitch_bytes = (size_t)c.row_pitch * sizeof(Pixel);
    a.run_bytes = (size_t)c.width * sizeof(Pixel);
    a.runs = c.height;
    a.span = a.pitch_bytes * c.height;
    if (c.row_pitch == c.width) a.run_bytes *= a.runs, a.runs = 1, a.pitch_bytes = a.run_bytes;
    return a;
}

struct Bench {
    Processor cpu;
    Plugin* blacken = nullptr;
    Plugin* nuvrin = nullptr;
    uint8_t* pool = nullptr;
    size_t pool_bytes = 0;
    int failures = 0;
    FILE* csv = nullptr;
};

// One case as it runs: the slots of the pool it takes in turn (one when
// warm), and the frame the filter is handed.
struct Run {
    const Case* c;
    Area area;
    Plugin* plugin;
    FrameBuffers frame;
    uint8_t* first_slot;
    size_t slot_bytes;
    int slots;
    int next;
};

uint8_t* take_slot(Run& r)
{
    uint8_t* slot = r.first_slot + (size_t)r.next * r.slot_bytes + r.c->offset;
    if (++r.next == r.slots) r.next = 0;
    return slot;
}

void run_method(Run& r, const Method& m, uint8_t* p)
{
    if (!m.store) {
        if (r.c->row_pitch) r.frame.image = (Pixel*)p;
        else r.frame.audio = (int16_t*)p;
        r.plugin->table->on_process(r.plugin->table, &r.frame);
        return;
    }
    for (int y = 0; y < r.area.runs; ++y, p += r.area.pitch_bytes) m.store(p, r.area.run_bytes);
    if (m.streams) store_fence();
}

// Seconds per call of one method, over `batch` calls on the slots in turn.
// The host's call log is emptied first so its growth is not timed. A warm
// area is written with ordinary stores first, as the host would have just
// written the frame: a non-temporal method before would have left it in
// memory.
double time_batch(Run& r, const Method& m, int batch)
{
    clear_log();
    if (r.slots == 1) run_method(r, METHODS[SIZING_METHOD], r.first_slot + r.c->offset);
    double start = seconds_now();
    for (int i = 0; i < batch; ++i) run_method(r, m, take_slot(r));
    return (seconds_now() - start) / batch;
}

volatile BOOL feature_answer;

double time_asks(int batch, bool query)
{
    HostFunctions* host = host_functions();
    EditHandle edit = edit_handle();
    clear_log();
    double start = seconds_now();
    for (int i = 0; i < batch; ++i) {
        FrameState status;
        host->read_frame_state(edit, host->current_frame(edit), &status);
        if (query) feature_answer = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE);
    }
    return (seconds_now() - start) / batch;
}

bool all_bytes(const uint8_t* p, size_t n, uint8_t value)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != value) return false;
    return true;
}

// One call on a patterned slot: the area is zero, the gaps beyond width and
// the page after the last row kept their bytes.
bool writes_exactly(Run& r, const Method& m)
{
    uint8_t* p = r.first_slot + r.c->offset;
    memset(r.first_slot, FILL_BYTE, r.slot_bytes);
    run_method(r, m, p);
    const size_t row = r.c->row_pitch ? (size_t)r.c->width * sizeof(Pixel) : r.area.span;
    const size_t pitch = r.c->row_pitch ? (size_t)r.c->row_pitch * sizeof(Pixel) : r.area.span;
    for (size_t at = 0; at < r.area.span; at += pitch)
        if (!all_bytes(p + at, row, 0) || !all_bytes(p + at + row, pitch - row, FILL_BYTE)) return false;
    return all_bytes(p + r.area.span, r.slot_bytes - r.c->offset - r.area.span, FILL_BYTE);
}

struct Figures {
    bool available;
    double min, median;  // seconds per call
};

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// --- The table -----------------------------------------------------------------------

bool available(const Bench& b, const Method& m)
{
    return m.needs == NEEDS_NOTHING || (m.needs == NEEDS_SSE2 && b.cpu.sse2) ||
           (m.needs == NEEDS_AVX2 && b.cpu.avx2);
}

double gbps(size_t bytes, double seconds) { return bytes / seconds / 1e9; }

void print_header(FILE* csv)
{
    printf("%-21s %-5s %6s", "case", "state", "MB");
    for (const Method& m : METHODS) printf(" %9s", m.name);
    printf("  %-9s %7s %9s %9s %9s %6s %5s\n", "best", "asks ns", "floor us", "filter us", "(min)", "ratio",
           "limit");
    if (csv) {
        fprintf(csv, "case,state,bytes");
        for (const Method& m : METHODS) fprintf(csv, ",%s GB/s", m.name);
        for (const Method& m : METHODS) fprintf(csv, ",%s min us,%s median us", m.name, m.name);
        fprintf(csv, ",best,asks ns,floor us,ratio,limit,verdict\n");
    }
}

void one_case(Bench& b, const Case& c, bool cold)
{
    Run r = {};
    r.c = &c;
    r.area = area_of(c);
    r.plugin = strcmp(c.filter, "blacken") == 0 ? b.blacken : b.nuvrin;
    r.frame.edit = edit_handle();
    if (c.row_pitch) {
        r.frame.width = c.width, r.frame.height = c.height, r.frame.row_pitch = c.row_pitch;
    } else {
        r.frame.sample_count = c.width, r.frame.channel_count = c.height;
    }
    // Slots a page apart at least, so one case's slots never share a line.
    r.slot_bytes = (c.offset + r.area.span + 4096 + 4095) & ~(size_t)4095;
    r.first_slot = b.pool;
    r.slots = 1;
    if (cold) {
        const size_t want = POOL_CACHE_MULTIPLE * b.cpu.last_cache;
        r.slots = (int)std::max((size_t)2, (want + r.slot_bytes - 1) / r.slot_bytes);
        r.slots = (int)std::min((size_t)r.slots, b.pool_bytes / r.slot_bytes);
    }
    const char* state = cold ? "cold" : "warm";
    const double limit = cold ? (c.limited_cold ? LIMIT_COLD : 0) : LIMIT_WARM;

    bool usable[METHOD_COUNT];
    for (int m = 0; m < METHOD_COUNT; ++m) {
        usable[m] = available(b, METHODS[m]);
        if (usable[m] && !writes_exactly(r, METHODS[m])) {
            printf("%-21s %-5s %s does not write exactly the area\n", c.name, state, METHODS[m].name);
            ++b.failures;
            return;
        }
    }
    // Every slot touched once (pages mapped), then the batch that lasts a sample.
    for (int s = 0; s < r.slots; ++s) run_method(r, METHODS[0], take_slot(r));
    int batch = 1;
    double per_sample;
    while ((per_sample = time_batch(r, METHODS[SIZING_METHOD], batch) * batch) < SAMPLE_SECONDS) batch *= 2;
    const int samples = std::min(MAX_SAMPLES, std::max(MIN_SAMPLES, (int)(METHOD_SECONDS / per_sample))) | 1;

    std::vector<double> times[TIMING_COUNT];
    int order[TIMING_COUNT];
    for (int m = 0; m < TIMING_COUNT; ++m) order[m] = m;
    for (int s = 0; s < samples; ++s) {
        for (int i = TIMING_COUNT - 1; i > 0; --i) std::swap(order[i], order[next_random() % (i + 1)]);
        for (int i = 0; i < TIMING_COUNT; ++i) {
            const int m = order[i];
            if (m >= METHOD_COUNT) times[m].push_back(time_asks(std::max(batch, 256), m == HOST_CALLS_AND_QUERY));
            else if (usable[m]) times[m].push_back(time_batch(r, METHODS[m], batch));
        }
    }
    Figures f[METHOD_COUNT];
    int best = -1;
    for (int m = 0; m < METHOD_COUNT; ++m) {
        f[m].available = usable[m];
        if (!usable[m]) continue;
        f[m].min = *std::min_element(times[m].begin(), times[m].end());
        f[m].median = median_of(times[m]);
        if (m > 0 && (best < 0 || f[m].median < f[best].median)) best = m;
    }
    // On tiny frames the asking is most of the time there is. The ratio is
    // taken round by round, the filter against the floor timed beside it,
    // so a machine busy for a while weighs on both sides alike.
    const std::vector<double>& asked = times[METHODS[best].needs != NEEDS_NOTHING ? HOST_CALLS_AND_QUERY : HOST_CALLS];
    const double asks = median_of(asked);
    const double floor = f[best].median + asks;
    std::vector<double> ratios;
    for (int s = 0; s < samples; ++s) ratios.push_back(times[0][s] / (times[best][s] + asked[s]));
    const double ratio = median_of(ratios);
    const bool over = limit > 0 && ratio > limit;
    if (over) ++b.failures;
    const size_t bytes = (size_t)c.width * c.height * (c.row_pitch ? sizeof(Pixel) : sizeof(int16_t));

    printf("%-21s %-5s %6.2f", c.name, state, bytes / 1e6);
    for (int m = 0; m < METHOD_COUNT; ++m)
        if (f[m].available) printf(" %9.1f", gbps(bytes, f[m].median));
        else printf(" %9s", "-");
    char limit_text[16] = "-";
    if (limit > 0) snprintf(limit_text, sizeof limit_text, "%.2f", limit);
    printf("  %-9s %7.1f %9.2f %9.2f %9.2f %6.3f %5s%s\n", METHODS[best].name, asks * 1e9,
           floor * 1e6, f[0].median * 1e6, f[0].min * 1e6, ratio, limit_text, over ? "  OVER" : "");
    if (b.csv) {
        fprintf(b.csv, "%s,%s,%u", c.name, state, (unsigned)bytes);
        for (int m = 0; m < METHOD_COUNT; ++m)
            if (f[m].available) fprintf(b.csv, ",%.3f", gbps(bytes, f[m].median));
            else fprintf(b.csv, ",NaN");
        for (int m = 0; m < METHOD_COUNT; ++m)
            if (f[m].available) fprintf(b.csv, ",%.3f,%.3f", f[m].min * 1e6, f[m].median * 1e6);
            else fprintf(b.csv, ",NaN,NaN");
        fprintf(b.csv, ",%s,%.1f,%.3f,%.4f,%s,%s\n", METHODS[best].name, asks * 1e9, floor * 1e6, ratio,
                limit_text,
                limit > 0 ? (over ? "over" : "ok") : "-");
    }
}

// Where non-temporal stores start to pay on a warm picture: blacken's
// ordinary path (4-byte string stores) against its streaming one, over
// contiguous areas around the threshold it uses.
void threshold_sweep(Bench& b)
{
    const Method& ordinary = METHODS[2];
    const Method& streaming = b.cpu.avx2 ? METHODS[6] : METHODS[5];
    if (!available(b, streaming)) return;
    printf("\nWarm contiguous areas: %s (blacken below its threshold) against %s (above it)\n\n",
           ordinary.name, streaming.name);
    printf("%8s %12s %12s %14s\n", "MiB", ordinary.name, streaming.name, "time NT/stosd");
    int crossover = 0;  // the first area from which streaming stays ahead
    for (int mib : {2, 4, 8, 12, 16, 20, 24, 32, 48}) {
        Case c = {"", "blacken", mib << 20, 1, 0, 0, false};
        Run r = {};
        r.c = &c;
        r.area.run_bytes = r.area.span = r.area.pitch_bytes = (size_t)mib << 20;
        r.area.runs = 1;
        r.first_slot = b.pool;
        r.slots = 1;
        r.slot_bytes = r.area.span;
        const Method* methods[] = {&ordinary, &streaming};
        std::vector<double> times[2];
        for (int s = 0; s < 31; ++s) {
            int first = next_random() & 1;
            for (int i = 0; i < 2; ++i) times[first ^ i].push_back(time_batch(r, *methods[first ^ i], 1));
        }
        const double o = median_of(times[0]), st = median_of(times[1]);
        printf("%8d %9.1f GB/s %7.1f GB/s %14.3f\n", mib, gbps(r.area.span, o), gbps(r.area.span, st), st / o);
        if (st >= o) crossover = 0;
        else if (!crossover) crossover = mib;
    }
    const size_t threshold = streaming_threshold_for(b.cpu.cache_known ? b.cpu.last_cache : 0);
    if (crossover) printf("\nStreaming is ahead from %d MiB on; ", crossover);
    else printf("\nStreaming is not ahead at any size here; ");
    printf("blacken streams from %.1f MiB (%s).\n", threshold / 1048576.0,
           b.cpu.cache_known ? "half the last-level cache" : "the system names no cache: the fallback");
}

// An unmarked frame: the filter may only ask the host for the current frame
// and its status, and must leave the frame as it is.
void unmarked_frames(Bench& b)
{
    HostFunctions* host = host_functions();
    EditHandle edit = edit_handle();
    FrameBuffers frame = {};
    frame.image = (Pixel*)b.pool;
    frame.width = 1920, frame.height = 1080, frame.row_pitch = 1920;
    frame.audio = (int16_t*)b.pool;
    frame.sample_count = 1600, frame.channel_count = 2;
    frame.edit = edit;
    const int batch = 4096;
    std::vector<double> times[3];
    set_frame_marked(0, false);
    memset(b.pool, FILL_BYTE, (size_t)1920 * 1080 * sizeof(Pixel));
    for (int s = 0; s < 201; ++s)
        for (int k = 0; k < 3; ++k) {
            const int i = (s + k) % 3;
            clear_log();
            double start = seconds_now();
            if (i == 0) {
                for (int n = 0; n < batch; ++n) {
                    FrameState status;
                    host->read_frame_state(edit, host->current_frame(edit), &status);
                }
            } else {
                Plugin* p = i == 1 ? b.blacken : b.nuvrin;
                for (int n = 0; n < batch; ++n) p->table->on_process(p->table, &frame);
            }
            times[i].push_back((seconds_now() - start) / batch);
        }
    set_frame_marked(0, true);
    printf("Unmarked 1920x1080 frame with 1/30 s stereo sound: the two host calls alone\n"
           "(current_frame, read_frame_state) take %.1f ns; blacken %.1f ns, nuvrin %.1f ns\n",
           median_of(times[0]) * 1e9, median_of(times[1]) * 1e9, median_of(times[2]) * 1e9);
    if (!all_bytes(b.pool, (size_t)1920 * 1080 * sizeof(Pixel), FILL_BYTE)) {
        printf("an unmarked frame was changed\n");
        ++b.failures;
    }
}

int main(int argc, char** argv)
{
    const char* csv_path = nullptr;
    const char* only = nullptr;  // --case TEXT: only the cases whose name holds TEXT
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--csv") == 0) csv_path = argv[i + 1];
        if (strcmp(argv[i], "--case") == 0) only = argv[i + 1];
    }
    Bench b;
    b.cpu = probe_processor();
    LoadOptions quiet;
    quiet.show = false;
    b.blacken = load_named("blacken", quiet);
    b.nuvrin = load_named("nuvrin", quiet);
    if (!b.blacken || !b.nuvrin || !b.blacken->table->on_process || !b.nuvrin->table->on_process) {
        printf("cannot load blacken.dll and nuvrin.dll from %s\n", plugin_dir().c_str());
        return 1;
    }
    size_t largest = 0;
    for (const Case& c : CASES) largest = std::max(largest, area_of(c).span + c.offset + 8192);
    b.pool_bytes = POOL_CACHE_MULTIPLE * b.cpu.last_cache + largest;
    b.pool = (uint8_t*)VirtualAlloc(nullptr, b.pool_bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!b.pool) {
        printf("cannot allocate %u MB of frames\n", (unsigned)(b.pool_bytes >> 20));
        return 1;
    }

    LARGE_INTEGER seed;
    QueryPerformanceCounter(&seed);
    random_state = (uint32_t)seed.QuadPart | 1;

    char cpu[160];
    snprintf(cpu, sizeof cpu, "%s; SSE2 %s, AVX2 %s, ERMS %s, FSRM %s; last-level cache %u MiB%s", b.cpu.name,
             b.cpu.sse2 ? "yes" : "no", b.cpu.avx2 ? "yes" : "no", b.cpu.erms ? "yes" : "no",
             b.cpu.fsrm ? "yes" : "no", (unsigned)(b.cpu.last_cache >> 20), b.cpu.cache_known ? "" : " (assumed)");
    printf("CPU: %s\n", cpu);
    // The figures hold for this machine only: the table says which it was.
    if (csv_path) {
        if (!(b.csv = fopen(csv_path, "w"))) {
            printf("cannot write %s\n", csv_path);
            return 1;
        }
        fprintf(b.csv, "# CPU: %s\n", cpu);
    }
    new_project(1);
    unmarked_frames(b);
    printf("\nMarked frame: GB/s (medians) of the filter and of each way to write the same\n"
           "bytes; warm = the area just written, cold = frames taken in turn from a pool\n"
           "%u times the last-level cache. floor = the best reference + what the filter\n"
           "must ask every frame (asks: the two host calls, and the processor when the best\n"
           "needs SSE2 or AVX2); ratio = the median of filter / floor, round by round.\n"
           "Methods in random order (seed %u).\n\n",
           (unsigned)POOL_CACHE_MULTIPLE, random_state);
    print_header(b.csv);
    for (const Case& c : CASES)
        if (!only || strstr(c.name, only))
            for (int cold = 0; cold < 2; ++cold) one_case(b, c, cold != 0);
    if (!only) threshold_sweep(b);

    if (b.csv) fclose(b.csv);
    VirtualFree(b.pool, 0, MEM_RELEASE);
    unload_plugin(b.nuvrin);
    unload_plugin(b.blacken);
    printf("\n%s\n", b.failures ? "FAILED: a filter is over its limit or wrote the wrong bytes" : "all within limits");
    return b.failures ? 1 : 0;
}
