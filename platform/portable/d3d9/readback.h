// Test access to a device of this layer (not part of Direct3D 9).
#pragma once

#include "d3d9_api.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::d3d9 {

// The back buffer as it stands, ARGB pixels with rows top-down. False if the
// device is not one of this layer or its context is gone.
bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint32_t>& pixels, UINT* width, UINT* height);

// Whether the device draws straight into its window's framebuffer (true) or
// into a framebuffer object it blits from at Present (false).
bool DrawsIntoWindow(IDirect3DDevice9* device);

// How many fixed-function programs the device has built so far.
std::size_t CompiledProgramCount(IDirect3DDevice9* device);

// The desktop build only: takes the device's context away as a browser can
// take a page's, and gives a new one back, with none of the old one's
// objects. The device is lost in between. False if it cannot be done.
bool TakeContextAway(IDirect3DDevice9* device);
bool GiveContextBack(IDirect3DDevice9* device);

}  // namespace platform::d3d9
