// Clock service: a monotonic millisecond count.
#pragma once
#include <cstdint>

uint32_t clockMilliseconds();  // ms since an arbitrary start, wraps at 2^32
