// Text drawn through the real layer: a window with an OpenGL-backed device,
// the atlas rasterised by the FreeType GDI room, the frame read back.
#include "platform/direct3d9.h"
#include "platform/gdi.h"
#include "platform/testing/RealDeviceTest.h"
#include "platform/win32.h"
#include "text/CTextureFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr UINT kWidth = 128;
constexpr UINT kHeight = 64;
constexpr UINT kPointSize = 16;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

int Channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// A small window, a real device on it and the counter's font built for it.
class TextPixelFixture : public platform::testing::RealDeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("TextPixelTests", kWidth, kHeight));
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        font = std::make_unique<CTextureFont>("Times New Roman", kPointSize, 0u);
        ASSERT_EQ(font->BuildAtlas(device), S_OK);
        ASSERT_EQ(font->sizeScale, 1.0f);  // the texel mapping below assumes an unshrunk atlas
        ASSERT_EQ(font->CreateBatchResources(), S_OK);
    }

    void TearDown() override
    {
        if (font) {
            font->ReleaseBatchResources();
            font->ReleaseAtlas();
            font.reset();
        }
        RealDeviceTest::TearDown();
    }

    void Clear(D3DCOLOR colour) { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0); }

    void Draw(float x, float y, const char* text, DWORD flags)
    {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(font->DrawString(x, y, kWhite, text, flags), S_OK);
        device->EndScene();
    }

    std::vector<std::uint32_t> Pixels() { return BackBufferPixels(); }

    std::unique_ptr<CTextureFont> font;
};

// One glyph as GDI renders it on its own: alpha levels 0..15 of a cell that
// is the character's extent widened by the margin on both sides.
struct GdiGlyph {
    int advance = 0;
    int width = 0;
    int height = 0;
    std::vector<int> levels;
};

// Renders each character with the GDI room directly, with the face, height
// and cell placement the atlas uses, independently of the atlas itself.
std::vector<GdiGlyph> RenderWithGdi(const std::string& text, int margin)
{
    std::vector<GdiGlyph> glyphs;
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, nullptr);
    if (!dc) return glyphs;
    const int pixelHeight = MulDiv(int(kPointSize), GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT gdiFont = CreateFontA(-pixelHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Times New Roman");
    EXPECT_NE(gdiFont, nullptr);
    HGDIOBJ oldFont = SelectObject(dc, gdiFont);
    SetTextColor(dc, 0x00FFFFFF);
    SetBkColor(dc, 0);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    for (char ch : text) {
        GdiGlyph glyph;
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, &ch, 1, &size));
        glyph.advance = int(size.cx);
        glyph.width = int(size.cx) + 2 * margin;
        glyph.height = int(size.cy);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), glyph.width, -glyph.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap, nullptr);
        if (!bitmap) break;
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        EXPECT_TRUE(ExtTextOutA(dc, margin, 0, ETO_OPAQUE, nullptr, &ch, 1, nullptr));
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (int i = 0; i < glyph.width * glyph.height; ++i) {
            glyph.levels.push_back(int((pixels[i] >> 4) & 0xF));
        }
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        glyphs.push_back(std::move(glyph));
    }
    SelectObject(dc, oldFont);
    DeleteObject(gdiFont);
    DeleteDC(dc);
    return glyphs;
}

// The frame a correct layer shows for white text drawn at (x, y) over black:
// each glyph's cell mapped texel for texel onto its quad (Direct3D's pixel
// centres at integers, quads shifted by -0.5, nearest texel), alpha-tested
// at 8/255 and blended source-alpha over what is already there, in drawing
// order so overlapping cells compose as they do on the device.
std::vector<float> ExpectedFrame(const std::vector<GdiGlyph>& glyphs, float x, float y, int margin)
{
    std::vector<float> frame(std::size_t(kWidth) * kHeight, 0.0f);
    float pen = x - float(margin);
    for (const GdiGlyph& glyph : glyphs) {
        const float left = pen - 0.5f;
        const float top = y - 0.5f;
        for (int py = int(std::ceil(top)); py < top + float(glyph.height); ++py) {
            for (int px = int(std::ceil(left)); px < left + float(glyph.width); ++px) {
                if (px < 0 || py < 0 || px >= int(kWidth) || py >= int(kHeight)) continue;
                const int tx = int(std::floor(float(px) - left));
                const int ty = int(std::floor(float(py) - top));
                const float alpha = float(glyph.levels[std::size_t(ty) * glyph.width + tx]) / 15.0f;
                if (alpha * 255.0f < 8.0f) continue;
                float& dst = frame[std::size_t(py) * kWidth + px];
                dst = alpha + dst * (1.0f - alpha);
            }
        }
        pen += float(glyph.advance);
    }
    return frame;
}

struct Placement {
    const char* text;
    float x;
    float y;
};

std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    return out << '"' << p.text << "\" at (" << p.x << ", " << p.y << ")";
}

class TextMatchesGdi : public TextPixelFixture, public ::testing::WithParamInterface<Placement> {};

// Each colour channel within 2/255 of the model; no pixel may be further off.
// The model is exact (white at alpha a/15 is 17a), so 2 only absorbs the
// rasteriser's rounding. Whole-pixel positions sample texel centres; the
// quarter-pixel ones sit a quarter texel off centre, where a missing -0.5, a
// flipped v or a linear filter picks or mixes the wrong texels.
TEST_P(TextMatchesGdi, EveryPixelEqualsTheGlyphCellsBlendedWhiteOverBlack)
{
    const Placement placement = GetParam();
    const int margin = int(font->glyphMargin);
    const auto glyphs = RenderWithGdi(placement.text, margin);
    ASSERT_EQ(glyphs.size(), std::strlen(placement.text));
    const auto expected = ExpectedFrame(glyphs, placement.x, placement.y, margin);
    ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](float v) { return v > 0.5f; }), 20)
        << "the text should put ink on the frame";

    Clear(0xFF000000);
    Draw(placement.x, placement.y, placement.text, 0);
    const auto pixels = Pixels();

    int wrong = 0;
    for (UINT py = 0; py < kHeight; ++py) {
        for (UINT px = 0; px < kWidth; ++px) {
            const std::uint32_t actual = pixels[std::size_t(py) * kWidth + px];
            const int want = int(std::lround(expected[std::size_t(py) * kWidth + px] * 255.0f));
            for (int shift : {0, 8, 16}) {
                if (std::abs(Channel(actual, shift) - want) > 2) {
                    if (++wrong <= 8) {
                        ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << std::hex << actual
                                      << ", expected grey " << std::dec << want;
                    }
                    break;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels off by more than 2/255";
}

INSTANTIATE_TEST_SUITE_P(Placements, TextMatchesGdi,
                         ::testing::Values(Placement{"59.940", 0.0f, 0.0f}, Placement{"Ag", 0.0f, 0.0f},
                                           Placement{"59.940", 7.25f, 20.75f}, Placement{"Ag", 30.75f, 3.25f}));

// Distance of a channel value from the nearest of the 16 atlas levels (17a).
int OffLevel(int value)
{
    const int rest = value % 17;
    return std::min(rest, 17 - rest);
}

// Drawn off the texel grid, point sampling still shows only atlas levels while
// the filtered draw mixes neighbouring texels into values between them.
TEST_F(TextPixelFixture, PointSamplingKeepsAtlasLevelsAndFilteringBlendsEdges)
{
    struct Case {
        DWORD flags;
        bool expectBetweenLevels;
    };
    for (const Case& c : {Case{0, false}, Case{CTextureFont::DrawFiltered, true}, Case{0, false}}) {
        Clear(0xFF000000);
        // One glyph per call and far apart, so no two cells blend together.
        Draw(3.3f, 4.6f, "A", c.flags);
        Draw(43.3f, 4.6f, "g", c.flags);
        Draw(83.3f, 4.6f, "5", c.flags);
        const auto pixels = Pixels();
        int inked = 0;
        int between = 0;
        for (std::uint32_t pixel : pixels) {
            const int green = Channel(pixel, 8);
            if (green == 0) continue;
            ++inked;
            if (OffLevel(green) > 2) ++between;
        }
        SCOPED_TRACE(c.flags);
        EXPECT_GT(inked, 30);
        if (c.expectBetweenLevels) {
            EXPECT_GT(between, inked / 10) << "a linear filter mixes texels at glyph edges";
        } else {
            EXPECT_EQ(between, 0) << "point sampling gives only atlas levels";
        }
    }
}

// The caller's states survive DrawString: a probe quad drawn afterwards must
// show the caller's depth test, additive blend, no culling, bound texture
// and linear filter.
TEST_F(TextPixelFixture, CallersStatesStillDecideTheNextPrimitive)
{
    // Two texels, half red and half green, opaque.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* texels = static_cast<std::uint32_t*>(locked.pBits);
    texels[0] = 0xFF800000;
    texels[1] = 0xFF008000;
    texture->UnlockRect(0);

    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    Clear(0xFF000040);
    Draw(0.0f, 0.0f, "59.940", 0);

    // The probe: [8, 56) x [32, 48), wound counter-clockwise, drawn at depth
    // 0.5 and then again at 0.9 where the depth test must reject it.
    struct ProbeVertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    auto quad = [](float z) {
        const float l = 7.5f, t = 31.5f, r = 55.5f, b = 47.5f;
        return std::vector<ProbeVertex>{{l, b, z, 1, kWhite, 0, 1}, {r, b, z, 1, kWhite, 1, 1},
                                        {l, t, z, 1, kWhite, 0, 0}, {r, t, z, 1, kWhite, 1, 0},
                                        {l, t, z, 1, kWhite, 0, 0}, {r, b, z, 1, kWhite, 1, 1}};
    };
    std::vector<ProbeVertex> vertices = quad(0.5f);
    const auto behind = quad(0.9f);
    vertices.insert(vertices.end(), behind.begin(), behind.end());
    const UINT bytes = UINT(vertices.size() * sizeof(ProbeVertex));
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();

    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, buffer, 0, sizeof(ProbeVertex));
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);
    device->EndScene();
    const auto pixels = Pixels();
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    texture->Release();

    // Column 20 samples u = 0.26 (almost only the red texel); column 32 samples
    // u = 0.51, half way between the texels. Each adds once onto the blue clear.
    struct Probe {
        UINT x;
        int red, green, blue;
    };
    for (const Probe& probe : {Probe{20, 126, 2, 0x40}, Probe{32, 61, 67, 0x40}}) {
        const std::uint32_t pixel = pixels[std::size_t(40) * kWidth + probe.x];
        SCOPED_TRACE(probe.x);
        EXPECT_NEAR(Channel(pixel, 16), probe.red, 4) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 8), probe.green, 4) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 0), probe.blue, 4) << std::hex << pixel;
    }
}

}  // namespace
