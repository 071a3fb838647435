// Helpers for tests and benchmarks that draw through the real layer.
#pragma once

#include "../direct3d9.h"
#include "../win32.h"

#include <cstdint>
#include <vector>

namespace platform::testing {

// A window at (0, 0) of a class (registered on first use) whose procedure is
// DefWindowProcA; null when no window can be made.
HWND CreatePlainWindow(const char* className, int width, int height);

// The presentation parameters the program asks for, for a back buffer of the
// given size on the window.
D3DPRESENT_PARAMETERS ProgramPresentation(HWND window, UINT width, UINT height, D3DFORMAT depthFormat = D3DFMT_D24S8);

// The back buffer of width x height read as a program reads it (GetBackBuffer,
// GetRenderTargetData into a system-memory surface, LockRect) into `pixels`,
// ARGB rows top-down: D3D_OK, or the result of the first call that failed.
HRESULT ReadBackThroughSurface(IDirect3DDevice9* device, UINT width, UINT height, std::vector<std::uint32_t>& pixels);

}  // namespace platform::testing
