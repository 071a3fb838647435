// Point sprites at the viewport's edges, drawn the way Direct3D 9 draws them
// (edge_sprite_cases.h): the part of the square inside the viewport, whether
// or not its centre is, and never anything outside the viewport.
#include "device_test_support.h"
#include "edge_sprite_cases.h"

#include "platform/portable/d3d9/gl_functions.h"
#include "platform/portable/test_access.h"

#include <cctype>
#include <cmath>
#include <string>

using namespace device_tests;
using edge_sprites::Case;
using edge_sprites::kInk;

namespace {

static_assert(edge_sprites::kWidth == kWidth && edge_sprites::kHeight == kHeight,
              "the cases assume the test's back buffer");

class EdgeSpriteTest : public CoverageTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CoverageTest::SetUp());
        device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        const D3DMATRIX identity{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) device->SetTransform(t, &identity);
    }

    void SetViewport(const edge_sprites::Viewport& v)
    {
        const D3DVIEWPORT9 viewport{v.x, v.y, v.width, v.height, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    }

    void DrawSprite(float x, float y, float size, bool transformed)
    {
        device->SetRenderState(D3DRS_POINTSIZE, FloatDword(size));
        if (transformed) {
            const Vertex point{x, y, 0.5f, kInk};
            Draw(Buffer(&point, sizeof point), kVertexFvf, sizeof point, D3DPT_POINTLIST, 1);
        } else {
            const ScreenVertex point{x, y, 0.5f, 1.0f, kInk, 0, 0};
            Draw(Buffer(&point, sizeof point), kScreenFvf, sizeof point, D3DPT_POINTLIST, 1);
        }
    }
};

// Points are clipped by their centres in GL, by their squares in Direct3D:
// the device draws them through a GL viewport wider than Direct3D's by at
// least half the largest point on each side (or as wide as GL allows),
// scaled back to the same pixels. Whether a GL clips a point's square on
// its own or not, the band must hold every point the device's caps offer.
TEST_F(EdgeSpriteTest, PointsGuardBandHoldsTheLargestPoint)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    const GLint half = GLint(std::ceil(caps.MaxPointSize / 2));
    GLint limits[2] = {0, 0};
    platform::d3d9::gl::glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limits);
    for (const edge_sprites::Viewport& v : {edge_sprites::kFull, edge_sprites::kInner, edge_sprites::kOdd}) {
        SetViewport(v);
        // The viewport as GL has it for triangles, then for points.
        DrawScreenQuad(20, 20, 2, 2, kInk);
        GLint exact[4] = {};
        platform::d3d9::gl::glGetIntegerv(GL_VIEWPORT, exact);
        DrawSprite(30, 20, 1, false);
        GLint band[4] = {};
        platform::d3d9::gl::glGetIntegerv(GL_VIEWPORT, band);
        for (int axis = 0; axis < 2; ++axis) {
            const GLint start = exact[axis], end = exact[axis] + exact[axis + 2];
            if (band[axis + 2] >= limits[axis]) continue;  // as wide as GL allows
            EXPECT_LE(band[axis], start - half)
                << "viewport " << v.x << "," << v.y << " " << v.width << "x" << v.height << ", axis " << axis;
            EXPECT_GE(band[axis] + band[axis + 2], end + half)
                << "viewport " << v.x << "," << v.y << " " << v.width << "x" << v.height << ", axis " << axis;
        }
    }
}

class EdgeSpriteCaseTest : public EdgeSpriteTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EdgeSpriteCaseTest, DrawsThePartOfItsSquareInsideTheViewport)
{
    const Case& c = GetParam();
    SetViewport(c.viewport);
    const edge_sprites::Position p = edge_sprites::VertexPosition(c);
    DrawSprite(p.x, p.y, c.size, c.transformed);
    const auto pixels = Pixels();
    EXPECT_EQ(fill_rule::Covered(pixels, 0), c.expected) << "sprite at (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(edge_sprites::WrongPixels(pixels, c), 0);
}

std::string TestName(const char* what)
{
    std::string name;
    bool upper = true;
    for (const char* p = what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeSpriteCaseTest, ::testing::ValuesIn(edge_sprites::kCases),
                         [](const auto& info) { return TestName(info.param.what); });

// Every case one after another on one device, the viewport set back to the
// whole back buffer for each Clear, read back as a program reads its back
// buffer: no case's viewport or guard band leaks into the next.
TEST_F(EdgeSpriteTest, EveryCaseInTurnReadThroughTheBackBufferSurface)
{
    const D3DVIEWPORT9 full{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    for (const Case& c : edge_sprites::kCases) {
        ASSERT_EQ(device->SetViewport(&full), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        SetViewport(c.viewport);
        const edge_sprites::Position p = edge_sprites::VertexPosition(c);
        DrawSprite(p.x, p.y, c.size, c.transformed);
        const auto pixels = SurfacePixels();
        EXPECT_EQ(fill_rule::Covered(pixels, 0), c.expected) << c;
        EXPECT_EQ(edge_sprites::WrongPixels(pixels, c), 0) << c;
    }
}

// The sprites' scissor and Clear's rectangles each keep to their own: a
// sprite drawn after a Clear of a rectangle is not cut to that rectangle, and
// a Clear after sprites clears only its own rectangle.
TEST_F(EdgeSpriteTest, ClearRectanglesAndSpritesKeepTheirOwnScissor)
{
    DrawSprite(10.0f, 10.0f, 8.0f, false);  // pixels 6-13, rows 6-13
    const D3DRECT small{40, 30, 44, 34};
    device->Clear(1, &small, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    DrawSprite(30.0f, 30.0f, 8.0f, false);  // pixels 26-33, rows 26-33
    const D3DRECT corner{60, 0, 64, 4};
    device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);

    const auto pixels = Pixels();
    int wrong = 0;
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            std::uint32_t expected = 0;
            if ((x >= 6 && x < 14 && y >= 6 && y < 14) || (x >= 26 && x < 34 && y >= 26 && y < 34)) {
                expected = kInk;
            } else if (x >= 40 && x < 44 && y >= 30 && y < 34) {
                expected = 0xFF0000FF;
            } else if (x >= 60 && y < 4) {
                expected = 0xFFFF0000;
            }
            wrong += Pixel(pixels, x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Presenting from the device's framebuffer object (a blit, which the
// scissor would cut) must not leave the next sprites without their scissor.
// Only there: after a swap, a window's back buffer holds nothing defined.
TEST_F(EdgeSpriteTest, SpritesKeepToTheViewportAfterPresent)
{
    if (platform::d3d9::DrawsIntoWindow(device)) GTEST_SKIP() << "the window's back buffer is undefined after Present";
    SetViewport(edge_sprites::kInner);
    DrawSprite(30.0f, 20.0f, 8.0f, false);  // pixels 26-33, rows 16-23
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DrawSprite(17.0f, 20.0f, 8.0f, false);  // pixels 13-20, of which the viewport has 16-20
    EXPECT_EQ(fill_rule::Covered(Pixels(), 0), (fill_rule::Box{16, 16, 34, 24}));
}

}  // namespace
