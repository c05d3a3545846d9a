// When blacken writes a picture with non-temporal stores: shared with the
// tests and the benchmark, which need pictures on either side of it.
//
// Below the threshold a frame the host has just produced is likely still in
// the last-level cache, where string stores are up to 1.7 times as fast;
// above it the frame goes to memory anyway, and streaming saves the read of
// every line it overwrites. On a 32 MiB last-level cache the two meet
// between 12 and 20 MiB of warm picture (the threshold sweep of `make
// bench`): half the cache, since the host's own buffers and the next filter
// share it. A machine with a 6 MiB cache streams a 1920x1080 frame (12.4 MB),
// which would not stay there.
#pragma once

#include <windows.h>
#include <stddef.h>

// Taken when the system does not say: the threshold of a 32 MiB cache.
const size_t FALLBACK_STREAMING_BYTES = (size_t)16 << 20;
const size_t LEAST_STREAMING_BYTES = (size_t)1 << 20;

// Bytes of the largest data cache of the highest level the system reports,
// or 0 when it reports none.
inline size_t last_level_cache_bytes()
{
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION info[256];  // 6 KiB: one entry per core and cache
    DWORD bytes = sizeof info;
    if (!GetLogicalProcessorInformation(info, &bytes)) return 0;
    if (bytes > sizeof info) bytes = sizeof info;
    size_t size = 0;
    unsigned level = 0;
    for (DWORD i = 0; i < bytes / sizeof info[0]; ++i) {
        const CACHE_DESCRIPTOR& c = info[i].Cache;
        if (info[i].Relationship != RelationCache || c.Type == CacheInstruction) continue;
        if (c.Level > level || (c.Level == level && c.Size > size)) level = c.Level, size = c.Size;
    }
    return size;
}

// Pictures of at least this many bytes are streamed.
inline size_t streaming_threshold_for(size_t last_cache_bytes)
{
    if (!last_cache_bytes) return FALLBACK_STREAMING_BYTES;
    const size_t half = last_cache_bytes / 2;
    return half < LEAST_STREAMING_BYTES ? LEAST_STREAMING_BYTES : half;
}
