// The window message queue both backends keep: a bounded ring of messages, filled by the pump and by posts.
#pragma once
#include <cstddef>

#include "platform/window.h"

constexpr size_t kMessageQueueCapacity = 256;  // messages that can wait at once

// ---- Queue ----
bool queueAppend(const WindowMessage& message);  // false (message dropped) when the queue is full
bool queueTake(WindowMessage* message);          // removes the oldest; false when empty
size_t queueCount();                             // messages waiting
void queueClear();                               // drops every waiting message
