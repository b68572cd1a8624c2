// The song keys at which the timeline's entries start (order position << 8 | row), for the show and the song's tools.
#pragma once
#include <cstdint>

constexpr int kTimelineLength = 32;  // entries of the timeline
// startKey of each entry, in increasing order; the timeline's table and the song's cuts are both written from it.
constexpr uint16_t kTimelineKeys[kTimelineLength] = {
    0x0000, 0x0102, 0x011F, 0x0120, 0x013E, 0x0200, 0x023F, 0x0400, 0x0500, 0x0600, 0x061A,
    0x0620, 0x063A, 0x0700, 0x071A, 0x0720, 0x0800, 0x0900, 0x0A00, 0x0B00, 0x0C00, 0x0D00,
    0x0E00, 0x0F00, 0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1600, 0x1830, 0x2100,
};

// The sequencer moves on when the song reaches the next key, so each key lies after the one before.
consteval bool timelineKeysIncrease()
{
    for (int i = 1; i < kTimelineLength; ++i) {
        if (kTimelineKeys[i] <= kTimelineKeys[i - 1])
            return false;
    }
    return true;
}
static_assert(timelineKeysIncrease(), "kTimelineKeys must increase");
