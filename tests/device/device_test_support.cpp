/*
 * Shared fixtures for the device tests: they choose the window size from the environment, create
 * the device, and offer helpers that draw in pixel coordinates and read the picture back.
 * DeviceTest::SetUp opens the window first, then creates the device and checks where it draws.
 * Screen drawing runs from ScreenQuad through Buffer to Draw. Buffers join the fixture's resource
 * list, which is released before the window's teardown.
 */
#include "device_test_support.h"

#include "platform/portable/test_access.h"

#include <cstdlib>
#include <cstring>

namespace device_tests {

// The back buffer size is fixed, whatever size the window has; that difference is what decides the
// drawing target.
D3DPRESENT_PARAMETERS Parameters(HWND window, D3DFORMAT depthFormat)
{
    return platform::testing::ProgramPresentation(window, kWidth, kHeight, depthFormat);
}

// Only the exact value selects the object run; an unset variable or any other text means drawing
// into the window.
bool FramebufferObjectRun()
{
    const char* target = std::getenv("DEVICE_TESTS_TARGET");
    return target != nullptr && std::strcmp(target, "framebuffer") == 0;
}

bool SolidFillOnly()
{
    // Only "1" counts, so "true" or "01" leaves this off.
    const char* only = std::getenv("DEVICE_TESTS_SOLID_FILL_ONLY");
    return only != nullptr && std::strcmp(only, "1") == 0;
}

namespace {

constexpr const char* kWindowClass = "DeviceTests";

// The back buffer's size, or larger in the object run, unless a size is given.
void TestWindowSize(int& width, int& height)
{
    // In the object run the window exceeds the back buffer by 16 pixels on each axis, so it cannot
    // serve as the back buffer.
    const int extra = FramebufferObjectRun() ? 16 : 0;
    // One missing dimension replaces both: 200 by 0 becomes the default size, not 200 wide.
    if (width <= 0 || height <= 0) {
        width = int(kWidth) + extra;
        height = int(kHeight) + extra;
    }
}

}  // namespace

HWND CreateTestWindow(int width, int height)
{
    TestWindowSize(width, height);
    return platform::testing::CreatePlainWindow(kWindowClass, width, height);
}

void WindowTest::Open(int width, int height)
{
    TestWindowSize(width, height);
    OpenWindow(kWindowClass, width, height);
}

void DeviceTest::SetUp()
{
    // A failed ASSERT leaves only the function it is in, so this wrapper is needed to stop here
    // before the window is used.
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    D3DPRESENT_PARAMETERS p = Parameters(window);
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    ASSERT_NE(device, nullptr);
    // A run must exercise the target it is named for.
    ASSERT_EQ(platform::d3d9::DrawsIntoWindow(device), !FramebufferObjectRun());
    // Direct3D 9 starts with lighting on, which would compute colours from lights and materials
    // for untransformed vertices.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// Covers the buffers made by Buffer and whatever the tests added to the list themselves.
void DeviceTest::TearDown()
{
    for (IUnknown* resource : resources) {
        resource->Release();
    }
    WindowTest::TearDown();
}

std::vector<std::uint32_t> ReadBack(IDirect3DDevice9* device)
{
    return platform::testing::ReadBack(device, kWidth, kHeight);
}

std::vector<std::uint32_t> DeviceTest::SurfacePixels()
{
    std::vector<std::uint32_t> pixels;
    EXPECT_EQ(platform::testing::ReadBackThroughSurface(device, kWidth, kHeight, pixels), D3D_OK);
    // After a failed read the vector may be short; padding with zeros keeps indexing by pixel
    // within bounds.
    pixels.resize(std::size_t(kWidth) * kHeight);
    return pixels;
}

// The fixture owns the returned buffer, so callers must not release it. Null means that creation
// failed and was recorded.
IDirect3DVertexBuffer9* DeviceTest::Buffer(const void* vertices, UINT bytes)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    // The dynamic usage is required for the discarding lock below.
    EXPECT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    if (!buffer) {
        return nullptr;
    }
    resources.push_back(buffer);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, vertices, bytes);
    buffer->Unlock();
    return buffer;
}

// The count is in primitives, not vertices: six vertices as a triangle list make 2. A failed draw
// is only recorded, so the scene is still ended.
void DeviceTest::Draw(IDirect3DVertexBuffer9* buffer, DWORD fvf, UINT stride, D3DPRIMITIVETYPE type, UINT count)
{
    device->SetFVF(fvf);
    device->SetStreamSource(0, buffer, 0, stride);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(type, 0, count), D3D_OK);
    device->EndScene();
}

std::vector<ScreenVertex> DeviceTest::ScreenQuad(float x, float y, float w, float h, D3DCOLOR colour, float z)
{
    // Direct3D 9 puts pixel centres at whole coordinates, so edges move back by half a pixel. With
    // x = 20 and w = 12 they lie at 19.5 and 31.5, covering exactly columns 20 to 31.
    const float l = x - 0.5f;
    const float t = y - 0.5f;
    const float r = x + w - 0.5f;
    const float b = y + h - 0.5f;
    // Two clockwise triangles, as the text drawing makes them.
    return {{l, b, z, 1, colour, 0, 1}, {l, t, z, 1, colour, 0, 0}, {r, b, z, 1, colour, 1, 1},
            {r, t, z, 1, colour, 1, 0}, {r, b, z, 1, colour, 1, 1}, {l, t, z, 1, colour, 0, 0}};
}

void DeviceTest::DrawScreen(const std::vector<ScreenVertex>& vertices, D3DPRIMITIVETYPE type, UINT count)
{
    Draw(Buffer(vertices.data(), UINT(vertices.size() * sizeof(ScreenVertex))), kScreenFvf, sizeof(ScreenVertex), type,
         count);
}

void DeviceTest::DrawScreenQuad(float x, float y, float w, float h, D3DCOLOR colour, float z)
{
    DrawScreen(ScreenQuad(x, y, w, h, colour, z), D3DPT_TRIANGLELIST, 2);
}

// Selecting the first argument passes it on unchanged. Alpha is set separately, or it would still
// follow the earlier stage state.
void DeviceTest::UseDiffuseOnly()
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

void DeviceTest::UseTextureOnly()
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void CoverageTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(DeviceTest::SetUp());
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Clearing to zero, alpha included, lets a test recognise a covered pixel by any nonzero
    // value.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
}

}  // namespace device_tests
