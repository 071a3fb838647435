// Run with FONTCONFIG_FILE naming a configuration without font directories.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Asks for fonts by name, then measures with a fresh context, expecting both to fail while the
// context itself can still be made and deleted.
TEST(GdiWithoutFonts, EveryFontRequestFails)
{
    // Stops here if the variable is unset, since installed fonts could then satisfy the requests
    // below.
    ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr) << "run through ctest, which sets the empty configuration";
    // Ordinary, generic, unknown, empty and null names, so a fallback for any of these shows up.
    for (const char* face : {"Times New Roman", "Liberation Serif", "serif", "sans-serif", "No Such Typeface", "",
                             static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face),
                  nullptr)
            << (face ? face : "(null)");
    }
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", 1, &size));  // the default font has no typeface either
    EXPECT_TRUE(DeleteDC(dc));
}
