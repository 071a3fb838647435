// What the device draws, read back from its back buffer.
#include "layer_test_support.h"
#include "orientation_frame.h"

#include <ostream>

#include <cmath>
#include <cstring>

using namespace device_tests;

namespace {

D3DMATRIX Identity()
{
    // The braces zero the whole matrix first, so only the diagonal needs setting.
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Left-handed perspective with a 90 degree vertical field of view.
D3DMATRIX Perspective(float zNear, float zFar)
{
    // The vertical scale is the cotangent of half the field of view: half of 90 degrees is 45,
    // whose cotangent is 1.
    const float h = 1.0f;
    // Dividing by the aspect ratio keeps shapes square on a target that is wider than tall: at 64
    // x 48 this gives 1 / (4 / 3) = 0.75.
    const float w = h / (float(kWidth) / float(kHeight));
    // After the divide by w, which _34 = 1 sets to the view-space z, depth is q * (z - zNear) / z.
    // That is 0 at zNear and 1 at zFar. With planes 1 and 100, q is 100 / 99, and z = 6 gives
    // about 0.84. The planes must differ, or q divides by zero.
    const float q = zFar / (zFar - zNear);
    D3DMATRIX m{};
    m._11 = w;
    m._22 = h;
    m._33 = q;
    m._34 = 1.0f;
    m._43 = -q * zNear;
    return m;
}

// A back buffer cleared to kBackground.
class PixelTest : public LayerTest {};

TEST_F(PixelTest, ClearIsLimitedToTheViewportAndToTheGivenRectangles)
{
    // Covers columns 10 to 29 and rows 8 to 23. The probes below sit in pairs on both sides of
    // these edges, so an edge that is off by one pixel fails.
    D3DVIEWPORT9 viewport{10, 8, 20, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    const D3DRECT rect{0, 0, 12, 10};  // reaches out of the viewport
    // Right and bottom edges are exclusive, so within the viewport the rectangle leaves columns 10
    // and 11 of rows 8 and 9. Pixel (12, 9) is the first one past it and must keep the red of the
    // first clear.
    device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);

    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 9, 8), kBackground);
    EXPECT_EQ(Pixel(pixels, 10, 7), kBackground);
    EXPECT_EQ(Pixel(pixels, 10, 8), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 11, 9), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 12, 9), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 29, 23), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 30, 23), kBackground);
    EXPECT_EQ(Pixel(pixels, 29, 24), kBackground);
}

// A 4 x 4 texture drawn as a 4 x 4 pixel quad at (8, 8) with the -0.5
// offsets: each texel lands on exactly one pixel.
struct TexelCase {
    const char* name;
    // GoogleTest prints a parameter through this operator when a case fails. Being a friend, it is
    // found by argument lookup, and the message shows the row's name instead of the struct's raw
    // bytes.
    friend std::ostream& operator<<(std::ostream& out, const TexelCase& c) { return out << c.name; }
    D3DFORMAT format;
};

class TexelMappingTest : public PixelTest, public ::testing::WithParamInterface<TexelCase> {};

TEST_P(TexelMappingTest, ScreenQuadMapsTexelsOneToOneWithModulateAndAlphaTest)
{
    const D3DFORMAT format = GetParam().format;
    // ARGB texels whose channels survive 4-bit storage (multiples of 0x11).
    std::uint32_t texels[16];
    const std::uint32_t palette[] = {0xFFFFFFFF, 0xFF0000FF, 0x00FFFFFF, 0x88FF00FF,
                                     0x77FFFFFF, 0xFF00FF00, 0xFFFF0000, 0x11223344};
    for (int i = 0; i < 16; ++i) {
        // With i = 4y + x the index reduces to 5(x + y) mod 8, so the diagonals take entries 0, 5,
        // 2, 7, 4, 1, 6 in turn. No texel equals a direct neighbour, which makes a shift by one
        // texel show up.
        texels[i] = palette[(i * 5 + i / 4) % 8];
    }

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    resources.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        // Rows are stepped by the returned pitch, which may be larger than the bytes of four
        // texels.
        auto* row = static_cast<BYTE*>(locked.pBits) + y * locked.Pitch;
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t t = texels[y * 4 + x];
            if (format == D3DFMT_A4R4G4B4) {
                // Keeps the high four bits of a channel: 0x11223344 packs to 0x1234. Because both
                // digits of each channel are equal, widening 4 bits back to 8 restores the value,
                // as 0x7 gives 0x77.
                const auto nibble = [&](int shift) { return (t >> (shift + 4)) & 0xF; };
                const auto packed = WORD(nibble(24) << 12 | nibble(16) << 8 | nibble(8) << 4 | nibble(0));
                std::memcpy(row + x * 2, &packed, 2);
            } else {
                // An X8 format's unused byte is left at zero: it must read as opaque.
                const std::uint32_t stored = format == D3DFMT_X8R8G8B8 ? (t & 0x00FFFFFF) : t;
                std::memcpy(row + x * 4, &stored, 4);
            }
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    const D3DCOLOR diffuse = 0xFFFF00FF;  // modulation drops green
    device->SetTexture(0, texture);
    // Colour and alpha are both texture times diffuse. The diffuse alpha is 0xFF, so the alpha
    // that reaches the alpha test is the texture's own.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Texels with alpha below 0x80 are dropped and the cleared colour stays: 0x77FFFFFF is
    // rejected, 0xFF0000FF is kept.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    DrawScreenQuad(8, 8, 4, 4, diffuse);

    const auto pixels = Pixels();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint32_t t = texels[y * 4 + x];
            if (format == D3DFMT_X8R8G8B8) {
                // With alpha read as opaque, no X8 texel may fail the alpha test: 0x00FFFFFF,
                // dropped in the other two formats, must appear here as 0xFFFF00FF.
                t |= 0xFF000000;
            }
            // Each diffuse channel is 0x00 or 0xFF, so multiplying by it equals a bitwise AND. A
            // diffuse colour with other channel values would need a real product here.
            const std::uint32_t expected = (t >> 24) < 0x80 ? kBackground : (t & diffuse);
            EXPECT_TRUE(ColourNear(Pixel(pixels, 8 + x, 8 + y), expected)) << "texel";
        }
    }
    // One pixel beyond each side of the quad, which covers 8 to 11 both ways; a quad that is too
    // large or half a pixel off could spill into these.
    for (auto [x, y] : {std::pair{7, 8}, {12, 8}, {8, 7}, {8, 12}}) {
        EXPECT_EQ(Pixel(pixels, x, y), kBackground) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TexelMappingTest,
                         ::testing::Values(TexelCase{"A4R4G4B4", D3DFMT_A4R4G4B4},
                                           TexelCase{"A8R8G8B8", D3DFMT_A8R8G8B8},
                                           TexelCase{"X8R8G8B8", D3DFMT_X8R8G8B8}),
                         [](const auto& info) { return std::string(info.param.name); });

// One pair of blend factors with the quad's colour and the result: source * source factor +
// destination * destination factor, per channel and clamped at 0xFF.
struct BlendCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const BlendCase& c) { return out << c.name; }
    D3DBLEND source;
    D3DBLEND destination;
    D3DCOLOR colour;
    D3DCOLOR expected;  // over kBackground
};

class BlendTest : public PixelTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, BlendsTheQuadWithTheBackBuffer)
{
    const BlendCase& c = GetParam();
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, c.source);
    device->SetRenderState(D3DRS_DESTBLEND, c.destination);
    DrawScreenQuad(4, 4, 8, 8, c.colour);
    // Rounding of a blend may differ slightly between implementations, so the comparison has a
    // tolerance.
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 6, 6), c.expected)) << c.name;
}

// In the additive row red goes from 0x20 to 0x30, so the background supplies 0x10. In
// SourceAlphaHalf red is then 0xF0 * 128/255 + 0x10 * 127/255, about 128, or 0x80. Alpha goes
// through the same factors: 0x80 over 0xFF gives about 191, near 0xC0.
INSTANTIATE_TEST_SUITE_P(
    Factors, BlendTest,
    ::testing::Values(BlendCase{"AdditiveAdds", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF203040, 0xFF305070},
                      BlendCase{"AdditiveSaturates", D3DBLEND_ONE, D3DBLEND_ONE, 0xFFF0F0F0, 0xFFFFFFFF},
                      BlendCase{"SourceAlphaHalf", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80F0E0D0, 0xC0807F80},
                      BlendCase{"DestinationOnly", D3DBLEND_ZERO, D3DBLEND_ONE, 0xFFFFFFFF, kBackground}),
    [](const auto& info) { return std::string(info.param.name); });

struct DepthCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const DepthCase& c) { return out << c.name; }
    DWORD zEnable;
    // Applies to the first, nearer quad; the second is drawn with depth writes on in each row.
    DWORD zWriteForNear;
    D3DCOLOR expected;
};

class DepthTest : public PixelTest, public ::testing::WithParamInterface<DepthCase> {};

// The nearer quad (0.3) is drawn first and the farther one (0.6) over the same pixels, so the
// final colour tells whether the second passed the depth test.
TEST_P(DepthTest, FarQuadAfterNearQuad)
{
    const DepthCase& c = GetParam();
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_ZENABLE, c.zEnable);
    device->SetRenderState(D3DRS_ZWRITEENABLE, c.zWriteForNear);
    DrawScreenQuad(4, 4, 8, 8, 0xFFFF0000, 0.3f);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    DrawScreenQuad(4, 4, 8, 8, 0xFF00FF00, 0.6f);
    EXPECT_EQ(Pixel(Pixels(), 6, 6), c.expected);
}

// If the near quad stored 0.3, the far quad's 0.6 fails and red stays. If it stored nothing, or
// the test is off, the later green quad wins.
INSTANTIATE_TEST_SUITE_P(States, DepthTest,
                         ::testing::Values(DepthCase{"NearWritesDepth", D3DZB_TRUE, TRUE, 0xFFFF0000},
                                           DepthCase{"NearLeavesDepth", D3DZB_TRUE, FALSE, 0xFF00FF00},
                                           DepthCase{"DepthTestOff", D3DZB_FALSE, TRUE, 0xFF00FF00}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelTest, ViewportSmallerThanTheTargetDrawsOnlyInsideIt)
{
    UseDiffuseOnly();
    // Covers columns 16 to 31 and rows 12 to 23.
    D3DVIEWPORT9 viewport{16, 12, 16, 12, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // A quad twice the size of clip space, identity transforms.
    const D3DCOLOR c = 0xFFFFFF00;
    // Without clipping, x from -2 to 2 would map to columns 8 to 39 and y to rows 6 to 29, so the
    // probes right beside the viewport would turn yellow.
    const Vertex quad[] = {{-2, -2, 0.5f, c}, {-2, 2, 0.5f, c}, {2, -2, 0.5f, c},
                           {2, 2, 0.5f, c},   {2, -2, 0.5f, c}, {-2, 2, 0.5f, c}};
    // Rules out culling, so a missing quad can't come from its winding.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Draw(Buffer(quad, sizeof quad), kVertexFvf, sizeof(Vertex), D3DPT_TRIANGLELIST, 2);

    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 16, 12), c);
    EXPECT_EQ(Pixel(pixels, 31, 23), c);
    for (auto [x, y] : {std::pair{15, 12}, {16, 11}, {32, 23}, {31, 24}, {0, 0}, {63, 47}}) {
        EXPECT_EQ(Pixel(pixels, x, y), kBackground) << x << "," << y;
    }
}

// Two quads, one wound clockwise on screen and one counter-clockwise.
struct CullCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const CullCase& c) { return out << c.name; }
    // Selects the vertex path. Screen coordinates run downwards in y and clip space runs upwards,
    // so the sense of winding has to be right in each path separately.
    bool pretransformed;
    D3DCULL cull;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
};

class CullTest : public PixelTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, CullModeKeepsTheRightWinding)
{
    const CullCase& c = GetParam();
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_CULLMODE, c.cull);
    const D3DCOLOR colour = 0xFFFFFFFF;
    if (c.pretransformed) {
        auto clockwise = ScreenQuad(4, 4, 8, 8, colour);
        auto counter = ScreenQuad(20, 4, 8, 8, colour);
        // Exchanging two corners of a triangle reverses its winding and leaves its area alone.
        // Both triangles need it, or half of the quad would be culled differently.
        std::swap(counter[1], counter[2]);
        std::swap(counter[4], counter[5]);
        clockwise.insert(clockwise.end(), counter.begin(), counter.end());
        DrawScreen(clockwise, D3DPT_TRIANGLELIST, 4);
    } else {
        // Identity transforms: clip space x right, y up. Left quad clockwise
        // as seen on screen, right quad counter-clockwise.
        const Vertex quads[] = {{-0.8f, -0.6f, 0.5f, colour}, {-0.8f, 0.6f, 0.5f, colour},
                                {-0.2f, -0.6f, 0.5f, colour}, {-0.2f, 0.6f, 0.5f, colour},
                                {-0.2f, -0.6f, 0.5f, colour}, {-0.8f, 0.6f, 0.5f, colour},
                                {0.2f, -0.6f, 0.5f, colour},  {0.8f, -0.6f, 0.5f, colour},
                                {0.2f, 0.6f, 0.5f, colour},   {0.8f, 0.6f, 0.5f, colour},
                                {0.2f, 0.6f, 0.5f, colour},   {0.8f, -0.6f, 0.5f, colour}};
        Draw(Buffer(quads, sizeof quads), kVertexFvf, sizeof(Vertex), D3DPT_TRIANGLELIST, 4);
    }
    const auto pixels = Pixels();
    // Samples the centre of each quad. The screen quads start at x = 4 and 20 and are 8 wide,
    // giving 8 and 24. The clip-space quads are centred on x = -0.5 and 0.5, which are a quarter
    // and three quarters of the width.
    const UINT y = c.pretransformed ? 8 : kHeight / 2;
    const UINT left = c.pretransformed ? 8 : kWidth / 4;
    const UINT right = c.pretransformed ? 24 : kWidth * 3 / 4;
    // Comparing two booleans covers both outcomes: a quad that should be culled fails the test if
    // it appears.
    EXPECT_EQ(Pixel(pixels, left, y) == colour, c.clockwiseDrawn);
    EXPECT_EQ(Pixel(pixels, right, y) == colour, c.counterClockwiseDrawn);
}

// The cull mode names the winding that is removed: D3DCULL_CCW leaves the clockwise quad and
// D3DCULL_CW the other.
INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{"ScreenCcw", true, D3DCULL_CCW, true, false},
                                           CullCase{"ScreenCw", true, D3DCULL_CW, false, true},
                                           CullCase{"ScreenNone", true, D3DCULL_NONE, true, true},
                                           CullCase{"TransformedCcw", false, D3DCULL_CCW, true, false},
                                           CullCase{"TransformedCw", false, D3DCULL_CW, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One sprite at a view-space position, measured along its centre row.
struct SpriteCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const SpriteCase& c) { return out << c.name; }
    float x, z;  // view space (y 0)
    bool scale;
    float size;
    float maxSize;  // 0: the default
    // Width in pixels, which may be fractional; the test allows one pixel either way.
    float expected;
};

class PointSpriteTest : public PixelTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(PointSpriteTest, SpriteWidthFollowsThePointScaleFormula)
{
    const SpriteCase& c = GetParam();
    UseDiffuseOnly();
    const D3DMATRIX identity = Identity();
    const D3DMATRIX projection = Perspective(1.0f, 100.0f);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, c.scale);
    // Render states are DWORDs, so float-valued ones are passed as the float's bit pattern. A
    // plain conversion to integer would set a different size.
    device->SetRenderState(D3DRS_POINTSIZE, FloatDword(c.size));
    // A minimum of zero keeps the lower clamp from enlarging a small result.
    device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatDword(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatDword(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatDword(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatDword(1.0f));
    // A row without a maximum leaves this state untouched. With 5 it cuts the on-axis sprite from
    // 48 * 2 / 6 = 16 pixels down to 5.
    if (c.maxSize > 0) {
        device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatDword(c.maxSize));
    }
    const Vertex point{c.x, 0.0f, c.z, 0xFFFFFFFF};
    Draw(Buffer(&point, sizeof point), kVertexFvf, sizeof(Vertex), D3DPT_POINTLIST, 1);

    const auto pixels = Pixels();
    int width = 0;
    for (UINT x = 0; x < kWidth; ++x) {
        // The point has y = 0, so its centre falls on the middle row. Each white pixel there adds
        // one, and the count is the sprite's width.
        width += Pixel(pixels, x, kHeight / 2) == 0xFFFFFFFFu;
    }
    // A whole number of pixels can't equal 9.6, hence the tolerance. It is still narrow enough to
    // tell 9.6 from the 12 that depth alone would give.
    EXPECT_NEAR(width, c.expected, 1.0);
}

// Viewport height 48, A B C = 0 0 1: size = 48 x POINTSIZE / distance.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PointSpriteTest,
    ::testing::Values(SpriteCase{"OnAxis", 0.0f, 6.0f, true, 2.0f, 0.0f, 16.0f},
                      // distance 10, not depth 8 (which would give 12)
                      SpriteCase{"OffAxisUsesEyeDistance", 6.0f, 8.0f, true, 2.0f, 0.0f, 9.6f},
                      SpriteCase{"ClampedByMaximum", 0.0f, 6.0f, true, 2.0f, 5.0f, 5.0f},
                      SpriteCase{"UnscaledIsPointSizePixels", 0.0f, 6.0f, false, 7.0f, 0.0f, 7.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelTest, SpriteTextureCoordinatesStartAtTheTopLeft)
{
    // A 2 x 2 texture: top row red, bottom row blue.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    resources.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint32_t rows[2] = {0xFFFF0000, 0xFF0000FF};
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        // Both columns get the same colour, so the result depends on the vertical order alone.
        row[0] = row[1] = rows[y];
    }
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatDword(8.0f));
    // The vertex's own texture coordinates are 0, 0, which by themselves would give red
    // throughout. The blue half appears only if coordinates are generated across the sprite.
    const ScreenVertex point{32, 24, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
    Draw(Buffer(&point, sizeof point), kScreenFvf, sizeof point, D3DPT_POINTLIST, 1);
    const auto pixels = Pixels();
    // The 8 pixel sprite is centred on row 24, so rows 21 and 26 lie well inside the upper and
    // lower halves, clear of the boundary between the two colours.
    EXPECT_EQ(Pixel(pixels, 32, 21), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 32, 26), 0xFF0000FFu);
}

// The frame the page presents (orientation_frame.h), read back as a program
// reads it: rows top-first, and a texture upright and unmirrored on a quad
// and on a sprite.
TEST_F(PixelTest, OrientationFrameReadsBackWithItsTexturesUpright)
{
    // The probes are fixed pixel positions, so they hold only if this back buffer has the size the
    // frame was laid out for.
    static_assert(orientation::kWidth == kWidth && orientation::kHeight == kHeight, "the frame's back buffer");
    IDirect3DTexture9* quarters = orientation::MakeQuarterTexture(device);
    ASSERT_NE(quarters, nullptr);
    resources.push_back(quarters);
    orientation::Draw(device, quarters);
    const auto pixels = SurfacePixels();
    for (const orientation::Probe& probe : orientation::kProbes) {
        // The mask removes alpha, as the probes give only red, green and blue.
        EXPECT_EQ(Pixel(pixels, probe.x, probe.y) & 0xFFFFFF, probe.rgb)
            << probe.what << " (" << probe.x << ", " << probe.y << ")";
    }
}

TEST_F(PixelTest, DiscardAndNoOverwriteKeepEarlierDrawsOfTheFrame)
{
    UseDiffuseOnly();
    IDirect3DVertexBuffer9* buffer = nullptr;
    const UINT segment = 6 * sizeof(ScreenVertex);
    // DISCARD and NOOVERWRITE are meant for dynamic buffers, hence the usage flag. The size is
    // four quads, and the steps below use the first three.
    ASSERT_EQ(device->CreateVertexBuffer(4 * segment, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS, 0,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    resources.push_back(buffer);
    device->SetFVF(kScreenFvf);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    // One lock, fill and draw: the part of the buffer written, the lock flag, and the quad's left
    // edge and colour. The left edges are 10 apart and the quads 8 wide, so no draw covers
    // another.
    struct Step {
        UINT segment;
        DWORD flags;
        float x;
        D3DCOLOR colour;
    };
    // The fourth step refills segment 0, from which the red quad was drawn, and the fifth refills
    // segment 1 after the green one. Both earlier quads must survive, which requires the DISCARD
    // to leave the data of pending draws intact.
    const Step steps[] = {{0, D3DLOCK_DISCARD, 2, 0xFFFF0000},
                          {1, D3DLOCK_NOOVERWRITE, 12, 0xFF00FF00},
                          {2, D3DLOCK_NOOVERWRITE, 22, 0xFF0000FF},
                          {0, D3DLOCK_DISCARD, 32, 0xFFFFFF00},  // the ring wraps
                          {1, D3DLOCK_NOOVERWRITE, 42, 0xFF00FFFF}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    for (const Step& step : steps) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(step.segment * segment, segment, &data, step.flags), D3D_OK);
        const auto quad = ScreenQuad(step.x, 4, 8, 8, step.colour);
        std::memcpy(data, quad.data(), segment);
        buffer->Unlock();
        // Lock takes byte offsets but DrawPrimitive counts vertices, so the same segment becomes
        // segment * 6 here, with two triangles for its six vertices.
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, step.segment * 6, 2), D3D_OK);
    }
    device->EndScene();
    // Read only after the last step, so the first quads are examined once their segments have been
    // rewritten.
    const auto pixels = Pixels();
    for (const Step& step : steps) {
        EXPECT_EQ(Pixel(pixels, UINT(step.x) + 4, 8), step.colour) << step.x;
    }
}

}  // namespace
