// The GDI room's font-face seam: a typeface at one pixel size, found by
// family, measured, and rasterised to 8-bit antialiased coverage. gdi.cpp
// builds CreateFontA, text extents and ExtTextOutA on it; each platform
// gives one implementation (the desktop's freetype_font_face.cpp, the page's
// canvas2d_font_face.cpp), which says how it finds a face.
//
// What every face gives, as GDI does: the cell height is ascent + descent in
// whole pixels; advances are whole pixels; no kerning. 8-bit characters are
// taken as Latin-1.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gdi {

struct FontRequest {
    std::string family;
    int height = 0;  // < 0: em size in pixels, > 0: cell height, 0: default
    int weight = 400;
    bool italic = false;
};

// One rasterised glyph: coverage rows top-down, placed relative to the pen
// position on the baseline (left: pixels to the right, top: pixels above).
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width * rows
};

class FontFace {
public:
    // Null when the platform has no face for the request, or for a size past 4096 pixels.
    static std::unique_ptr<FontFace> Create(const FontRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int CellHeight() const { return ascent_ + descent_; }
    const std::string& Family() const { return family_; }
    // The font file drawn from, where the platform says (else empty).
    const std::string& File() const { return file_; }

    // Advance width of an 8-bit character in pixels; false if it cannot be loaded.
    bool Advance(unsigned char ch, int* advance);
    bool Render(unsigned char ch, GlyphImage* image);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    bool Load(unsigned char ch);

    std::unique_ptr<Impl> impl_;
    int ascent_ = 0;
    int descent_ = 0;
    std::string family_;
    std::string file_;
    std::array<int, 256> advances_{};  // -1 until measured
};

}  // namespace platform::gdi
