/*
 * Checks how CTextureFont lays out its 95 printable characters, picks a texture size and font
 * size, and turns the drawn bitmap into an alpha texture. LayoutGlyphs is tried alone with atlas
 * sizes set by hand; BuildAtlas then runs the whole path of creating the font, measuring, creating
 * the texture, drawing, and locking and filling it. The fixture stands in for text measuring and
 * drawing through settings such as measure and onTextOut, and records what it was asked for. The
 * last test does without the fixture and inspects glyphs from the real rasteriser.
 */
#include "TextFixture.h"

#include <cstring>
#include <string>

namespace text_tests {
namespace {

using AtlasTest = TextFixture;

// a / b as the layout stores it: divided exactly, then rounded to float.
float Ratio(int a, int b) { return static_cast<float>(static_cast<double>(a) / b); }

TEST_F(AtlasTest, ConstructorKeepsAtMost79BytesOfTheFaceName)
{
    const std::string longName(100, 'n');
    for (size_t length : {0u, 79u, 80u, 100u}) {
        // The temporary string is gone after this statement, so the name read below must be the
        // font's own copy. 79 and 80 lie on either side of the cut.
        CTextureFont font(longName.substr(0, length).c_str(), 16, 0);
        EXPECT_EQ(std::strlen(font.faceName), length < 79 ? length : 79u) << length;
        EXPECT_EQ(font.atlas, nullptr);
        EXPECT_EQ(font.device, nullptr);
        EXPECT_EQ(font.glyphMargin, 0u);
    }
}

struct MarginCase {
    // Height reported for 'x', from which the margin is worked out.
    LONG height;
    UINT margin;
};

class MarginTest : public TextFixture, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(MarginTest, MarginIsThreeTenthsOfTheHeightOfXRoundedUp)
{
    MeasureAll(4, GetParam().height);
    CTextureFont font("Times New Roman", 16, 0);
    // Large enough that even the tallest case fits: 200 pixels with margin 61 makes cells 126
    // wide, 32 to a row, and so just three rows.
    font.atlasWidth = font.atlasHeight = 4096;
    ASSERT_EQ(font.LayoutGlyphs(nullptr, true), S_OK);
    // For height 16 the product 4.8 rounds up to 5, and for height 1, 0.3 rounds up to 1. Height
    // 100 gives about 30.000002 as a float and so 31; working in double or rounding to nearest
    // would change such results.
    EXPECT_EQ(font.glyphMargin, GetParam().margin);
}

// The product is rounded to float before it is rounded up: 10 x 0.3f gives
// exactly 3.0f, while 50 x 0.3f gives 15.000001f.
INSTANTIATE_TEST_SUITE_P(Heights, MarginTest,
                         ::testing::Values(MarginCase{10, 3}, MarginCase{16, 5}, MarginCase{20, 6}, MarginCase{30, 9},
                                           MarginCase{50, 16}, MarginCase{90, 28}, MarginCase{100, 31},
                                           MarginCase{200, 61}, MarginCase{1, 1}));

// 10 x 10 glyphs have margin 3, so cells are 16 wide: eight fill a row of
// 128 exactly, and 95 glyphs take 12 rows of 11 pixels, the last ending at 131.
struct EdgeCase {
    UINT width;
    UINT height;
    HRESULT result;
    int glyphsOnFirstRow;
};

class EdgeTest : public TextFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, WrapAndFitAreStrict)
{
    MeasureAll(10, 10);
    CTextureFont font("Times New Roman", 16, 0);
    font.atlasWidth = GetParam().width;
    font.atlasHeight = GetParam().height;
    // This is the drawing pass, so glyphs placed before a failure stay in glyphsOut. In a 16 x 16
    // atlas the first glyph fits, the second wraps to y = 11 and would end at 21, and the call
    // returns D3DERR_MOREDATA with one glyph on the first row.
    EXPECT_EQ(font.LayoutGlyphs(nullptr, false), GetParam().result);
    int onFirstRow = 0;
    for (const GlyphOut& glyph : glyphsOut) onFirstRow += glyph.y == 0;
    EXPECT_EQ(onFirstRow, GetParam().glyphsOnFirstRow);
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgeTest,
                         ::testing::Values(EdgeCase{128, 131, S_OK, 8},   // right and bottom exactly on the edge
                                           EdgeCase{127, 4096, S_OK, 7},  // one pixel short: the 8th wraps
                                           EdgeCase{128, 130, D3DERR_MOREDATA, 8},  // last row one pixel too low
                                           EdgeCase{16, 16, D3DERR_MOREDATA, 1}));

TEST_F(AtlasTest, PaintingPassPlacesGlyphsAndRecordsCellRects)
{
    MeasureAll(10, 10);
    CTextureFont font("Times New Roman", 16, 0);
    font.atlasWidth = 128;
    font.atlasHeight = 131;
    ASSERT_EQ(font.LayoutGlyphs(nullptr, false), S_OK);
    ASSERT_EQ(glyphsOut.size(), 95u);
    // Glyph i is character 32 + i, from the space to '~' at index 94.
    for (size_t i = 0; i < glyphsOut.size(); ++i) EXPECT_EQ(glyphsOut[i].ch, static_cast<char>(32 + i));

    struct Expected {
        int index;
        int x, y;
        float rect[4];
    };
    // Index 94 is row 11, column 6: x is 6 x 16 + 3 = 99 and y is 11 x 11 = 121. The glyph is
    // drawn inside the margin, but its rectangle covers the whole cell, from 96 / 128 = 0.75 to
    // 112 / 128 = 0.875.
    const Expected cases[] = {
        {0, 3, 0, {0.0f, 0.0f, 0.125f, Ratio(10, 131)}},
        {7, 115, 0, {0.875f, 0.0f, 1.0f, Ratio(10, 131)}},
        {8, 3, 11, {0.0f, Ratio(11, 131), 0.125f, Ratio(21, 131)}},
        {94, 99, 121, {0.75f, Ratio(121, 131), 0.875f, 1.0f}},
    };
    for (const Expected& c : cases) {
        EXPECT_EQ(glyphsOut[c.index].x, c.x) << c.index;
        EXPECT_EQ(glyphsOut[c.index].y, c.y) << c.index;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(font.glyphRects[c.index][k], c.rect[k]) << c.index << " " << k;
    }
    // Entry 95 would be character 127, which is not laid out and must stay zero.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(font.glyphRects[95][k], 0.0f);
}

TEST_F(AtlasTest, MeasuringPassDrawsNothing)
{
    CTextureFont font("Times New Roman", 16, 0);
    font.atlasWidth = font.atlasHeight = 1024;
    ASSERT_EQ(font.LayoutGlyphs(nullptr, true), S_OK);
    EXPECT_TRUE(glyphsOut.empty());
    // Index 33 is 'A'. Its right edge would be above zero if the measuring pass stored rectangles.
    EXPECT_EQ(font.glyphRects[33][2], 0.0f);
}

// Glyphs 100 wide whose height follows the font: they fit 1024 at 21 pixels
// (16 points at 96 dots per inch) and need the font at 4 pixels to fit 256.
SIZE WideGlyph(unsigned char, int pixelHeight) { return SIZE{100, pixelHeight}; }

TEST_F(AtlasTest, DoublesFrom128UntilTheGlyphsFit)
{
    // At 21 pixels the margin is 7 and a cell 114 wide. A 512 atlas holds four to a row, and 24
    // rows end at 23 x 22 + 21 = 527, just too low; at 1024, eight fit a row and 12 rows end at
    // 263.
    measure = WideGlyph;
    CTextureFont font("Times New Roman", 16, 0);
    ASSERT_EQ(font.BuildAtlas(&device), S_OK);
    EXPECT_EQ(font.atlasWidth, 1024u);
    EXPECT_EQ(font.atlasHeight, 1024u);
    EXPECT_EQ(font.sizeScale, 1.0f);
    // One entry means the font is created once while the atlas grows. The height is negative
    // because CreateFont then reads it as character height instead of cell height.
    EXPECT_EQ(fontHeights, std::vector<int>{-21});
    EXPECT_EQ(device.Filter("CreateTexture"),
              std::vector<std::string>{"CreateTexture(1024, 1024, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED)"});
    EXPECT_EQ(font.device, &device);
}

TEST_F(AtlasTest, SmallGlyphsGetThe128Minimum)
{
    // Margin 1 makes cells 4 wide, so 32 fill a row of 128 exactly and three rows end at 8. The
    // first size tried already fits.
    MeasureAll(2, 2);
    CTextureFont font("Times New Roman", 16, 0);
    ASSERT_EQ(font.BuildAtlas(&device), S_OK);
    EXPECT_EQ(font.atlasWidth, 128u);
    EXPECT_EQ(device.Filter("CreateTexture"),
              std::vector<std::string>{"CreateTexture(128, 128, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED)"});
}

TEST_F(AtlasTest, ShrinksToTheDevicesLargestTexture)
{
    measure = WideGlyph;
    // Limiting the width alone is enough, since the atlas is kept square.
    device.caps.MaxTextureWidth = 256;
    CTextureFont font("Times New Roman", 16, 0);
    ASSERT_EQ(font.BuildAtlas(&device), S_OK);
    EXPECT_EQ(font.atlasWidth, 256u);
    EXPECT_EQ(font.atlasHeight, 256u);
    // 256 / 1024 first: 24 dots per inch, 5 pixels; then x0.9: 21 dpi, still
    // 5 pixels; then x0.9 again: 19 dpi, 4 pixels, which fits.
    EXPECT_EQ(fontHeights, (std::vector<int>{-21, -5, -5, -4}));
    // Exact equality needs the factors multiplied as floats in this order; another order could
    // round differently.
    EXPECT_EQ(font.sizeScale, 0.25f * 0.9f * 0.9f);
    EXPECT_EQ(device.Filter("CreateTexture"),
              std::vector<std::string>{"CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED)"});
}

TEST_F(AtlasTest, ShrinkingStopsWhenTheFontVanishes)
{
    // With margin 3 a cell is 106 wide at any font size, so shrinking can never make it fit and
    // the loop must end by other means.
    MeasureAll(100, 10);  // never narrower than a 64 texture
    device.caps.MaxTextureWidth = 64;
    CTextureFont font("Times New Roman", 16, 0);
    EXPECT_EQ(font.BuildAtlas(&device), E_FAIL);
    EXPECT_GT(fontHeights.size(), 2u);
    // The last font asked for still has a real height, so the build gives up before requesting one
    // of zero, which CreateFont would take as a default size.
    EXPECT_LT(fontHeights.back(), 0);
    EXPECT_TRUE(device.Filter("CreateTexture").empty());
}

struct FlagCase {
    DWORD flags;
    int weight;
    DWORD italic;
};

class FontFlagTest : public TextFixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FontFlagTest, FlagsChooseWeightAndSlant)
{
    CTextureFont font("Times New Roman", 12, GetParam().flags);
    ASSERT_EQ(font.BuildAtlas(&device), S_OK);
    // A single font shows that the first size fitted, so index 0 below is the one in use.
    ASSERT_EQ(fontWeights.size(), 1u);
    EXPECT_EQ(fontWeights[0], GetParam().weight);
    EXPECT_EQ(fontItalics[0], GetParam().italic);
    EXPECT_EQ(fontFaces[0], "Times New Roman");
    EXPECT_EQ(fontHeights[0], -16);  // 12 points at 96 dots per inch
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FontFlagTest,
    ::testing::Values(FlagCase{0, FW_NORMAL, 0}, FlagCase{CTextureFont::FontBold, FW_BOLD, 0},
                      FlagCase{CTextureFont::FontItalic, FW_NORMAL, 1},
                      FlagCase{CTextureFont::FontBold | CTextureFont::FontItalic | CTextureFont::FontDepthTest, FW_BOLD,
                               1}));

TEST_F(AtlasTest, ConvertsGreyLevelsOfBlueIntoAlpha)
{
    struct Case {
        DWORD pixel;
        WORD texel;
    };
    // The upper four bits of blue become alpha, with the colour bits all set: 0x80 gives 8 and so
    // 0x8FFF. When those bits are zero, as for 0x0F, the whole texel is 0, not 0x0FFF.
    const Case cases[] = {{0x00FFFFFF, 0xFFFF}, {0x00808080, 0x8FFF}, {0x000F0F0F, 0x0000},
                          {0x00000010, 0x1FFF}, {0x00FFFF00, 0x0000}, {0x000000F0, 0xFFFF}};
    const size_t count = sizeof cases / sizeof cases[0];
    // Paint the cases along the first row and again at the start of row 5.
    onTextOut = [&](HDC dc) -> BOOL {
        auto* pixels = static_cast<DWORD*>(platform::seams::SelectedBitmapBits(dc));
        if (!pixels) return FALSE;
        // The bitmap is 128 pixels wide, so row 5 starts at 5 x 128. The hook may run for many
        // glyphs, and repeating the same writes does no harm.
        for (size_t i = 0; i < count; ++i) pixels[i] = pixels[5 * 128 + i] = cases[i].pixel;
        return TRUE;
    };
    // Tiny glyphs keep the atlas at 128, which the row arithmetic in the hook relies on.
    MeasureAll(2, 2);
    // Rows exactly 128 texels long, and rows padded as a driver may pad them.
    for (UINT padding : {0u, 64u}) {
        SCOPED_TRACE(::testing::Message() << "rows padded by " << padding << " bytes");
        device.texturePitchPadding = padding;
        // Emptied along with the log, so that the second round also finds a single texture and its
        // own lock and unlock.
        device.textures.clear();
        device.ClearLog();
        CTextureFont font("Times New Roman", 16, 0);
        ASSERT_EQ(font.BuildAtlas(&device), S_OK);
        ASSERT_EQ(device.textures.size(), 1u);
        const auto& texture = *device.textures[0];
        ASSERT_EQ(texture.width, 128u);
        ASSERT_EQ(texture.pitch, static_cast<INT>(128 * 2 + padding));
        auto texel = [&](size_t row, size_t column) {
            WORD value;
            // Rows are found by pitch, not width, and memcpy reads the two bytes without regard to
            // alignment.
            std::memcpy(&value, texture.bytes.data() + row * texture.pitch + column * 2, 2);
            return value;
        };
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(texel(0, i), cases[i].texel) << std::hex << cases[i].pixel;
            EXPECT_EQ(texel(5, i), cases[i].texel) << std::hex << cases[i].pixel;
        }
        EXPECT_EQ(texel(0, count), 0);
        // With 64 bytes of padding the pitch is 320. A copy that ignored it would write row 5 at 5
        // x 256 = 1280, which is exactly the start of row 4.
        EXPECT_EQ(texel(4, 0), 0);
        EXPECT_FALSE(texture.locked);
        EXPECT_EQ(device.Filter("tex1."), (std::vector<std::string>{"tex1.LockRect(0, 0)", "tex1.UnlockRect(0)"}));
        font.ReleaseAtlas();
    }
}

enum class Failure { CreateFont, MeasureX, MeasureGlyph, TextOut, CreateTexture, LockRect };

struct FailureCase {
    Failure failure;
    HRESULT result;
    // Whether a texture is still held after the failed build, until ReleaseAtlas is called.
    bool textureKept;
};

class BuildFailureTest : public TextFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BuildFailureTest, StopsWithTheFailureAndKeepsWhatWasCreated)
{
    switch (GetParam().failure) {
    case Failure::CreateFont: failCreateFont = true; break;
    // 'x' is measured first, for the margin, while 'Q' fails later, partway through the layout.
    case Failure::MeasureX: failExtentAt = 'x'; break;
    case Failure::MeasureGlyph: failExtentAt = 'Q'; break;
    case Failure::TextOut: onTextOut = [](HDC) -> BOOL { return FALSE; }; break;
    case Failure::CreateTexture: device.createTextureResult = D3DERR_OUTOFVIDEOMEMORY; break;
    case Failure::LockRect:
        // Drawing comes after the texture is created and before it is locked, so this is the
        // moment when the texture exists and its lock can still be made to fail.
        onTextOut = [this](HDC) -> BOOL {
            device.textures.back()->lockFails = true;
            return TRUE;
        };
        break;
    }
    CTextureFont font("Times New Roman", 16, 0);
    EXPECT_EQ(font.BuildAtlas(&device), GetParam().result);
    EXPECT_EQ(font.atlas != nullptr, GetParam().textureKept);
    // The device is remembered even when the build fails, and ReleaseAtlas clears it.
    EXPECT_EQ(font.device, &device);
    // A failed or missing lock must not be followed by an unlock.
    EXPECT_TRUE(device.Filter("tex1.UnlockRect").empty());
    font.ReleaseAtlas();
    EXPECT_EQ(font.atlas, nullptr);
    EXPECT_EQ(font.device, nullptr);
    for (const auto& texture : device.textures) EXPECT_EQ(texture->refCount, 0u);
}

// Drawing and locking come after CreateTexture, so those failures keep the texture.
// CreateTexture's own error code is passed on, while the others become E_FAIL.
INSTANTIATE_TEST_SUITE_P(
    Failures, BuildFailureTest,
    ::testing::Values(FailureCase{Failure::CreateFont, E_FAIL, false}, FailureCase{Failure::MeasureX, E_FAIL, false},
                      FailureCase{Failure::MeasureGlyph, E_FAIL, false}, FailureCase{Failure::TextOut, E_FAIL, true},
                      FailureCase{Failure::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, false},
                      FailureCase{Failure::LockRect, E_FAIL, true}));

TEST_F(AtlasTest, DestructorReleasesEverything)
{
    {
        CTextureFont font("Times New Roman", 16, 0);
        BuildUniformFont(font);
    }
    // The inner block has ended, so the destructor has run. The device still holds its records of
    // the objects, which lets their counts be read at zero.
    ASSERT_EQ(device.textures.size(), 1u);
    EXPECT_EQ(device.textures[0]->refCount, 0u);
    EXPECT_EQ(device.vertexBuffers[0]->refCount, 0u);
    for (const auto& block : device.stateBlocks) EXPECT_EQ(block->refCount, 0u);
}

}  // namespace
}  // namespace text_tests

namespace text_tests {
namespace {

// The real rasteriser: every texel is transparent or white with some alpha,
// and each glyph cell except the space holds ink.
TEST(RealFontAtlas, HoldsWhiteGlyphsWithAlphaOnly)
{
    platform::testing::RecordingDevice device;
    CTextureFont font("Times New Roman", 16, 0);
    ASSERT_EQ(font.BuildAtlas(&device), S_OK);
    const UINT size = font.atlasWidth;
    EXPECT_GE(size, 128u);
    // A power of two shares no bits with the number below it: 256 & 255 is 0.
    EXPECT_EQ(size & (size - 1), 0u);
    EXPECT_EQ(font.atlasHeight, size);
    const auto& texture = *device.textures.at(0);
    auto texel = [&](UINT x, UINT y) {
        WORD value;
        std::memcpy(&value, texture.bytes.data() + y * texture.pitch + x * 2, 2);
        return value;
    };
    for (UINT y = 0; y < texture.height; ++y)
        for (UINT x = 0; x < texture.width; ++x) {
            const WORD value = texel(x, y);
            // A texel is either fully zero or has its low twelve bits set, which is white with any
            // alpha.
            ASSERT_TRUE(value == 0 || (value & 0x0FFF) == 0x0FFF) << x << "," << y;
        }
    for (int ch = 33; ch <= 126; ++ch) {
        const float* rect = font.glyphRects[ch - 32];
        int ink = 0;
        // The atlas size is a power of two, so dividing a pixel edge by it and multiplying back is
        // exact, and the cast does not lose a pixel.
        for (UINT y = static_cast<UINT>(rect[1] * size); y < static_cast<UINT>(rect[3] * size); ++y)
            for (UINT x = static_cast<UINT>(rect[0] * size); x < static_cast<UINT>(rect[2] * size); ++x)
                ink += texel(x, y) != 0;
        EXPECT_GT(ink, 0) << static_cast<char>(ch);
    }
}

}  // namespace
}  // namespace text_tests
