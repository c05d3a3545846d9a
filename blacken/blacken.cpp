// Black fill: a frame passed through while the current frame is marked
// comes out black over its picture area.
#include "../host/filter.h"
#include "streaming.h"

#include <intrin.h>
#include <immintrin.h>

static BOOL on_process(FilterTable* table, FrameBuffers* frame);

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS,
    .title = "黒塗り",
    .on_process = on_process,
    .info_text = "黒塗り ver 0.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static void clear_rows(char* row, size_t row_bytes, ptrdiff_t pitch_bytes, int height);
static void clear_short_rows(char* row, size_t row_bytes, ptrdiff_t pitch_bytes, int height);
static void stream_rows(char* row, size_t row_bytes, ptrdiff_t pitch_bytes, int height);
static size_t streaming_threshold();

const size_t SHORT_ROW_BYTES = (size_t)8 << 10;  // rows below it take vector stores, with AVX2

static bool current_frame_marked(FilterTable* table, EditHandle edit)
{
    HostFunctions* host = table->host_functions;
    FrameState status;
    int frame = host->current_frame(edit);
    if (!host->read_frame_state(edit, frame, &status)) return false;
    return (status.frame_flags & FRAME_FLAG_MARK) != 0;
}

static BOOL on_process(FilterTable* table, FrameBuffers* frame)
{
    if (!current_frame_marked(table, frame->edit)) return TRUE;
    const int width = frame->width;
    int height = frame->height;
    // The buffer is height rows of row_pitch pixels (a negative pitch runs
    // the rows upwards). A row narrower than the picture, or no buffer at
    // all, describes no picture the host could have made: nothing is
    // written rather than pixels past the buffer.
    const int64_t pitch = frame->row_pitch;
    const int64_t row_pixels = pitch < 0 ? -pitch : pitch;
    if (width <= 0 || height <= 0 || row_pixels < width || !frame->image) return TRUE;
    if ((uint64_t)row_pixels * (uint64_t)height * sizeof(Pixel) > SIZE_MAX) return TRUE;
    size_t row_bytes = (size_t)width * sizeof(Pixel);
    const ptrdiff_t pitch_bytes = (ptrdiff_t)pitch * (ptrdiff_t)sizeof(Pixel);
    // Rows with no gap between them are one run; one long run needs no
    // per-row head and tail.
    if (pitch == width) {
        row_bytes *= (size_t)height;
        height = 1;
    }
    const uint64_t area = (uint64_t)width * (uint64_t)frame->height * sizeof(Pixel);
    if (area >= LEAST_STREAMING_BYTES && area >= streaming_threshold())
        stream_rows((char*)frame->image, row_bytes, pitch_bytes, height);
    else if (row_bytes < SHORT_ROW_BYTES && IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE))
        clear_short_rows((char*)frame->image, row_bytes, pitch_bytes, height);
    else
        clear_rows((char*)frame->image, row_bytes, pitch_bytes, height);
    return TRUE;
}

// --- Helpers ----------------------------------------------------------------------

// The threshold follows the machine's last-level cache, read once: the
// answer does not change while the host runs.
static size_t streaming_threshold()
{
    static size_t threshold;
    if (!threshold) threshold = streaming_threshold_for(last_level_cache_bytes());
    return threshold;
}

// Each row is one run of zeros (a black pixel is six zero bytes), cleared
// with 4-byte string stores. A picture that fits in the cache stays there
// for the next filter, and string stores are at the store limit for it
// when they start aligned: a row starting 2 bytes past a 4-byte boundary
// (any row after the first of an odd row pitch) gets those bytes first.
static void clear_rows(char* row, size_t row_bytes, ptrdiff_t pitch_bytes, int height)
{
    for (int y = 0; y < height; ++y, row += pitch_bytes) {
        char* p = row;
        size_t n = row_bytes;
        size_t head = (0 - (uintptr_t)p) & 3;
        if (head > n) head = n;
        if (head & 1) *p++ = 0;
        if (head & 2) *(int16_t*)p = 0, p += 2;
        n -= head;
        __stosd((unsigned long*)p, 0, n / 4);
        p += n & ~(size_t)3;
        if (n & 2) *(int16_t*)p = 0, p += 2;
        if (n & 1) *p = 0;
    }
}

const size_t LINE = 64;
// Each string store pays a start-up cost that a row of a few kilobytes
// does not earn back: a 1280-pixel row of a picture with a gap (7680 bytes)
// is written as fast with 32-byte stores, and often faster. Shorter rows
// take them when the processor has AVX2: whole lines aligned, the first and
// last line of the row unaligned over them, so no byte outside the row is
// written.
__attribute__((target("avx2"))) static void clear_short_rows(char* row, size_t row_bytes, ptrdiff_t pitch_bytes,
                                                             int height)
{
    if (row_bytes < LINE) return clear_rows(row, row_bytes, pitch_bytes, height);
    const __m256i zero = _mm256_setzero_si256();
    for (int y = 0; y < height; ++y, row += pitch_bytes) {
        char* end = row + row_bytes;
        _mm256_storeu_si256((__m256i*)row, zero), _mm256_storeu_si256((__m256i*)(row + 32), zero);
        _mm256_storeu_si256((__m256i*)(end - LINE), zero), _mm256_storeu_si256((__m256i*)(end - 32), zero);
        char* p = (char*)(((uintptr_t)row + LINE - 1) & ~(uintptr_t)(LINE - 1));
        for (char* last = (char*)((uintptr_t)end & ~(uintptr_t)(LINE - 1)); p < last; p += LINE)
            _mm256_store_si256((__m256i*)p, zero), _mm256_store_si256((__m256i*)(p + 32), zero);
    }
}

__attribute__((target("avx2"))) static void stream_lines_avx2(char* p, size_t lines)
{
    const __m256i zero = _mm256_setzero_si256();
    for (; lines; --lines, p += LINE) {
        _mm256_stream_si256((__m256i*)p, zero);
        _mm256_stream_si256((__m256i*)(p + 32), zero);
    }
}

__attribute__((target("sse2"))) static void stream_lines_sse2(char* p, size_t lines)
{
    const __m128i zero = _mm_setzero_si128();
    for (; lines; --lines, p += LINE) {
        _mm_stream_si128((__m128i*)p, zero);
        _mm_stream_si128((__m128i*)(p + 16), zero);
        _mm_stream_si128((__m128i*)(p + 32), zero);
        _mm_stream_si128((__m128i*)(p + 48), zero);
    }
}

__attribute__((target("sse2"))) static void store_fence() { _mm_sfence(); }

// Fewer bytes than a line, in two overlapping stores of the widest size
// that fits. A string store here would start up twice a row, and on a busy
// machine it waits for the line it writes to come from memory.
__attribute__((target("sse2"))) static void clear_under_line(char* p, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    if (n >= 32) {
        _mm_storeu_si128((__m128i*)p, zero), _mm_storeu_si128((__m128i*)(p + 16), zero);
        _mm_storeu_si128((__m128i*)(p + n - 32), zero), _mm_storeu_si128((__m128i*)(p + n - 16), zero);
    } else if (n >= 16) {
        _mm_storeu_si128((__m128i*)p, zero), _mm_storeu_si128((__m128i*)(p + n - 16), zero);
    } else if (n >= 8) {
        _mm_storel_epi64((__m128i*)p, zero), _mm_storel_epi64((__m128i*)(p + n - 8), zero);
    } else if (n >= 4) {
        *(int32_t*)p = 0, *(int32_t*)(p + n - 4) = 0;
    } else if (n >= 2) {
        *(int16_t*)p = 0, *(int16_t*)(p + n - 2) = 0;
    } else if (n) {
        *p = 0;
    }
}

// A picture larger than the cache is written back to memory anyway, and an
// ordinary store first reads each line it overwrites: non-temporal stores
// write whole lines without that read. The part of a row before its first
// and after its last whole line takes ordinary stores, so no byte of the
// gap beyond width is touched. One fence at the end makes the streamed
// lines visible before the host reads the frame.
static void stream_rows(char* row, size_t row_bytes, ptrdiff_t pitch_bytes, int height)
{
    void (*stream_lines)(char*, size_t);
    if (IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE)) stream_lines = stream_lines_avx2;
    else if (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) stream_lines = stream_lines_sse2;
    else return clear_rows(row, row_bytes, pitch_bytes, height);
    for (int y = 0; y < height; ++y, row += pitch_bytes) {
        size_t head = (0 - (uintptr_t)row) & (LINE - 1);
        if (head > row_bytes) head = row_bytes;
        clear_under_line(row, head);
        char* lines = row + head;
        const size_t count = (row_bytes - head) / LINE;
        stream_lines(lines, count);
        clear_under_line(lines + count * LINE, (row_bytes - head) % LINE);
    }
    store_fence();
}
