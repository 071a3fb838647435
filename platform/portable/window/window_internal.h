// State shared by the files of the window room. Everything here is used from
// the one thread that owns the windows; nothing is locked.
#pragma once

#include "win32_api.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::window {

// The replaceable outside dependencies (see seams.h).
struct Seams {
    std::function<DWORD()> clock;
    std::function<SHORT(int)> keyState;
    std::function<int(HWND, LPCSTR, LPCSTR, UINT)> messageBox;
    bool virtualWindows = false;
    bool registerClassFails = false;
    bool createWindowFails = false;
};
Seams& CurrentSeams();

// The real millisecond clock. Message time stamps use it so that they never
// consume readings of a clock that a test has scripted.
DWORD SystemMilliseconds();

// True once SDL's video subsystem is running; never starts it.
bool VideoRunning();

// The window that owns an SDL window id; null when it is not ours.
HWND WindowFromNativeId(Uint32 windowId);
// The most recently created window that still lives (stands in for the
// focus window when an event names no window of ours); null if none.
HWND NewestWindow();
// Every live window that has an SDL window behind it, oldest first.
std::vector<HWND> NativeWindows();

// Appends a message to the calling thread's queue.
void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every queued message addressed to a window that is going away.
void DropQueuedMessagesFor(HWND hwnd);
// Moves every pending SDL event into the key state and the message queue.
void PumpNativeEvents();

// Forget queue, key state, classes and windows (ResetWindowSystem).
void ResetQueueAndKeys();
void ResetWindows();

}  // namespace platform::window
