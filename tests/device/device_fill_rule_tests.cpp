// Direct3D 9's top-left filling convention: a pixel whose centre lies exactly
// on an edge is drawn for a top or left edge and not for a bottom or right
// edge. Point sprites are rasterised as screen-aligned quads under the same
// rule. Pixel centres are on integer screen coordinates.
#include "device_test_support.h"

#include <cstring>
#include <ostream>

using namespace device_tests;

namespace {

struct Box {
    UINT left, top, right, bottom;  // the pixels expected, right and bottom exclusive
};

// The bounding box of the pixels that are not the background.
Box Covered(const std::vector<std::uint32_t>& pixels, std::uint32_t background)
{
    Box box{kWidth, kHeight, 0, 0};
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            if (pixels[std::size_t(y) * kWidth + x] != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box;
}

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "[" << b.left << ", " << b.right << ") x [" << b.top << ", " << b.bottom << ")";
}

bool operator==(const Box& a, const Box& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class FillRuleTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
};

TEST_F(FillRuleTest, TrianglesWithEdgesThroughPixelCentres)
{
    // x 20..26, y 10..14 exactly: columns 20-25, rows 10-13.
    const D3DCOLOR white = 0xFFFFFFFF;
    const ScreenVertex quad[] = {{20, 14, 0.5f, 1, white, 0, 0}, {20, 10, 0.5f, 1, white, 0, 0},
                                 {26, 14, 0.5f, 1, white, 0, 0}, {26, 10, 0.5f, 1, white, 0, 0},
                                 {26, 14, 0.5f, 1, white, 0, 0}, {20, 10, 0.5f, 1, white, 0, 0}};
    Draw(Buffer(quad, sizeof quad), kScreenFvf, sizeof(ScreenVertex), D3DPT_TRIANGLELIST, 2);
    EXPECT_EQ(Covered(Pixels(), 0), (Box{20, 10, 26, 14}));
}

TEST_F(FillRuleTest, PointSpritesWithEdgesThroughPixelCentres)
{
    struct Case {
        float x, y, size;
        Box expected;
    };
    const Case cases[] = {
        {30.0f, 20.0f, 6.0f, {27, 17, 33, 23}},  // every edge on a centre
        {30.0f, 20.0f, 4.0f, {28, 18, 32, 22}},
        {10.5f, 7.5f, 5.0f, {8, 5, 13, 10}},     // centre of a pixel: edges on centres too
        {40.25f, 30.25f, 3.0f, {39, 29, 42, 32}},  // no edge on a centre
        // One 1/256 pixel step off the ties, either way: plain inside/outside.
        {30.0f, 20.0f + 1.0f / 256, 6.0f, {27, 18, 33, 24}},
        {30.0f, 20.0f - 1.0f / 256, 6.0f, {27, 17, 33, 23}},
        {30.0f + 1.0f / 256, 20.0f, 6.0f, {28, 17, 34, 23}},
    };
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        DWORD size;
        std::memcpy(&size, &c.size, sizeof size);
        device->SetRenderState(D3DRS_POINTSIZE, size);
        const ScreenVertex point{c.x, c.y, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
        Draw(Buffer(&point, sizeof point), kScreenFvf, sizeof point, D3DPT_POINTLIST, 1);
        EXPECT_EQ(Covered(Pixels(), 0), c.expected) << "point (" << c.x << ", " << c.y << ") size " << c.size;
    }
}

}  // namespace
