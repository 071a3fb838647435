// Lookups in the room's windows (windows.cpp) for the backends that turn
// window-system events into messages, and the reset for tests.
#pragma once

#include "window_backend.h"

#include <cstdint>
#include <vector>

namespace platform::window {

// The window-system side of a window; null for a virtual window or a handle
// that is not ours. A window being destroyed still has it.
Native* NativeOf(HWND hwnd);
// The window's text (set by DefWindowProcA's WM_NCCREATE); null for a
// handle that is not ours.
const char* WindowText(HWND hwnd);
// The most recently created window that still lives (stands in for the
// focus window when an event names no window of ours); null if none.
HWND NewestWindow();
// Every live window that has a window-system window behind it, oldest first.
std::vector<HWND> NativeWindows();
// The colour (0xRRGGBB) of the window's class brush, which the window system
// paints wherever the window shows nothing of its own; false for no brush
// or one the room cannot paint (only the stock brushes are known).
bool BackgroundColour(HWND hwnd, uint32_t* rgb);

// Forget every class and window (ResetWindowSystem, and a page whose program
// has ended).
void ResetWindows();

}  // namespace platform::window
