// The asynchronous key state that GetAsyncKeyState reads (key_state.cpp),
// fed by the backend's key events.
#pragma once

#include "win32_api.h"

namespace platform::window {

// A key went down: it is down, and pressed since the last query unless it
// already was (auto-repeat). Returns the WM_KEYDOWN lParam.
LPARAM PressKey(int virtualKey, int scanCode);
// A key went up. Returns the WM_KEYUP lParam.
LPARAM ReleaseKey(int virtualKey, int scanCode);
// Whether a key is down, without touching its pressed flag.
bool KeyIsDown(int virtualKey);
// Forget which keys are down and were pressed (ResetWindowSystem).
void ResetKeys();

}  // namespace platform::window
