// State shared by the files of the browser's window room. Everything runs on
// the page's one thread: event callbacks run while the program waits for
// its turn, never in the middle of a call of ours.
#pragma once

#include "platform/portable/window/win32_api.h"

namespace platform::web {

// The clock the page started from (performance.now), in whole milliseconds.
DWORD PageMilliseconds();

// The most recently created window that still lives (stands in for the
// focus window: the page has one keyboard); null if none.
HWND NewestWindow();

// Appends a message to the queue.
void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every queued message addressed to a window that is going away.
void DropQueuedMessagesFor(HWND hwnd);
// Starts delivering the page's key events into the key state and the queue.
void ListenForKeys();
// While a message box is up, its own buttons take the keys, as on the desktop.
void SetKeysHeldByBox(bool held);
// Gives the browser its turn: events, painting, timers.
void YieldToBrowser();

}  // namespace platform::web
