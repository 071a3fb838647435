// What the rest of the portable layer needs from the window room.
#pragma once

#include "win32_api.h"

struct SDL_Window;

namespace platform::window {

// The SDL window behind a window handle; null for a virtual window, a
// destroyed window or a handle that is not ours (windows.cpp).
SDL_Window* NativeWindow(HWND hwnd);

// Starts SDL's video subsystem once; false when there is no display (video.cpp).
bool EnsureVideo();

}  // namespace platform::window
