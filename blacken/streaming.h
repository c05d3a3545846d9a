// Pictures of at least this many bytes are written with non-temporal
// stores. Shared with the tests, which need pictures on either side of it.
// Below it a frame the host has just produced is likely still in the last
// level cache, where ordinary stores are about twice as fast; above it the
// frame goes to memory anyway (`make bench` shows where the two meet).
#pragma once

#include <stddef.h>

const size_t STREAMING_AREA_BYTES = (size_t)16 << 20;
