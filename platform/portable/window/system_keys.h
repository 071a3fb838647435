// Which key message a key event becomes (system_keys.cpp): Win32 posts
// system keystrokes, WM_SYSKEYDOWN and WM_SYSKEYUP, for keys typed with Alt
// held, for Alt itself and for F10; DefWindowProcA acts on them.
#pragma once

#include "win32_api.h"

namespace platform::window {

struct KeyMessage {
    UINT message;
    LPARAM lParam;
};

// The message for a key that went down or up, once the key table has taken
// the event; lParam is what PressKey or ReleaseKey returned.
KeyMessage KeyDownMessage(int virtualKey, LPARAM lParam);
KeyMessage KeyUpMessage(int virtualKey, LPARAM lParam);

// Forget whether Alt went down alone (ResetWindowSystem).
void ResetSystemKeys();

}  // namespace platform::window
