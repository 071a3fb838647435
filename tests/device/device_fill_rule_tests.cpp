// Direct3D 9's top-left filling convention: a pixel whose centre lies exactly
// on an edge is drawn for a top or left edge and not for a bottom or right
// edge. Point sprites are rasterised as screen-aligned quads under the same
// rule. Pixel centres are on integer screen coordinates. The cases are in
// fill_rule_cases.h.
#include "device_test_support.h"
#include "fill_rule_cases.h"

#include "platform/portable/d3d9/gl_functions.h"

#include <iterator>

using namespace device_tests;
using fill_rule::Box;
using fill_rule::Covered;

namespace {

static_assert(fill_rule::kWidth == kWidth && fill_rule::kHeight == kHeight, "the cases assume the test's back buffer");

class FillRuleTest : public CoverageTest {
protected:
    // Through the layer's read-back, or as a program reads its back buffer.
    enum class Read { Layer, Surface };
    std::vector<std::uint32_t> ReadFrame(Read read) { return read == Read::Layer ? Pixels() : SurfacePixels(); }

    void CheckTriangles(Read read)
    {
        std::vector<ScreenVertex> quad;
        for (const fill_rule::Corner& c : fill_rule::kQuadTriangles)
            quad.push_back({c.x, c.y, 0.5f, 1, 0xFFFFFFFF, 0, 0});
        DrawScreen(quad, D3DPT_TRIANGLELIST, 2);
        EXPECT_EQ(Covered(ReadFrame(read), 0), fill_rule::kQuadCovers);
    }

    // Skips, once the others are checked, the cases the rasteriser cannot tell.
    void CheckSprites(Read read)
    {
        device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        // The device's context is current: what its rasteriser snaps vertices
        // to (llvmpipe 1/256 pixel: every case; SwiftShader in the page 1/16).
        GLint subpixelBits = 0;
        platform::d3d9::gl::glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
        int leftOut = 0;
        int needed = 0;
        for (const fill_rule::SpriteCase& c : fill_rule::kSprites) {
            if (c.subpixelBits > subpixelBits) {
                ++leftOut;
                needed = c.subpixelBits;
                continue;
            }
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            device->SetRenderState(D3DRS_POINTSIZE, FloatDword(c.size));
            const ScreenVertex point{c.x, c.y, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
            Draw(Buffer(&point, sizeof point), kScreenFvf, sizeof point, D3DPT_POINTLIST, 1);
            EXPECT_EQ(Covered(ReadFrame(read), 0), c.expected)
                << "point (" << c.x << ", " << c.y << ") size " << c.size;
        }
        if (leftOut > 0) {
            GTEST_SKIP() << leftOut << " of " << std::size(fill_rule::kSprites) << " cases need " << needed
                         << " sub-pixel bits, the rasteriser has " << subpixelBits << "; the others were checked";
        }
    }
};

TEST_F(FillRuleTest, TrianglesWithEdgesThroughPixelCentres) { CheckTriangles(Read::Layer); }

TEST_F(FillRuleTest, PointSpritesWithEdgesThroughPixelCentres) { CheckSprites(Read::Layer); }

// The same cases one after another on one device, read back as a program
// reads its back buffer.
TEST_F(FillRuleTest, TrianglesThenPointSpritesReadThroughTheBackBufferSurface)
{
    CheckTriangles(Read::Surface);
    CheckSprites(Read::Surface);
}

}  // namespace
