// The per-thread message queue (message_queue.cpp), shared by the files that
// post to it and the one that reads it.
#pragma once

#include "win32_api.h"

namespace platform::window {

// Appends a message to the calling thread's queue.
void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every queued message addressed to a window that is going away.
void DropQueuedMessagesFor(HWND hwnd);
// The first queued message for `hwnd` (any window if null) within the filter
// (every message if both bounds are 0), removed if `remove`; false if none.
bool TakeFromQueue(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove);
// Empties the queue (ResetWindowSystem).
void ResetQueue();

}  // namespace platform::window
