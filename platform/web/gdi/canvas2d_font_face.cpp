// A typeface at one pixel size from the browser's font engine: Canvas 2D
// measures and draws it; the face is whatever the page's fonts give for the
// family asked for, and an unknown family is refused as on the desktop.
//
// Metrics follow GDI as the desktop's do: the cell is the font's ascent plus
// descent (TextMetrics.fontBoundingBox*, measured at a large size and scaled
// down), each rounded up to whole pixels;
// advances are the measured widths rounded to whole pixels, and every glyph
// is drawn on its own at a whole-pixel pen position, so what is measured is
// what is drawn. Coverage is the alpha of white text drawn on a transparent
// canvas: the browser's greyscale antialiasing.
#include "platform/portable/gdi/font_face.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>

// clang-format off
EM_JS(int, web_font_family_exists, (const char* familyName), {
    const family = UTF8ToString(familyName);
    const context = Module.fontContext || (Module.fontContext =
        document.createElement('canvas').getContext('2d', { willReadFrequently: true }));
    // A family the page does not have falls back to the generic family
    // after it: the same widths under every fall-back mean it is missing.
    const probe = 'mmmmmmmmmmlli WQ@#1';
    for (const generic of ['monospace', 'serif', 'sans-serif']) {
        context.font = '72px ' + generic;
        const plain = context.measureText(probe).width;
        context.font = '72px "' + family + '", ' + generic;
        if (context.measureText(probe).width !== plain) return 1;
    }
    return 0;
});
EM_JS(void, web_font_bounds, (const char* css, double* ascent, double* descent), {
    const context = Module.fontContext;
    context.font = UTF8ToString(css);
    const metrics = context.measureText('Hg');
    HEAPF64[ascent >> 3] = metrics.fontBoundingBoxAscent;
    HEAPF64[descent >> 3] = metrics.fontBoundingBoxDescent;
});
EM_JS(double, web_font_advance, (const char* css, int code), {
    const context = Module.fontContext;
    context.font = UTF8ToString(css);
    return context.measureText(String.fromCharCode(code)).width;
});
// Draws one glyph with its pen at (margin, margin + ascent) and keeps the
// alpha of the smallest box holding every touched pixel. box: left, top
// (relative to the pen on the baseline, up positive), width, rows.
EM_JS(void, web_font_render, (const char* css, int code, int ascent, int descent, int em, int* box), {
    const margin = em + 2;  // room for slanted and overhanging glyphs
    const text = String.fromCharCode(code);
    let canvas = Module.glyphCanvas;
    if (!canvas) canvas = Module.glyphCanvas = document.createElement('canvas');
    const context0 = Module.fontContext;
    context0.font = UTF8ToString(css);
    const advance = Math.ceil(context0.measureText(text).width);
    const width = advance + 2 * margin;
    const height = ascent + descent + 2 * margin;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        Module.glyphContext = canvas.getContext('2d', { willReadFrequently: true });
    }
    const context = Module.glyphContext || (Module.glyphContext = canvas.getContext('2d', { willReadFrequently: true }));
    context.clearRect(0, 0, width, height);
    context.font = UTF8ToString(css);
    context.textBaseline = 'alphabetic';
    context.textAlign = 'left';
    context.fillStyle = '#ffffff';
    context.fillText(text, margin, margin + ascent);
    const pixels = context.getImageData(0, 0, width, height).data;
    let left = width, right = -1, top = height, bottom = -1;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            if (pixels[(y * width + x) * 4 + 3] !== 0) {
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
    }
    const boxWidth = right < 0 ? 0 : right - left + 1;
    const rows = bottom < 0 ? 0 : bottom - top + 1;
    const coverage = new Uint8Array(boxWidth * rows);
    for (let y = 0; y < rows; ++y) {
        for (let x = 0; x < boxWidth; ++x) {
            coverage[y * boxWidth + x] = pixels[((top + y) * width + left + x) * 4 + 3];
        }
    }
    Module.glyphCoverage = coverage;
    HEAP32[box >> 2] = right < 0 ? 0 : left - margin;
    HEAP32[(box >> 2) + 1] = bottom < 0 ? 0 : margin + ascent - top;
    HEAP32[(box >> 2) + 2] = boxWidth;
    HEAP32[(box >> 2) + 3] = rows;
});
EM_JS(void, web_font_copy_coverage, (unsigned char* target), {
    HEAPU8.set(Module.glyphCoverage, target);
});
// clang-format on

namespace platform::gdi {
namespace {

constexpr int kDefaultEmPixels = 16;    // CreateFontA with height 0
constexpr int kLargestEmPixels = 4096;  // larger requests are refused, not rasterised
constexpr double kReferenceEm = 1000.0;

// Characters that could end the quoted family name in a CSS font string.
bool SafeFamilyName(const std::string& family)
{
    if (family.empty()) return false;
    for (char c : family) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

std::string CssFont(const FontRequest& request, double em)
{
    char size[32];
    std::snprintf(size, sizeof size, "%.4fpx", em);
    return std::string(request.italic ? "italic " : "") + std::to_string(request.weight) + " " + size + " \"" +
           request.family + "\"";
}

}  // namespace

struct FontFace::Impl {
    std::string css;
    int em = 0;
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { advances_.fill(-1); }

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Create(const FontRequest& request)
{
    if (request.height < -kLargestEmPixels || request.height > kLargestEmPixels) return nullptr;
    if (!SafeFamilyName(request.family) || !web_font_family_exists(request.family.c_str())) return nullptr;

    double em = kDefaultEmPixels;
    int ascent = 0;
    int descent = 0;
    double unitsAscent = 0;
    double unitsDescent = 0;
    if (request.height > 0) {
        // A cell height: the em that gives a cell of that many pixels.
        web_font_bounds(CssFont(request, kReferenceEm).c_str(), &unitsAscent, &unitsDescent);
        if (!(unitsAscent + unitsDescent > 0)) return nullptr;
        em = request.height * kReferenceEm / (unitsAscent + unitsDescent);
        ascent = static_cast<int>(std::lround(request.height * unitsAscent / (unitsAscent + unitsDescent)));
        descent = request.height - ascent;
    } else {
        if (request.height < 0) em = -request.height;
        // Measured at the reference size and scaled: the browser rounds the
        // bounds it reports to whole pixels at the size asked for, so at 16
        // pixels Liberation Serif's descent of 3.46 came back as 3, and
        // descenders drawn on the baseline reached a row below the cell.
        web_font_bounds(CssFont(request, kReferenceEm).c_str(), &unitsAscent, &unitsDescent);
        if (!(unitsAscent + unitsDescent > 0)) return nullptr;
        // The small slack keeps exact values from rounding up a whole pixel.
        ascent = static_cast<int>(std::ceil(em * unitsAscent / kReferenceEm - 1e-6));
        descent = static_cast<int>(std::ceil(em * unitsDescent / kReferenceEm - 1e-6));
    }

    auto impl = std::make_unique<Impl>();
    impl->css = CssFont(request, em);
    impl->em = static_cast<int>(std::ceil(em));
    std::unique_ptr<FontFace> font(new FontFace(std::move(impl)));
    font->ascent_ = ascent;
    font->descent_ = descent;
    font->family_ = request.family;
    font->file_ = "";  // the browser does not say which file it drew from
    return font;
}

bool FontFace::Load(unsigned char) { return true; }

bool FontFace::Advance(unsigned char ch, int* advance)
{
    if (advances_[ch] < 0) {
        // 8-bit text is taken as Latin-1, as on the desktop.
        advances_[ch] = static_cast<int>(std::lround(web_font_advance(impl_->css.c_str(), ch)));
    }
    *advance = advances_[ch];
    return true;
}

bool FontFace::Render(unsigned char ch, GlyphImage* image)
{
    int box[4] = {};
    web_font_render(impl_->css.c_str(), ch, ascent_, descent_, impl_->em, box);
    image->left = box[0];
    image->top = box[1];
    image->width = box[2];
    image->rows = box[3];
    image->coverage.assign(static_cast<size_t>(image->width) * image->rows, 0);
    if (!image->coverage.empty()) web_font_copy_coverage(image->coverage.data());
    return true;
}

}  // namespace platform::gdi
