// Lookups in the room's windows (windows.cpp) for the translation of SDL
// events into messages, and the reset for tests.
#pragma once

#include "win32_api.h"

#include <SDL.h>

#include <vector>

namespace platform::window {

// The window that owns an SDL window id; null when it is not ours.
HWND WindowFromNativeId(Uint32 windowId);
// The most recently created window that still lives (stands in for the
// focus window when an event names no window of ours); null if none.
HWND NewestWindow();
// Every live window that has an SDL window behind it, oldest first.
std::vector<HWND> NativeWindows();

// Forget every class and window (ResetWindowSystem).
void ResetWindows();

}  // namespace platform::window
