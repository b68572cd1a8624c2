// The bounded ring of waiting window messages; it never allocates.
#include "platform/common/queue.h"

#include <array>

static std::array<WindowMessage, kMessageQueueCapacity> ring;  // waiting messages, oldest at head
static size_t head = 0;                                        // index of the oldest message
static size_t count = 0;                                       // messages waiting

bool queueAppend(const WindowMessage& message)
{
    if (count == kMessageQueueCapacity) {
        return false;
    }
    ring[(head + count) % kMessageQueueCapacity] = message;
    ++count;
    return true;
}

bool queueTake(WindowMessage* message)
{
    if (count == 0) {
        return false;
    }
    *message = ring[head];
    head = (head + 1) % kMessageQueueCapacity;
    --count;
    return true;
}

size_t queueCount() { return count; }

void queueClear()
{
    head = 0;
    count = 0;
}
