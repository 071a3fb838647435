// Device contexts, objects, fonts and DIB sections of the GDI layer, with the
// fonts installed on this machine.
#include "platform/gdi.h"
#include "platform/portable/test_access.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace {

HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, DWORD italic = 0)
{
    return CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
}

SIZE Extent(HDC dc, const std::string& text)
{
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size)) << text;
    return size;
}

BITMAPINFO DibInfo(LONG width, LONG height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

TEST(MulDiv, RoundsToNearestInSixtyFourBits)
{
    const struct {
        int number, numerator, denominator, expected;
    } cases[] = {
        {16, 96, 72, 21},  // 21.33: a 16 point font at 96 dpi
        {12, 96, 72, 16},
        {3, 1, 2, 2},  // halves round away from zero
        {-3, 1, 2, -2},
        {3, -1, 2, -2},
        {-7, 1, -2, 4},
        {5, 2, 0, -1},                         // no denominator
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
        {INT_MAX, 2, 1, -1},                   // the quotient does not fit
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},
        {0, 0, 7, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(GetDeviceCaps, ScreenResolutionAndItsSeam)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, 88), 96);                                 // LOGPIXELSX
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(&dc), LOGPIXELSY), 0);  // not a context

    platform::seams::SetDeviceCaps([](HDC, int index) { return index == LOGPIXELSY ? 120 : 0; });
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
    platform::seams::SetDeviceCaps({});
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override
    {
        if (defaultFont_ != nullptr) SelectObject(dc_, defaultFont_);
        for (HFONT font : fonts_) EXPECT_TRUE(DeleteObject(font));
        EXPECT_TRUE(DeleteDC(dc_));
    }
    // Creates a font, selects it and measures with it from now on.
    HFONT Use(const char* face, int height, int weight = FW_NORMAL, DWORD italic = 0)
    {
        HFONT font = MakeFont(face, height, weight, italic);
        if (font == nullptr) return nullptr;
        fonts_.push_back(font);
        HGDIOBJ previous = SelectObject(dc_, font);
        if (defaultFont_ == nullptr) defaultFont_ = previous;
        return font;
    }

    HDC dc_ = nullptr;
    HGDIOBJ defaultFont_ = nullptr;
    std::vector<HFONT> fonts_;
};

TEST_F(FontTest, TimesNewRomanResolvesToAnInstalledSerifWithGdiMetrics)
{
    ASSERT_NE(Use("Times New Roman", -16), nullptr);
    const SIZE x = Extent(dc_, "x");
    EXPECT_GE(x.cy, 18);  // ascent + descent of a 16 pixel em
    EXPECT_LE(x.cy, 19);
    EXPECT_GE(x.cx, 6);
    EXPECT_LE(x.cx, 10);

    // Whole-pixel advances that add up, no kerning; the height is the cell's.
    const std::string text = "AVATAR Wiggly 0123";
    LONG sum = 0;
    for (char c : text) sum += Extent(dc_, std::string(1, c)).cx;
    EXPECT_EQ(Extent(dc_, text).cx, sum);
    EXPECT_EQ(Extent(dc_, text).cy, x.cy);
    EXPECT_GT(Extent(dc_, "W").cx, Extent(dc_, "i").cx);  // a proportional face
    EXPECT_EQ(Extent(dc_, "").cx, 0);
}

TEST_F(FontTest, HeightSignSelectsEmOrCellHeight)
{
    ASSERT_NE(Use("Times New Roman", 20), nullptr);
    EXPECT_EQ(Extent(dc_, "x").cy, 20);  // positive: the whole cell
    const LONG cellSized = Extent(dc_, "MMMMMMMMMM").cx;
    ASSERT_NE(Use("Times New Roman", -20), nullptr);
    EXPECT_GT(Extent(dc_, "x").cy, 20);  // negative: the em, and the cell is taller
    // The cell holds the em and more: a cell of 20 has a smaller em (about
    // 17 pixels for this face) and narrower letters than an em of 20.
    EXPECT_LT(cellSized * 100, Extent(dc_, "MMMMMMMMMM").cx * 95);
    ASSERT_NE(Use("Times New Roman", -32), nullptr);
    const LONG large = Extent(dc_, "M").cx;
    ASSERT_NE(Use("Times New Roman", -8), nullptr);
    EXPECT_LT(Extent(dc_, "M").cx * 3, large);
}

// A height of 0 leaves the size to the font mapper: ours takes an em of 16
// pixels, on the desktop as in the page.
TEST_F(FontTest, HeightZeroTakesTheDefaultEm)
{
    ASSERT_NE(Use("Times New Roman", -16), nullptr);
    const SIZE em16 = Extent(dc_, "MMMMMMMMMM");
    ASSERT_NE(Use("Times New Roman", 0), nullptr);
    const SIZE byDefault = Extent(dc_, "MMMMMMMMMM");
    EXPECT_EQ(byDefault.cx, em16.cx);
    EXPECT_EQ(byDefault.cy, em16.cy);
}

TEST_F(FontTest, BoldIsWiderAndItalicExists)
{
    ASSERT_NE(Use("Times New Roman", -16), nullptr);
    std::string printable;
    for (int c = 32; c <= 126; ++c) printable += static_cast<char>(c);
    LONG regular[128] = {};
    for (char c : printable) regular[static_cast<int>(c)] = Extent(dc_, std::string(1, c)).cx;
    const LONG regularTotal = Extent(dc_, printable).cx;

    ASSERT_NE(Use("Times New Roman", -16, FW_BOLD), nullptr);
    // Letters and digits; the bold face's own design has narrower braces and tilde.
    for (char c : printable) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            EXPECT_GE(Extent(dc_, std::string(1, c)).cx, regular[static_cast<int>(c)]) << c;
        }
    }
    EXPECT_GT(Extent(dc_, printable).cx, regularTotal);

    EXPECT_NE(Use("Times New Roman", -16, FW_NORMAL, 1), nullptr);
    EXPECT_NE(Use("Times New Roman", -16, FW_BOLD, 1), nullptr);
}

TEST_F(FontTest, UnknownFacesTakeTheClosestInstalledFont)
{
    // As with the GDI font mapper: any face name, or none, gives a font that measures and draws.
    for (const char* face : {"No Such Typeface 7f3a", "", "Times New Romanesque", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(face ? face : "(null)");
        ASSERT_NE(Use(face, -16), nullptr);
        const SIZE x = Extent(dc_, "x");
        EXPECT_GT(x.cx, 0);
        EXPECT_GE(x.cy, 16);
    }
    EXPECT_NE(Use("times new roman", -16), nullptr);  // family names ignore case
}

TEST_F(FontTest, CreateFontHookSeesTheArgumentsAndCanRefuse)
{
    int height = 0, weight = 0;
    DWORD italic = 0;
    std::string face;
    bool allow = false;
    platform::seams::SetCreateFontHook([&](int h, int w, DWORD i, LPCSTR f) {
        height = h, weight = w, italic = i, face = f;
        return allow;
    });
    EXPECT_EQ(MakeFont("Times New Roman", -21, FW_BOLD, 1), nullptr);
    EXPECT_EQ(height, -21);
    EXPECT_EQ(weight, FW_BOLD);
    EXPECT_EQ(italic, 1u);
    EXPECT_EQ(face, "Times New Roman");
    allow = true;
    EXPECT_NE(Use("Times New Roman", -21), nullptr);
    platform::seams::SetCreateFontHook({});
}

TEST_F(FontTest, TextExtentSeamAndFailures)
{
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(dc_, "x", 1, &size));  // only the placeholder default font
    ASSERT_NE(Use("Times New Roman", -16), nullptr);
    EXPECT_FALSE(GetTextExtentPoint32A(dc_, "x", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(dc_, "x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "x", 1, &size));

    platform::seams::SetTextExtent([](HDC, LPCSTR, int length, SIZE* s) {
        s->cx = 100 * length;
        s->cy = 7;
        return TRUE;
    });
    EXPECT_EQ(Extent(dc_, "ab").cx, 200);
    platform::seams::SetTextExtent({});
    EXPECT_LT(Extent(dc_, "ab").cx, 100);
}

TEST(SelectObject, ReturnsThePreviousObjectOfTheSameKind)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT first = MakeFont("Times New Roman", -16);
    HFONT second = MakeFont("Times New Roman", -12);
    BITMAPINFO info = DibInfo(4, -4);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dc && first && second && bitmap);

    HGDIOBJ defaultFont = SelectObject(dc, first);
    ASSERT_NE(defaultFont, nullptr);
    EXPECT_EQ(SelectObject(dc, second), first);
    HGDIOBJ defaultBitmap = SelectObject(dc, bitmap);
    ASSERT_NE(defaultBitmap, nullptr);
    EXPECT_NE(defaultBitmap, defaultFont);
    EXPECT_EQ(SelectObject(dc, first), second);  // fonts and bitmaps are tracked apart

    // A bitmap goes into one context at a time; selected objects are not deleted.
    HDC other = CreateCompatibleDC(dc);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_EQ(SelectObject(other, defaultBitmap), nullptr);  // another context's own
    EXPECT_NE(SelectObject(other, first), nullptr);          // a font may be in several
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(first));
    EXPECT_FALSE(DeleteObject(defaultFont));

    EXPECT_EQ(SelectObject(dc, defaultBitmap), bitmap);
    EXPECT_EQ(SelectObject(dc, defaultFont), first);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_FALSE(DeleteObject(second));
    EXPECT_EQ(SelectObject(dc, second), nullptr);  // deleted
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_FALSE(DeleteObject(first));  // still in the other context
    EXPECT_TRUE(DeleteDC(other));       // lets go of the font it held
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(CreateDIBSection, AcceptsTopDownAndBottomUp32BitAndRejectsTheRest)
{
    for (LONG height : {-3, 3}) {
        BITMAPINFO info = DibInfo(5, height);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bits, nullptr);
        const auto* pixels = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(pixels[i], 0u);
        EXPECT_TRUE(DeleteObject(bitmap));
    }

    struct Case {
        const char* name;
        void (*change)(BITMAPINFO&);
    };
    const Case cases[] = {
        {"core header size", [](BITMAPINFO& i) { i.bmiHeader.biSize = 12; }},
        {"24 bits", [](BITMAPINFO& i) { i.bmiHeader.biBitCount = 24; }},
        {"compressed", [](BITMAPINFO& i) { i.bmiHeader.biCompression = 1; }},
        {"two planes", [](BITMAPINFO& i) { i.bmiHeader.biPlanes = 2; }},
        {"zero width", [](BITMAPINFO& i) { i.bmiHeader.biWidth = 0; }},
        {"negative width", [](BITMAPINFO& i) { i.bmiHeader.biWidth = -8; }},
        {"zero height", [](BITMAPINFO& i) { i.bmiHeader.biHeight = 0; }},
        {"wider than 16384", [](BITMAPINFO& i) { i.bmiHeader.biWidth = 16385; }},
        {"taller than 16384", [](BITMAPINFO& i) { i.bmiHeader.biHeight = -16385; }},
        {"most negative height", [](BITMAPINFO& i) { i.bmiHeader.biHeight = INT32_MIN; }},
        {"too many pixels", [](BITMAPINFO& i) { i.bmiHeader.biWidth = i.bmiHeader.biHeight = 16384; }},
    };
    for (const Case& c : cases) {
        BITMAPINFO info = DibInfo(8, -8);
        c.change(info);
        void* bits = &info;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
    BITMAPINFO info = DibInfo(8, -8);
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, 1, &bits, nullptr, 0), nullptr);  // palette indices
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

}  // namespace
