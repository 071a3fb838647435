// A window and a real device on it, and reading its back buffer.
#pragma once

#include "platform/direct3d9.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace device_tests {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

// The presentation parameters the program uses, for a small back buffer.
D3DPRESENT_PARAMETERS Parameters(HWND window, D3DFORMAT depthFormat = D3DFMT_D24S8);

// Every device test runs twice (see CMakeLists.txt): once with a window the
// size of the back buffer, so the device draws into the window itself, and
// once with a larger window, so it draws into its framebuffer object.
bool FramebufferObjectRun();

// A window whose size is the back buffer's, or larger in the object run;
// or of the size given.
HWND CreateTestWindow(int width = 0, int height = 0);

// Set where the device's GL fills polygons solid only (the page's WebGL2,
// DEVICE_TESTS_SOLID_FILL_ONLY): the device refuses the other fill modes.
bool SolidFillOnly();

struct Vertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR colour;
};

struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A window with a device whose lighting is off (as the system draws).
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The back buffer, ARGB rows top-down.
    std::vector<std::uint32_t> Pixels();
    std::uint32_t Pixel(const std::vector<std::uint32_t>& pixels, UINT x, UINT y) const
    {
        return pixels[std::size_t(y) * kWidth + x];
    }
    // Copies the vertices into a new dynamic vertex buffer (released by TearDown).
    IDirect3DVertexBuffer9* Buffer(const void* vertices, UINT bytes);
    // Draws the vertices of the buffer inside a scene.
    void Draw(IDirect3DVertexBuffer9* buffer, DWORD fvf, UINT stride, D3DPRIMITIVETYPE type, UINT count);
    // An axis-aligned quad of screen vertices with Direct3D's -0.5 offsets.
    std::vector<ScreenVertex> ScreenQuad(float x, float y, float w, float h, D3DCOLOR colour, float z = 0.5f);

    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<IUnknown*> resources;
};

}  // namespace device_tests
