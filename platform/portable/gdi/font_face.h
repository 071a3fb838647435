// A typeface at one pixel size: found through fontconfig, measured and
// rasterised (8-bit antialiased coverage) with FreeType.
//
// Face lookup: the requested family is run through fontconfig's substitution
// and its best match is taken, as the GDI font mapper takes the closest
// installed font: the metric-compatible alias where the configuration has
// one ("Times New Roman" -> "Liberation Serif"), otherwise a fall-back such
// as DejaVu Sans. Only a machine without a usable font fails.
//
// Metrics follow GDI: the cell height is ascent + descent taken from the
// OS/2 table's Windows ascent and descent, each rounded up to whole pixels so
// that no antialiased row of a glyph falls outside its cell. Advances are
// the hinted advance widths in whole pixels; no kerning.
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
    // Null only when there is no usable font at all, or for a size past 4096 pixels.
    static std::unique_ptr<FontFace> Create(const FontRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int CellHeight() const { return ascent_ + descent_; }
    const std::string& Family() const { return family_; }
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
