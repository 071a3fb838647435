// The gtest fixture of every test that draws through a real device: a window,
// Direct3D, a device on the window, and its back buffer read back.
#pragma once

#include "RealDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform::testing {

// The device's back buffer, expected to be width x height: ARGB rows top-down.
std::vector<std::uint32_t> ReadBack(IDirect3DDevice9* device, UINT width, UINT height);

class RealDeviceTest : public ::testing::Test {
protected:
    // Releases `device`, expecting that to be its last reference, then
    // Direct3D and the window; the window system starts afresh for the next test.
    void TearDown() override;

    // Makes `window` (a plain one of the class and size) and `direct3d`.
    void OpenWindow(const char* className, int width, int height);
    // Creates `device` on the window.
    HRESULT CreateDevice(D3DPRESENT_PARAMETERS& p, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // A window the size of the back buffer and a device on it with the
    // program's presentation parameters.
    void OpenDevice(const char* className, UINT width, UINT height);
    // The back buffer OpenDevice made.
    std::vector<std::uint32_t> BackBufferPixels() { return ReadBack(device, backBufferWidth, backBufferHeight); }

    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    UINT backBufferWidth = 0;
    UINT backBufferHeight = 0;
};

}  // namespace platform::testing
