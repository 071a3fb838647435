// ExtTextOutA into DIB sections, checked against FreeType driven directly.
#include "platform/gdi.h"
#include "platform/portable/test_access.h"
#include "text_ink.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

// Pins down how GDI text lands in a 32-bit bitmap: glyph shape, colour blending, clipping, row
// order, failure results and the agreement of extents with ink. The fixture tests build a target,
// draw into it and read its pixels straight from memory. Expected shapes and face metrics come
// from a second path, in which fontconfig finds the font file and FreeType opens it, so the layer
// is not compared with itself. Some tests swap in a global hook for a GDI call, and each clears it
// again before its captured locals go out of scope.
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;

// A memory context with a Times New Roman font and a DIB section selected.
class TextOutTest : public ::testing::Test {
protected:
    // A negative font height asks GDI for an em of that many pixels, so the default -16 matches a
    // FreeType reference rendered at 16. A negative section height gives top-down rows, which At()
    // relies on.
    void Make(LONG width, LONG height, int fontHeight = -16)
    {
        target_ = std::make_unique<text_ink::TextTarget>("Times New Roman", fontHeight, width, height);
        ASSERT_TRUE(target_->Ready());
    }
    // Releasing here rather than leaving it to the destructor turns a refused deselect or delete
    // into a test failure. The pointer is null if a test ended before building a target.
    void TearDown() override
    {
        if (target_) {
            EXPECT_TRUE(target_->Release());
        }
    }
    SIZE Extent(const char* text)
    {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(target_->dc, text, static_cast<int>(std::strlen(text)), &size));
        return size;
    }
    // Pixel at (x, y) counted from the top of a top-down section.
    uint32_t At(int x, int y) const { return target_->pixels[y * target_->width + x]; }

    std::unique_ptr<text_ink::TextTarget> target_;
};

// The coverage of one glyph as FreeType renders it, placed in a cell whose
// baseline sits at the face's Windows ascent.
struct Reference {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// The file fontconfig gives for `family`; empty unless it is that family.
std::string MatchedFile(const char* family)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // Fontconfig answers with its nearest font when the family is not installed, so a match alone
    // does not prove the right face was found; the family name is compared below.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (match == nullptr) return "";
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                       FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
                       std::string(reinterpret_cast<char*>(matchedFamily)) == family;
    // The strings fontconfig returned belong to the match pattern, so the path is copied before
    // that pattern is destroyed.
    const std::string path = found ? reinterpret_cast<char*>(file) : "";
    FcPatternDestroy(match);
    return path;
}

// Opens `family` with FreeType at `emPixels` and hands the face to `use`,
// with the Windows ascent and descent in whole pixels (rounded up).
template <typename Use>
bool WithFace(const char* family, int emPixels, Use use)
{
    const std::string path = MatchedFile(family);
    if (path.empty()) return false;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face;
    bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (ok) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Scales font units to pixels and rounds up: 1000 units of a 2048-unit em at 16 pixels are
        // 7.81, which becomes 8.
        const auto pixels = [&](int units) {
            return static_cast<int>(std::ceil(emPixels * double(units) / face->units_per_EM));
        };
        // The order matters: the table is checked before its fields are read, and the pixel size
        // is set before the callback loads glyphs. The callback's own result becomes the result of
        // WithFace.
        ok = os2 != nullptr && FT_Set_Pixel_Sizes(face, 0, emPixels) == 0 &&
             use(face, pixels(os2->usWinAscent), pixels(os2->usWinDescent));
        // The face and its glyph slot end here, so a callback must copy whatever it wants to keep.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

// Appends to the coverage in `out`, so the caller passes a fresh Reference. The result is false if
// the family is not found or the glyph can't be loaded or rendered.
bool RenderReference(const char* family, int emPixels, char ch, Reference* out)
{
    return WithFace(family, emPixels, [&](FT_Face face, int ascent, int) {
        // The cast keeps a char above 127 from turning into a huge character code through sign
        // extension. Embedded bitmaps are ruled out so that the coverage comes from the outline.
        if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            return false;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        out->left = face->glyph->bitmap_left;
        // FreeType counts the bitmap's top upwards from the baseline, while the cell counts rows
        // downwards from its own top. With an ascent of 15 and a top of 11, the glyph starts at
        // row 4.
        out->top = ascent - face->glyph->bitmap_top;
        out->width = static_cast<int>(bitmap.width);
        out->rows = static_cast<int>(bitmap.rows);
        // Rows in FreeType's buffer are `pitch` bytes apart, which may exceed the width; the copy
        // is packed, so it is later indexed by width alone.
        for (int y = 0; y < out->rows; ++y) {
            for (int x = 0; x < out->width; ++x) out->coverage.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        }
        return true;
    });
}

TEST_F(TextOutTest, GlyphMatchesFreeTypeAndStaysInItsCell)
{
    Make(32, -32);
    SetTextColor(target_->dc, kWhite);
    SetBkColor(target_->dc, kBlack);
    const SIZE cell = Extent("A");
    ASSERT_TRUE(ExtTextOutA(target_->dc, 0, 0, ETO_OPAQUE, nullptr, "A", 1, nullptr));

    Reference reference;
    ASSERT_TRUE(RenderReference("Liberation Serif", 16, 'A', &reference));
    int inked = 0;
    for (int y = 0; y < target_->rows; ++y) {
        for (int x = 0; x < target_->width; ++x) {
            const uint32_t pixel = At(x, y);
            // Moves the pixel into the glyph bitmap's own coordinates. With left 1 and top 4,
            // pixel (3, 6) reads coverage column 2, row 2; anything outside the bitmap expects 0.
            const int rx = x - reference.left, ry = y - reference.top;
            const int expected = rx >= 0 && ry >= 0 && rx < reference.width && ry < reference.rows
                                     ? reference.coverage[ry * reference.width + rx]
                                     : 0;
            // White text on black: grey levels, X byte clear.
            EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
            EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
            EXPECT_EQ(pixel >> 24, 0u);
            EXPECT_NEAR(static_cast<int>(pixel & 0xFF), expected, 2) << "at " << x << ", " << y;
            if (pixel != 0) {
                ++inked;
                EXPECT_LT(x, cell.cx) << "ink right of the cell at " << x << ", " << y;
                EXPECT_LT(y, cell.cy) << "ink below the cell at " << x << ", " << y;
            }
        }
    }
    // Two blank images would agree everywhere, so some real ink is required.
    EXPECT_GT(inked, 20);
}

TEST_F(TextOutTest, OpaqueCellTakesTheBackgroundAndColoursKeepTheirBytes)
{
    Make(40, -30);
    // A grey found in neither the background nor the text colour, so that any write outside the
    // cell shows.
    for (int i = 0; i < 40 * 30; ++i) target_->pixels[i] = 0x00AAAAAA;
    SetBkColor(target_->dc, RGB(0x01, 0x02, 0x03));
    SetTextColor(target_->dc, RGB(0xFF, 0, 0));
    // The trailing space has no ink, yet its advance belongs to the cell and must be filled with
    // the background too.
    const SIZE cell = Extent("I ");
    ASSERT_TRUE(ExtTextOutA(target_->dc, 5, 3, ETO_OPAQUE, nullptr, "I ", 2, nullptr));

    int red = 0;
    for (int y = 0; y < target_->rows; ++y) {
        for (int x = 0; x < target_->width; ++x) {
            const uint32_t pixel = At(x, y);
            const bool inCell = x >= 5 && x < 5 + cell.cx && y >= 3 && y < 3 + cell.cy;
            if (!inCell) {
                EXPECT_EQ(pixel, 0x00AAAAAAu) << "outside the cell at " << x << ", " << y;
            } else if ((pixel & 0x00FF0000) > 0x00010000) {
                ++red;  // ink: red rises from the background's 0x01, green and blue fade out
                EXPECT_LE(pixel & 0xFF, 0x03u);
                EXPECT_LE((pixel >> 8) & 0xFF, 0x02u);
            } else {
                EXPECT_EQ(pixel, 0x00010203u) << "background at " << x << ", " << y;  // B, G, R, X
            }
        }
    }
    EXPECT_GT(red, 5);
}

// Each pixel of a glyph is the background and the text colour weighed by
// the glyph's coverage, rounded to the nearest level: the coverage read
// from white on black (which is the coverage itself, rounded or not), then
// the same text in colours whose blends fall between levels.
TEST_F(TextOutTest, CoverageBlendsTheColoursRounded)
{
    Make(40, -30);
    SetTextColor(target_->dc, kWhite);
    SetBkColor(target_->dc, kBlack);
    ASSERT_TRUE(ExtTextOutA(target_->dc, 2, 2, ETO_OPAQUE, nullptr, "Sw", 2, nullptr));
    // Copied out because the second draw overwrites the same pixels.
    std::vector<uint32_t> coverage(target_->pixels, target_->pixels + 40 * 30);

    const unsigned text[3] = {200, 128, 31}, back[3] = {10, 64, 250};  // R, G, B
    SetTextColor(target_->dc, RGB(text[0], text[1], text[2]));
    SetBkColor(target_->dc, RGB(back[0], back[1], back[2]));
    ASSERT_TRUE(ExtTextOutA(target_->dc, 2, 2, ETO_OPAQUE, nullptr, "Sw", 2, nullptr));
    int between = 0, wrong = 0;
    for (int i = 0; i < 40 * 30; ++i) {
        const unsigned c = coverage[i] & 0xFF;
        // At 0 and 255 the blend is exactly one of the two colours, so rounding has nothing to
        // decide.
        if (c == 0 || c == 255) continue;
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned shift = 16 - 8 * channel;
            // For red at coverage 100: 10 x 155 + 200 x 100 = 21550, and 21550 / 255 is 84.5.
            // Adding 127 first gives 85 where truncation gives 84; the remainder of 130 counts
            // this blend in `between`.
            const unsigned weighed = back[channel] * (255 - c) + text[channel] * c;
            const unsigned expected = (weighed + 127) / 255;
            between += weighed % 255 >= 128;  // where rounding and truncation differ
            const unsigned got = (target_->pixels[i] >> shift) & 0xFF;
            // Counts each mismatch but reports just the first five, to keep the log readable.
            if (got != expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << i << ", channel " << channel << ", coverage " << c << ": " << got
                              << ", not " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(between, 10) << "too few blends between two levels to tell";
}

TEST_F(TextOutTest, DrawingIsClippedToTheBitmapAndBottomUpRowsAreFlipped)
{
    Make(6, 5);  // bottom-up, and smaller than one cell
    SetTextColor(target_->dc, kWhite);
    SetBkColor(target_->dc, RGB(0, 0, 0x40));
    // Origins near the ends of the int range make a sum such as x plus the glyph's width overflow
    // unless clipping allows for it. The calls must still succeed, as text that is wholly clipped
    // is no error.
    for (const auto& [x, y] : {std::pair{-1000, 1000}, std::pair{INT32_MAX - 2, 0}, std::pair{0, INT32_MIN + 1}}) {
        EXPECT_TRUE(ExtTextOutA(target_->dc, x, y, ETO_OPAQUE, nullptr, "Wg", 2, nullptr));
    }
    for (int i = 0; i < 30; ++i) EXPECT_EQ(target_->pixels[i], 0u) << "far-away text touched pixel " << i;

    // A cell at (4, 3) covers the bottom-right 2 x 2 corner, which a
    // bottom-up section stores in its first two rows.
    ASSERT_TRUE(ExtTextOutA(target_->dc, 4, 3, ETO_OPAQUE, nullptr, "Wg", 2, nullptr));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inCell = x >= 4 && y >= 3;
            // Row y from the top is stored at row 4 - y, so (4, 3) is index 10. The blue
            // background is non-zero, so cell pixels without ink count as touched too.
            EXPECT_EQ(target_->pixels[(4 - y) * 6 + x] != 0, inCell) << "at " << x << ", " << y;
        }
    }
    // The origin lies off the top-left, yet the cell still spans the whole bitmap. Blending
    // towards white can't take blue below the background's 0x40.
    EXPECT_TRUE(ExtTextOutA(target_->dc, -3, -4, ETO_OPAQUE, nullptr, "Wg", 2, nullptr));
    for (int i = 0; i < 30; ++i) EXPECT_GE(target_->pixels[i] & 0xFF, 0x40u) << "pixel " << i;
}

TEST_F(TextOutTest, FailsWithoutAFontAndHonoursItsSeam)
{
    Make(8, -8);
    SelectObject(target_->dc, target_->oldFont);  // back to the placeholder
    EXPECT_FALSE(ExtTextOutA(target_->dc, 0, 0, ETO_OPAQUE, nullptr, "A", 1, nullptr));
    // The font goes back in so that the null text is what makes the next call fail.
    SelectObject(target_->dc, target_->font);
    EXPECT_FALSE(ExtTextOutA(target_->dc, 0, 0, ETO_OPAQUE, nullptr, nullptr, 1, nullptr));
    EXPECT_FALSE(ExtTextOutA(nullptr, 0, 0, ETO_OPAQUE, nullptr, "A", 1, nullptr));

    std::string drawn;
    platform::seams::SetTextOut([&](HDC, int x, int y, UINT options, const RECT*, LPCSTR text, UINT length,
                                    const INT*) {
        drawn = std::string(text, length) + "@" + std::to_string(x) + "," + std::to_string(y) + "/" +
                std::to_string(options);
        // Returning FALSE shows that the hook's result reaches the caller; the 2 expected after
        // the slash is ETO_OPAQUE.
        return FALSE;
    });
    EXPECT_FALSE(ExtTextOutA(target_->dc, 3, 4, ETO_OPAQUE, nullptr, "Q", 1, nullptr));
    EXPECT_EQ(drawn, "Q@3,4/2");
    // The hook holds a reference to `drawn` and is global, so it is removed here; the next call
    // then has to draw for real again.
    platform::seams::SetTextOut({});
    EXPECT_TRUE(ExtTextOutA(target_->dc, 0, 0, ETO_OPAQUE, nullptr, "Q", 1, nullptr));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(target_->pixels[i] & 0xFF000000, 0u);
}

// The check the browser's page runs too (text_ink.h), here with the face's
// metrics from FreeType.
TEST(TextInk, ExtentsHoldTheDrawnGlyphsAndTheCellIsAscentPlusDescent)
{
    for (int em : {16, 21, 48}) {
        SCOPED_TRACE("em " + std::to_string(em));
        text_ink::FaceMetrics face{0, 0, em};
        ASSERT_TRUE(WithFace("Liberation Serif", em, [&](FT_Face, int ascent, int descent) {
            face.ascent = ascent;
            face.descent = descent;
            return true;
        }));
        // The negative height makes `em` the em size, the same scale at which the metrics above
        // were taken.
        text_ink::Probe probe("Times New Roman", -em);
        std::string report;
        const std::vector<std::string> faults = text_ink::CheckFace(probe, face, &report);
        std::printf("em %d: %s\n", em, report.c_str());
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

// The check fails where the extent and the ink disagree.
TEST(TextInk, ExtentsThatDisagreeWithTheInkAreFaults)
{
    text_ink::Probe probe("Times New Roman", -21);
    text_ink::Measured truth;
    ASSERT_TRUE(probe.Measure("fps 60.00", &truth));
    // Ascent and descent are made to add up to the measured height, so the true extent passes the
    // cell check and each case below starts from no faults.
    const text_ink::FaceMetrics face{truth.extent.cy - 5, 5, 21};
    ASSERT_TRUE(text_ink::Faults("fps 60.00", truth, face).empty());

    const struct {
        const char* name;
        // The width in quarters of the true one: 3 turns 60 into 45, 6 turns it into 90, and 4
        // leaves it alone.
        LONG widthTimes4;
        LONG extraHeight;
        const char* fault;
    } cases[] = {
        {"too narrow", 3, 0, "right of the extent"},
        {"too wide", 6, 0, "blank columns after the ink"},
        {"too short", 4, -3, "rows below the cell"},
        {"too tall", 4, 2, "ascent + descent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the reported extent is falsified; the glyphs are still drawn for real, so the ink
        // stays where it was.
        platform::seams::SetTextExtent([&](HDC, LPCSTR, int, SIZE* size) {
            size->cx = truth.extent.cx * c.widthTimes4 / 4;
            size->cy = truth.extent.cy + c.extraHeight;
            return TRUE;
        });
        text_ink::Measured measured;
        const bool drawn = probe.Measure("fps 60.00", &measured);
        // Cleared before the assertion, which may leave the test while the hook still refers to
        // the loop's locals.
        platform::seams::SetTextExtent({});
        ASSERT_TRUE(drawn);
        const std::vector<std::string> faults = text_ink::Faults("fps 60.00", measured, face);
        // One false extent may raise several faults, so the expected one is looked for anywhere in
        // the list.
        const bool named = std::any_of(faults.begin(), faults.end(),
                                       [&](const std::string& f) { return f.find(c.fault) != std::string::npos; });
        EXPECT_TRUE(named) << (faults.empty() ? "no faults" : faults.front());
    }
}

}  // namespace
