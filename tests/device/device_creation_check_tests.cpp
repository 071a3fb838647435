// What creation and the format checks refuse, and what Present shows in the
// window: the back buffer's top row at the window's top, from either target.
#include "device_test_support.h"

#include "platform/portable/d3d9/gl_functions.h"
#include "platform/desktop/window/sdl_native_window.h"
#include "platform/portable/test_access.h"

#include <SDL.h>

#include <algorithm>
#include <ostream>

using namespace device_tests;

namespace {

struct BehaviourRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const BehaviourRow& c) { return out << c.name; }
    DWORD flags;
    HRESULT expected;
};

class CreateBehaviourTest : public WindowTest, public ::testing::WithParamInterface<BehaviourRow> {};

// Exactly one way of processing vertices must be asked for.
TEST_P(CreateBehaviourTest, NeedsExactlyOneVertexProcessingFlag)
{
    const BehaviourRow& c = GetParam();
    D3DPRESENT_PARAMETERS p = Parameters(window);
    EXPECT_EQ(CreateDevice(p, c.flags), c.expected);
    EXPECT_EQ(device != nullptr, SUCCEEDED(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CreateBehaviourTest,
    ::testing::Values(BehaviourRow{"Hardware", D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
                      BehaviourRow{"Software", D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
                      BehaviourRow{"Neither", 0, D3DERR_INVALIDCALL},
                      BehaviourRow{"Both", D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   D3DERR_INVALIDCALL}),
    [](const auto& info) { return std::string(info.param.name); });

// A device needs a window with an SDL window behind it: a window made
// without one (the tests' virtual windows) and a destroyed window's handle
// are refused as no window is.
TEST_F(WindowTest, WindowsWithoutAnSdlWindowAreRefused)
{
    platform::seams::SetVirtualWindows(true);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "NoSdlWindow";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND virtualWindow = CreateWindowExA(0, "NoSdlWindow", "No SDL window", WS_SYSMENU, 0, 0, 64, 48, nullptr, nullptr,
                                         nullptr, nullptr);
    ASSERT_NE(virtualWindow, nullptr);
    ASSERT_EQ(platform::window::NativeWindow(virtualWindow), nullptr);
    platform::seams::SetVirtualWindows(false);
    HWND destroyed = CreateTestWindow();
    ASSERT_NE(destroyed, nullptr);
    ASSERT_TRUE(DestroyWindow(destroyed));
    for (HWND target : {virtualWindow, destroyed}) {
        D3DPRESENT_PARAMETERS p = Parameters(target);
        p.BackBufferWidth = p.BackBufferHeight = 0;  // the window's size, which it has none of
        IDirect3DDevice9* made = nullptr;
        EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, target,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &made),
                  D3DERR_INVALIDCALL)
            << (target == virtualWindow ? "a virtual window" : "a destroyed window");
        EXPECT_EQ(made, nullptr);
        if (made) made->Release();
    }
    DestroyWindow(virtualWindow);
}

// Depth formats are depth buffers only; colour formats are never depth
// buffers; only the back buffer's formats are render targets.
INSTANTIATE_TEST_SUITE_P(
    Usages, CheckDeviceFormatTest,
    ::testing::Values(
        FormatCheck{"DepthAsRenderTarget", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        FormatCheck{"D16AsRenderTarget", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_D16, D3DERR_NOTAVAILABLE},
        FormatCheck{"DepthAsTexture", 0, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        FormatCheck{"DepthTargetAndDepth", D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                    D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        FormatCheck{"D24X8AsDepth", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
        FormatCheck{"DepthAsTextureDepth", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        FormatCheck{"R5G6B5Texture", 0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
        FormatCheck{"X8R8G8B8Target", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3D_OK},
        FormatCheck{"TextureTarget", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE}),
    [](const auto& info) { return std::string(info.param.name); });

// A back buffer of width and height 0 takes the window's client size.
class ZeroBackBufferSizeTest : public WindowTest {
protected:
    void SetUp() override { Open(72, 40); }
};

TEST_F(ZeroBackBufferSizeTest, TakesTheWindowSize)
{
    D3DPRESENT_PARAMETERS p = Parameters(window);
    p.BackBufferWidth = 0;
    p.BackBufferHeight = 0;
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(target->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 72u);
    EXPECT_EQ(desc.Height, 40u);
    target->Release();
}

// The window's framebuffer after Present: the back buffer's top half red,
// bottom half blue. GL's row 0 is the window's bottom row, so it must be
// blue whether the device drew into the window or blitted its object there
// (the offscreen driver's surface keeps its contents after the swap).
class PresentTest : public DeviceTest {};

TEST_F(PresentTest, ShowsTheTopRowAtTheTopOfTheWindow)
{
    const D3DRECT top{0, 0, LONG(kWidth), LONG(kHeight / 2)};
    const D3DRECT bottom{0, LONG(kHeight / 2), LONG(kWidth), LONG(kHeight)};
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    namespace gl = platform::d3d9::gl;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(platform::window::NativeWindow(window), &width, &height);
    ASSERT_GT(height, 4);
    GLint read = 0;
    gl::glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    gl::glReadPixels(width / 2, 1, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &low);
    gl::glReadPixels(width / 2, height - 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &high);
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    EXPECT_EQ(low & 0xFFFFFF, 0x0000FFu) << "bottom of the window";
    EXPECT_EQ(high & 0xFFFFFF, 0xFF0000u) << "top of the window";
}

struct ClearRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const ClearRow& c) { return out << c.name; }
    D3DRECT rect;
};

class ClearRectTest : public DeviceTest, public ::testing::WithParamInterface<ClearRow> {};

// Viewport (10, 8) to (30, 24): a rectangle clears only its part inside it.
TEST_P(ClearRectTest, ClearsTheRectangleWithinTheViewport)
{
    const ClearRow& c = GetParam();
    constexpr D3DCOLOR kBackground = 0xFF102030;
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
    D3DVIEWPORT9 viewport{10, 8, 20, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(1, &c.rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    std::vector<std::uint32_t> pixels = Pixels();
    int wrong = 0;
    for (LONG y = 0; y < LONG(kHeight); ++y) {
        for (LONG x = 0; x < LONG(kWidth); ++x) {
            const bool inside = x >= std::max(c.rect.x1, LONG(10)) && x < std::min(c.rect.x2, LONG(30)) &&
                                y >= std::max(c.rect.y1, LONG(8)) && y < std::min(c.rect.y2, LONG(24));
            if (Pixel(pixels, UINT(x), UINT(y)) != (inside ? 0xFF00FF00u : kBackground) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Clear opens the colour and depth write masks for itself; the next draw
// still writes only what its states allow.
class ClearThenDrawTest : public DeviceTest {
protected:
    void DrawQuad(D3DCOLOR colour, float z) { DrawScreenQuad(4, 4, 8, 8, colour, z); }
};

TEST_F(ClearThenDrawTest, ColourWriteMaskHoldsAfterAClear)
{
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x1);  // red only
    DrawQuad(0xFFFFFFFF, 0.5f);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    DrawQuad(0xFFFFFFFF, 0.5f);
    EXPECT_EQ(Pixel(Pixels(), 6, 6), 0xFFFF2030u);
}

TEST_F(ClearThenDrawTest, DepthWriteOffHoldsAfterAClear)
{
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawQuad(0xFF00FF00, 0.3f);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    DrawQuad(0xFF00FF00, 0.3f);  // writes no depth
    DrawQuad(0xFFFF0000, 0.7f);  // so the farther quad still passes
    EXPECT_EQ(Pixel(Pixels(), 6, 6), 0xFFFF0000u);
}

// D3DCLEAR_ZBUFFER clears the depth whatever D3DRS_ZWRITEENABLE says: a
// near quad's depth, written before depth writes were turned off, is gone.
TEST_F(ClearThenDrawTest, DepthIsClearedWithDepthWritesOff)
{
    UseDiffuseOnly();
    DrawQuad(0xFF00FF00, 0.3f);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawQuad(0xFF00FF00, 0.3f);  // the GL's depth writes are off now too
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    DrawQuad(0xFFFF0000, 0.7f);
    EXPECT_EQ(Pixel(Pixels(), 6, 6), 0xFFFF0000u);
}

// Pretransformed vertices carry their final depth: the viewport's depth
// range does not remap it. A quad at 0.45 under the full range, then one at
// 0.5 under MinZ 0.2, MaxZ 0.6, which must lose the depth test.
TEST_F(ClearThenDrawTest, PretransformedDepthIgnoresTheViewportDepthRange)
{
    UseDiffuseOnly();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    DrawQuad(0xFF00FF00, 0.45f);
    D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, 0.2f, 0.6f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    DrawQuad(0xFFFF0000, 0.5f);
    EXPECT_EQ(Pixel(Pixels(), 6, 6), 0xFF00FF00u);
}

struct LevelsRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const LevelsRow& c) { return out << c.name; }
    UINT width, height, levels;
    UINT expected;  // levels made
};

class TextureLevelsTest : public DeviceTest, public ::testing::WithParamInterface<LevelsRow> {};

// Levels 0 asks for the whole chain down to 1 x 1; more than that gives the chain.
TEST_P(TextureLevelsTest, MakesTheLevelsAsked)
{
    const LevelsRow& c = GetParam();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(c.width, c.height, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                    nullptr),
              D3D_OK);
    resources.push_back(texture);
    D3DLOCKED_RECT locked{};
    // Each level halves each side, down to 1 texel and no further: the
    // whole level locks, a texel more does not.
    for (UINT level = 0; level < c.expected; ++level) {
        const LONG w = LONG(std::max(c.width >> level, 1u));
        const LONG h = LONG(std::max(c.height >> level, 1u));
        const RECT whole{0, 0, w, h};
        ASSERT_EQ(texture->LockRect(level, &locked, &whole, 0), D3D_OK) << "level " << level;
        EXPECT_GE(locked.Pitch, INT(w * 4)) << "level " << level;
        EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
        const RECT wider{0, 0, w + 1, h};
        const RECT taller{0, 0, w, h + 1};
        EXPECT_EQ(texture->LockRect(level, &locked, &wider, 0), D3DERR_INVALIDCALL) << "level " << level;
        EXPECT_EQ(texture->LockRect(level, &locked, &taller, 0), D3DERR_INVALIDCALL) << "level " << level;
    }
    EXPECT_EQ(texture->LockRect(c.expected, &locked, nullptr, 0), D3DERR_INVALIDCALL);
}

INSTANTIATE_TEST_SUITE_P(Chains, TextureLevelsTest,
                         ::testing::Values(LevelsRow{"WholeChain", 8, 8, 0, 4}, LevelsRow{"WideChain", 16, 2, 0, 5},
                                           LevelsRow{"TallChain", 2, 8, 0, 4}, LevelsRow{"One", 8, 8, 1, 1},
                                           LevelsRow{"Two", 8, 8, 2, 2}, LevelsRow{"MoreThanTheChain", 4, 4, 9, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rectangles, ClearRectTest,
    ::testing::Values(ClearRow{"Inside", {12, 10, 20, 14}}, ClearRow{"OverTheLeft", {2, 10, 14, 14}},
                      ClearRow{"OverTheRight", {26, 10, 40, 14}}, ClearRow{"OverTheTop", {12, 0, 20, 12}},
                      ClearRow{"OverTheBottom", {12, 20, 20, 40}}, ClearRow{"AroundTheViewport", {0, 0, 64, 48}},
                      ClearRow{"OutsideIt", {40, 30, 50, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- presentation interval

struct IntervalRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const IntervalRow& c) { return out << c.name; }
    UINT interval;
    int swapInterval;  // what the GL context is left with
};

class PresentationIntervalTest : public WindowTest, public ::testing::WithParamInterface<IntervalRow> {};

// IMMEDIATE presents without waiting for the display's refresh; DEFAULT and
// ONE wait for it. Rows of both answers: a device that sets nothing fails one.
TEST_P(PresentationIntervalTest, SetsTheContextsSwapInterval)
{
    const IntervalRow& c = GetParam();
    D3DPRESENT_PARAMETERS p = Parameters(window);
    p.PresentationInterval = c.interval;
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    ASSERT_EQ(SDL_GL_GetCurrentWindow(), platform::window::NativeWindow(window));
    const int made = SDL_GL_GetSwapInterval();
    // Some GLs (Xvfb's) refuse an interval: there the answer tells nothing.
    if (SDL_GL_SetSwapInterval(c.swapInterval) != 0 || SDL_GL_GetSwapInterval() != c.swapInterval) {
        GTEST_SKIP() << "this GL does not keep swap interval " << c.swapInterval;
    }
    EXPECT_EQ(made, c.swapInterval);
}

INSTANTIATE_TEST_SUITE_P(Intervals, PresentationIntervalTest,
                         ::testing::Values(IntervalRow{"Immediate", D3DPRESENT_INTERVAL_IMMEDIATE, 0},
                                           IntervalRow{"One", D3DPRESENT_INTERVAL_ONE, 1},
                                           IntervalRow{"Default", D3DPRESENT_INTERVAL_DEFAULT, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
