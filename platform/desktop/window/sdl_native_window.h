// What the rest of the portable layer (and its tests) need from the SDL2
// backend of the window room.
#pragma once

#include "platform/portable/window/win32_api.h"

#include <cstdint>

struct SDL_Window;

namespace platform::window {

// The SDL window behind a window handle; null for a virtual window, a
// destroyed window or a handle that is not ours (sdl_windows.cpp).
SDL_Window* NativeWindow(HWND hwnd);
// The live window that owns an SDL window id; null when it is not ours.
HWND WindowFromNativeId(uint32_t windowId);

// Fits every window's client area to its outer size less the frame the
// desktop now gives it; the backend's event pump calls it (sdl_windows.cpp).
void FitFrames();

// The window manager maximised the window behind the SDL window id: one
// without WS_MAXIMIZEBOX is restored at once (sdl_windows.cpp).
void RefuseMaximise(uint32_t windowId);

// Starts SDL's video subsystem once; false when there is no display (sdl_video.cpp).
bool EnsureVideo();

}  // namespace platform::window
