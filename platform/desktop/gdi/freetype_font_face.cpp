// The desktop's font face: found through fontconfig, measured and
// rasterised (8-bit antialiased coverage) with FreeType.
//
// Face lookup: the requested family is run through fontconfig's substitution
// and its best match is taken, as the GDI font mapper takes the closest
// installed font: the metric-compatible alias where the configuration has
// one ("Times New Roman" -> "Liberation Serif"), otherwise a fall-back such
// as DejaVu Sans. Only a machine without a usable font fails.
//
// Metrics: the cell height is ascent + descent taken from the OS/2 table's
// Windows ascent and descent, each rounded up to whole pixels. Advances are
// the hinted advance widths in whole pixels.
#include "platform/portable/gdi/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <mutex>

namespace platform::gdi {
namespace {

constexpr int kDefaultEmPixels = 16;    // CreateFontA with height 0
constexpr int kLargestEmPixels = 4096;  // larger requests are refused, not rasterised
constexpr int kSemiBold = 600;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using Library = std::shared_ptr<std::remove_pointer_t<FT_Library>>;

// Shared by every face; freed when the last face and the cache let go.
Library SharedLibrary()
{
    static std::mutex mutex;
    static std::weak_ptr<std::remove_pointer_t<FT_Library>> cached;
    std::lock_guard<std::mutex> lock(mutex);
    if (Library library = cached.lock()) return library;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return nullptr;
    Library library(raw, LibraryDeleter{});
    cached = library;
    return library;
}

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The fontconfig configuration is loaded once (it reads FONTCONFIG_FILE then).
FcConfig* Config()
{
    static std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    return config.get();
}

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    bool bold = false;
    bool italic = false;
};

bool FindFace(const FontRequest& request, Match* match)
{
    FcConfig* config = Config();
    if (config == nullptr) return false;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return false;
    // No family (an empty face name) leaves the choice to the configuration's defaults.
    if (!request.family.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return false;
    FcDefaultSubstitute(pattern.get());

    // Like the GDI font mapper, take the closest installed font, whatever its family.
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(config, pattern.get(), &result));
    if (!found || result != FcResultMatch) return false;

    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
    FcChar8* family = nullptr;
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
        match->family = reinterpret_cast<const char*>(family);
    }
    match->file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match->index);
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight);
    match->bold = weight >= FC_WEIGHT_DEMIBOLD;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found.get(), FC_SLANT, 0, &slant);
    match->italic = slant != FC_SLANT_ROMAN;
    return true;
}

}  // namespace

struct FontFace::Impl {
    Library library;
    FT_Face face = nullptr;
    bool embolden = false;

    ~Impl()
    {
        if (face != nullptr) FT_Done_Face(face);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { advances_.fill(-1); }

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Create(const FontRequest& request)
{
    if (request.height < -kLargestEmPixels || request.height > kLargestEmPixels) return nullptr;
    Match match;
    if (!FindFace(request, &match)) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->library = SharedLibrary();
    if (!impl->library) return nullptr;
    if (FT_New_Face(impl->library.get(), match.file.c_str(), match.index, &impl->face) != 0) {
        impl->face = nullptr;
        return nullptr;
    }
    FT_Face face = impl->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return nullptr;

    // GDI sizes its cells from the Windows ascent and descent of the OS/2 table.
    double unitsAscent = face->ascender;
    double unitsDescent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            unitsAscent = os2->usWinAscent;
            unitsDescent = os2->usWinDescent;
        }
    }
    if (unitsAscent + unitsDescent <= 0) return nullptr;

    double em = kDefaultEmPixels;
    int ascent = 0;
    int descent = 0;
    if (request.height > 0) {
        em = request.height * face->units_per_EM / (unitsAscent + unitsDescent);
        ascent = static_cast<int>(std::lround(request.height * unitsAscent / (unitsAscent + unitsDescent)));
        descent = request.height - ascent;
    } else {
        if (request.height < 0) em = -request.height;
        // The small slack keeps exact multiples from rounding up a whole pixel.
        ascent = static_cast<int>(std::ceil(em * unitsAscent / face->units_per_EM - 1e-6));
        descent = static_cast<int>(std::ceil(em * unitsDescent / face->units_per_EM - 1e-6));
    }
    const FT_F26Dot6 em26 = static_cast<FT_F26Dot6>(std::lround(em * 64.0));
    if (em26 <= 0 || FT_Set_Char_Size(face, 0, em26, 72, 72) != 0) return nullptr;

    if (request.italic && !match.italic) {
        FT_Matrix oblique{0x10000, 0x3800, 0, 0x10000};  // about 12 degrees of slant
        FT_Set_Transform(face, &oblique, nullptr);
    }
    impl->embolden = request.weight >= kSemiBold && !match.bold;

    std::unique_ptr<FontFace> font(new FontFace(std::move(impl)));
    font->ascent_ = ascent;
    font->descent_ = descent;
    font->family_ = match.family;
    font->file_ = match.file;
    return font;
}

bool FontFace::Load(unsigned char ch)
{
    FT_Face face = impl_->face;
    // 8-bit text is taken as Latin-1, which agrees with the Windows code page on 32..126.
    if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
    if (impl_->embolden) FT_GlyphSlot_Embolden(face->glyph);
    return true;
}

bool FontFace::Advance(unsigned char ch, int* advance)
{
    if (advances_[ch] < 0) {
        if (!Load(ch)) return false;
        advances_[ch] = static_cast<int>((impl_->face->glyph->advance.x + 32) >> 6);
    }
    *advance = advances_[ch];
    return true;
}

bool FontFace::Render(unsigned char ch, GlyphImage* image)
{
    if (!Load(ch)) return false;
    FT_GlyphSlot slot = impl_->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The outline renderer gives grey, top-down rows; anything else is not ours to draw.
    if (bitmap.rows != 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0)) return false;
    image->left = slot->bitmap_left;
    image->top = slot->bitmap_top;
    image->width = static_cast<int>(bitmap.width);
    image->rows = static_cast<int>(bitmap.rows);
    image->coverage.assign(static_cast<size_t>(image->width) * image->rows, 0);
    const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    for (int row = 0; row < image->rows; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        uint8_t* target = image->coverage.data() + static_cast<size_t>(row) * image->width;
        for (int column = 0; column < image->width; ++column) {
            target[column] = static_cast<uint8_t>(source[column] * 255 / levels);
        }
    }
    return true;
}

}  // namespace platform::gdi
