// Point mute: a frame passed through while the current frame is marked
// comes out silent on every channel.
#include "../host/filter.h"

#include <intrin.h>
#include <immintrin.h>

static BOOL on_process(FilterTable* table, FrameBuffers* frame);
static void clear_samples(char* p, size_t bytes);

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_AUDIO,
    .title = "ポイントミュート",
    .on_process = on_process,
    .info_text = "ポイントミュート ver 0.1 by qiv",
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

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
    const int samples = frame->sample_count;
    const int channels = frame->channel_count;
    // Counts of 0 or below carry no sound (two negative counts must not
    // multiply into a positive one); a sound larger than the address space,
    // or with no buffer, names no buffer the host could have made either.
    if (samples <= 0 || channels <= 0 || !frame->audio) return TRUE;
    const uint64_t total = (uint64_t)samples * (uint64_t)channels;
    if (total > (uint64_t)(SIZE_MAX / sizeof(int16_t))) return TRUE;
    clear_samples((char*)frame->audio, (size_t)total * sizeof(int16_t));
    return TRUE;
}

// --- Helpers ----------------------------------------------------------------------

// A frame's sound fits in the cache and stays there for the next filter.
// 32-byte stores are the store limit there; string stores come close on
// long runs, but their start-up costs a tenth of a 1/30 s frame.
__attribute__((target("avx2"))) static void clear_avx2(char* p, size_t bytes)
{
    // Unaligned stores over the first and last 64 bytes, aligned ones between.
    const __m256i zero = _mm256_setzero_si256();
    _mm256_storeu_si256((__m256i*)p, zero);
    _mm256_storeu_si256((__m256i*)(p + 32), zero);
    _mm256_storeu_si256((__m256i*)(p + bytes - 64), zero);
    _mm256_storeu_si256((__m256i*)(p + bytes - 32), zero);
    char* end = (char*)((uintptr_t)(p + bytes) & ~(uintptr_t)63);
    for (char* line = (char*)(((uintptr_t)p + 63) & ~(uintptr_t)63); line < end; line += 64) {
        _mm256_store_si256((__m256i*)line, zero);
        _mm256_store_si256((__m256i*)(line + 32), zero);
    }
}

static void clear_samples(char* p, size_t bytes)
{
    if (bytes >= 64 && IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE))
        return clear_avx2(p, bytes);
    // 4-byte string stores, two samples at a time, then the odd last one.
    __stosd((unsigned long*)p, 0, bytes / 4);
    if (bytes & 2) ((int16_t*)(p + bytes))[-1] = 0;
}
