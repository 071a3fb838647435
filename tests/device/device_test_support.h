// The device tests' window, device and drawing helpers, over the real-device
// fixture of platform/testing.
#pragma once

#include "platform/direct3d9.h"
#include "platform/testing/RealDeviceTest.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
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

// The device's back buffer of kWidth x kHeight, ARGB rows top-down.
std::vector<std::uint32_t> ReadBack(IDirect3DDevice9* device);

// A float render state's value: the float's bits.
inline DWORD FloatDword(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A window (see CreateTestWindow) and Direct3D, for tests that create the
// device themselves into `device` (CreateDevice). TearDown releases the
// device, expecting that to be its last reference, then Direct3D and the window.
class WindowTest : public platform::testing::RealDeviceTest {
protected:
    void SetUp() override { Open(); }

    // Makes the window, of the size CreateTestWindow gives, and Direct3D.
    void Open(int width = 0, int height = 0);
};

// A window with a device whose lighting is off (as the system draws).
class DeviceTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The back buffer, ARGB rows top-down.
    std::vector<std::uint32_t> Pixels() { return ReadBack(device); }
    // The same read as a program reads it: GetBackBuffer, GetRenderTargetData
    // into a system-memory surface, LockRect.
    std::vector<std::uint32_t> SurfacePixels();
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
    // Draws screen vertices from a new buffer inside a scene.
    void DrawScreen(const std::vector<ScreenVertex>& vertices, D3DPRIMITIVETYPE type, UINT count);
    void DrawScreenQuad(float x, float y, float w, float h, D3DCOLOR colour, float z = 0.5f);

    // Stage 0 passes the vertex colour and alpha, whatever texture is bound.
    void UseDiffuseOnly();
    // Stage 0 passes the texel, alpha included.
    void UseTextureOnly();

    std::vector<IUnknown*> resources;
};

// A black back buffer, no depth test and stage 0 passing the vertex colour:
// what a draw covers is what is not black (fill_rule::Covered).
class CoverageTest : public DeviceTest {
protected:
    void SetUp() override;
};

// A row of CheckDeviceFormat's answers for the display format the program
// uses. The test is in device_creation_tests.cpp; each table instantiates it.
struct FormatCheck {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const FormatCheck& c) { return out << c.name; }
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
};

class CheckDeviceFormatTest : public ::testing::TestWithParam<FormatCheck> {};

}  // namespace device_tests
