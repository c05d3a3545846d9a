// Pictures of at least this many bytes are written with non-temporal
// stores. Shared with the tests, which need pictures on either side of it.
// Below it a frame the host has just produced is likely still in the cache,
// where string stores are up to 1.7 times as fast; above it the frame goes
// to memory anyway. On a 32 MiB last-level cache the two meet between 12
// and 20 MiB of warm picture (the last table of `make bench`), so every
// 1920x1080 frame (12.4 MB) stays in the cache and every 3840x2160 one
// (49.8 MB) is streamed.
#pragma once

#include <stddef.h>

const size_t STREAMING_AREA_BYTES = (size_t)16 << 20;
