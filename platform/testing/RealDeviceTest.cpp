/*
 * Sets up and takes down the window, Direct3D and device that a drawing test shares through the
 * fixture's members. OpenDevice runs the whole sequence, OpenWindow first, and records the size
 * that BackBufferPixels later passes to ReadBack.
 */
#include "RealDeviceTest.h"

#include "../portable/test_access.h"

#include <cstdlib>

namespace platform::testing {
namespace {

// SDL's offscreen driver (a real GL context without an X server) unless the
// caller chose another.
[[maybe_unused]] const bool kVideoDriverChosen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

}  // namespace

std::vector<std::uint32_t> ReadBack(IDirect3DDevice9* device, UINT width, UINT height)
{
    std::vector<std::uint32_t> pixels;
    UINT w = 0;
    UINT h = 0;
    EXPECT_TRUE(platform::d3d9::ReadBackBuffer(device, pixels, &w, &h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // EXPECT lets the function go on after a mismatch, so the resize gives the caller width *
    // height entries to index whatever was read.
    pixels.resize(std::size_t(width) * height);
    return pixels;
}

void RealDeviceTest::OpenWindow(const char* className, int width, int height)
{
    window = CreatePlainWindow(className, width, height);
    ASSERT_NE(window, nullptr);
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
}

HRESULT RealDeviceTest::CreateDevice(D3DPRESENT_PARAMETERS& p, DWORD flags)
{
    return direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &p, &device);
}

void RealDeviceTest::OpenDevice(const char* className, UINT width, UINT height)
{
    // A fatal ASSERT only leaves OpenWindow itself; this wrapper stops here too, before a null
    // direct3d is used.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(className, int(width), int(height)));
    D3DPRESENT_PARAMETERS p = ProgramPresentation(window, width, height);
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    ASSERT_NE(device, nullptr);
    backBufferWidth = width;
    backBufferHeight = height;
}

void RealDeviceTest::TearDown()
{
    // The null checks cover a test that stopped part way through setting up.
    if (device) {
        EXPECT_EQ(device->Release(), 0u);
    }
    if (direct3d) {
        direct3d->Release();
    }
    if (window) {
        DestroyWindow(window);
    }
    platform::seams::ResetWindowSystem();
}

}  // namespace platform::testing
