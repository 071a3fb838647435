// Helpers for tests and benchmarks that draw through the real layer.
#pragma once

#include "../direct3d9.h"
#include "../win32.h"

namespace platform::testing {

// A window at (0, 0) of a class (registered on first use) whose procedure is
// DefWindowProcA; null when no window can be made.
HWND CreatePlainWindow(const char* className, int width, int height);

// The presentation parameters the program asks for, for a back buffer of the
// given size on the window.
D3DPRESENT_PARAMETERS ProgramPresentation(HWND window, UINT width, UINT height, D3DFORMAT depthFormat = D3DFMT_D24S8);

}  // namespace platform::testing
