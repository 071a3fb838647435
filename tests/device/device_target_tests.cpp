// Where the device draws: straight into the window when the window's
// framebuffer can be the back buffer, into a framebuffer object otherwise;
// the picture reads the same either way.
#include "device_test_support.h"

#include "platform/portable/test_access.h"
#include "platform/desktop/window/sdl_native_window.h"

#include <SDL.h>

#include <ostream>

using namespace device_tests;

namespace {

constexpr D3DCOLOR kWhole = 0xFF204080;
constexpr D3DCOLOR kCorner = 0x80FF8000;  // alpha kept in A8R8G8B8

// Whole back buffer in one colour, its top-left 8 x 4 pixels in another.
void ExpectClearsReadTopDown(IDirect3DDevice9* device, bool alphaKept)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kWhole, 1.0f, 0), D3D_OK);
    const D3DRECT corner{0, 0, 8, 4};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, kCorner, 1.0f, 0), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBack(device);
    const std::uint32_t mask = alphaKept ? 0xFFFFFFFFu : 0x00FFFFFFu;
    EXPECT_EQ(pixels[0] & mask, kCorner & mask);
    EXPECT_EQ(pixels[3 * kWidth + 7] & mask, kCorner & mask);
    EXPECT_EQ(pixels[4 * kWidth] & mask, kWhole & mask);
    EXPECT_EQ(pixels[8] & mask, kWhole & mask);
    EXPECT_EQ(pixels[std::size_t(kHeight) * kWidth - 1] & mask, kWhole & mask);
}

struct TargetCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const TargetCase& c) { return out << c.name; }
    int windowExtra;  // window size minus back buffer size, each axis
    int alphaBits;    // of the window's framebuffer
    int stencilBits;
    D3DFORMAT backBuffer;
    D3DFORMAT depth;  // D3DFMT_UNKNOWN: no depth buffer
    bool intoWindow;
};

class DeviceTargetTest : public WindowTest, public ::testing::WithParamInterface<TargetCase> {
protected:
    void SetUp() override {}  // the window is made by the test, after its attributes
    void TearDown() override
    {
        WindowTest::TearDown();
        // What the window room asks for; the next window gets it again.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    }
};

TEST_P(DeviceTargetTest, DrawsIntoTheWindowOnlyWhenItCanHoldTheBackBuffer)
{
    const TargetCase& c = GetParam();
    ASSERT_TRUE(platform::window::EnsureVideo());
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, c.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, c.stencilBits);
    ASSERT_NO_FATAL_FAILURE(Open(int(kWidth) + c.windowExtra, int(kHeight) + c.windowExtra));
    D3DPRESENT_PARAMETERS p = Parameters(window, c.depth);
    p.BackBufferFormat = c.backBuffer;
    p.EnableAutoDepthStencil = c.depth != D3DFMT_UNKNOWN;
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    EXPECT_EQ(platform::d3d9::DrawsIntoWindow(device), c.intoWindow);
    ExpectClearsReadTopDown(device, c.backBuffer == D3DFMT_A8R8G8B8);
    if (p.EnableAutoDepthStencil) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    }
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0),
              c.depth == D3DFMT_D24S8 ? D3D_OK : D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DeviceTargetTest,
    ::testing::Values(TargetCase{"SameSize", 0, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_D24S8, true},
                      TargetCase{"LargerWindow", 16, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_D24S8, false},
                      TargetCase{"SmallerWindow", -16, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_D24S8, false},
                      TargetCase{"D16TakesTheDeeperBuffer", 0, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_D16, true},
                      TargetCase{"D24X8", 0, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_D24X8, true},
                      TargetCase{"NoDepthBuffer", 0, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, true},
                      TargetCase{"WindowWithoutAlphaForA8R8G8B8", 0, 0, 8, D3DFMT_A8R8G8B8, D3DFMT_D24S8, false},
                      TargetCase{"WindowWithoutAlphaForX8R8G8B8", 0, 0, 8, D3DFMT_X8R8G8B8, D3DFMT_D24S8, true},
                      TargetCase{"WindowWithoutStencilForD24S8", 0, 8, 0, D3DFMT_A8R8G8B8, D3DFMT_D24S8, false},
                      TargetCase{"WindowWithoutStencilForD24X8", 0, 8, 0, D3DFMT_A8R8G8B8, D3DFMT_D24X8, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A window resized under the device: the next frame after Present goes to
// the framebuffer object, and back to the window once the sizes match again.
TEST_F(DeviceTest, PresentFollowsTheWindowSize)
{
    SDL_Window* native = platform::window::NativeWindow(window);
    ASSERT_NE(native, nullptr);
    const int extra = FramebufferObjectRun() ? 16 : 0;
    const struct {
        int width;
        int height;
        bool intoWindow;
    } steps[] = {{int(kWidth) + 8, int(kHeight), false},
                 {int(kWidth), int(kHeight), true},
                 {int(kWidth), int(kHeight) + 8, false},
                 {int(kWidth) + extra, int(kHeight) + extra, extra == 0}};
    for (const auto& step : steps) {
        SDL_SetWindowSize(native, step.width, step.height);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(platform::d3d9::DrawsIntoWindow(device), step.intoWindow) << step.width << "x" << step.height;
        ExpectClearsReadTopDown(device, true);
    }
}

}  // namespace
