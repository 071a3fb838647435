// What the SDL2 backend tells an X11 window manager beyond what SDL does
// (x11_hints.cpp).
#pragma once

#include "platform/portable/window/win32_api.h"

struct SDL_Window;

namespace platform::window {

// Offers the window manager only the controls the Win32 style gives: a move,
// a close box with WS_SYSMENU, sizing with WS_THICKFRAME, maximising with
// WS_MAXIMIZEBOX, and minimising always. Nothing happens outside X11.
void TellX11WindowManager(SDL_Window* window, DWORD style);

}  // namespace platform::window
