// Run with FONTCONFIG_FILE naming a configuration whose only font is
// DejaVu Sans (regular): a bold request is drawn by emboldening it.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

LONG Width(int height, int weight, const char* text)
{
    HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, VARIABLE_PITCH, "DejaVu Sans");
    EXPECT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size));
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return size.cx;
}

// Emboldening widens each glyph by a fraction of a pixel (a 24th of the
// em): two thirds at an em of 16, five sixths at 20. Each advance is
// rounded to whole pixels, so each letter is one pixel wider, as GDI's
// synthesized bold is.
TEST(SyntheticBold, EachLetterIsOnePixelWider)
{
    ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr) << "run through ctest, which sets the configuration";
    for (int height : {-16, -20}) {
        for (const char* text : {"MMMMMMMMMM", "iiiiiiiiii", "Frames 60"}) {
            EXPECT_EQ(Width(height, FW_BOLD, text), Width(height, FW_NORMAL, text) + LONG(std::strlen(text)))
                << "\"" << text << "\" at height " << height;
        }
    }
}

}  // namespace
