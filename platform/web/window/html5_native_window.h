// What the rest of the browser platform needs from the window room.
#pragma once

#include "platform/portable/window/win32_api.h"

namespace platform::web {

// The CSS selector of the canvas behind a window handle ("#window-3"); null
// for a destroyed window or a handle that is not ours.
const char* CanvasSelector(HWND hwnd);

// A frame has been handed to the browser: the next turn the message loop
// gives the browser waits until the page has shown it.
void FramePresented();

}  // namespace platform::web
