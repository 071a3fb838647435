// Memory device contexts, fonts, 32-bit DIB sections and text output: the
// part of GDI that rasterising a font into a bitmap needs.
//
// Handles are the addresses of objects kept in one table; a handle that is
// not in the table is refused, so a stale or foreign handle fails instead of
// crashing. Implemented: MM_TEXT only, top-left text alignment, an opaque
// background (GDI's default background mode), 32 bpp BI_RGB DIB sections
// (top-down or bottom-up). Not implemented: other mapping modes, clip
// regions, file-mapped sections, drawing into the default 1x1 bitmap beyond
// its one pixel. The default font of a new context is a placeholder with no
// typeface: measuring or drawing with it fails until a real font is selected.
#include "font_face.h"
#include "gdi_api.h"
#include "platform/portable/test_access.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::gdi {
namespace {

constexpr int kLogPixelsX = 88;
constexpr int kScreenDpi = 96;
constexpr LONG kLargestDibSide = 16384;
constexpr int64_t kLargestDibPixels = int64_t{1} << 26;  // 256 MiB at 4 bytes a pixel

struct DeviceContext;

struct GdiObject {
    enum class Kind { Font, Bitmap };
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    Kind kind;
    DeviceContext* owner = nullptr;  // set for a context's own default objects
    int selections = 0;              // contexts that have it selected
};

struct Font : GdiObject {
    explicit Font(std::unique_ptr<FontFace> f) : GdiObject(Kind::Font), face(std::move(f)) {}
    std::unique_ptr<FontFace> face;  // null for the placeholder default font
};

struct Bitmap : GdiObject {
    Bitmap(LONG w, LONG h, bool down) : GdiObject(Kind::Bitmap), width(w), height(h), topDown(down)
    {
        pixels.reset(new uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)]());
    }
    uint32_t* Row(LONG y) { return pixels.get() + static_cast<size_t>(topDown ? y : height - 1 - y) * width; }

    LONG width;
    LONG height;
    bool topDown;
    std::unique_ptr<uint32_t[]> pixels;
};

struct DeviceContext {
    DeviceContext() : defaultFont(nullptr), defaultBitmap(1, 1, true)
    {
        defaultFont.owner = this;
        defaultBitmap.owner = this;
        font = &defaultFont;
        bitmap = &defaultBitmap;
        font->selections = bitmap->selections = 1;
    }
    Font defaultFont;
    Bitmap defaultBitmap;
    Font* font;
    Bitmap* bitmap;
    COLORREF textColour = 0x00000000;
    COLORREF backgroundColour = 0x00FFFFFF;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int mapMode = MM_TEXT;
};

struct Seams {
    std::function<BOOL(HDC, LPCSTR, int, SIZE*)> textExtent;
    std::function<BOOL(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*)> textOut;
    std::function<int(HDC, int)> deviceCaps;
    std::function<bool(int, int, DWORD, LPCSTR)> createFontHook;
};

class Table {
public:
    static Table& Get()
    {
        static Table table;
        return table;
    }

    std::recursive_mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<DeviceContext>> contexts;
    std::unordered_map<const void*, std::unique_ptr<GdiObject>> objects;
    Seams seams;

    DeviceContext* Context(HDC dc)
    {
        auto found = contexts.find(dc);
        return found == contexts.end() ? nullptr : found->second.get();
    }
    // A created object, or a context's own default object.
    GdiObject* Object(HGDIOBJ handle)
    {
        if (handle == nullptr) return nullptr;
        auto found = objects.find(handle);
        if (found != objects.end()) return found->second.get();
        for (auto& [key, context] : contexts) {
            if (handle == &context->defaultFont) return &context->defaultFont;
            if (handle == &context->defaultBitmap) return &context->defaultBitmap;
        }
        return nullptr;
    }
    template <class Handle>
    Handle Add(std::unique_ptr<GdiObject> object)
    {
        GdiObject* raw = object.get();
        objects.emplace(raw, std::move(object));
        return reinterpret_cast<Handle>(raw);
    }
};

using Lock = std::lock_guard<std::recursive_mutex>;

uint32_t DibPixel(COLORREF colour)
{
    // COLORREF is 0x00BBGGRR; a DIB pixel is B, G, R, X in memory.
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

void FillRect(Bitmap& bitmap, LONG left, LONG top, LONG right, LONG bottom, uint32_t pixel)
{
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min(right, bitmap.width);
    bottom = std::min(bottom, bitmap.height);
    if (left >= right) return;
    for (LONG y = top; y < bottom; ++y) {
        std::fill(bitmap.Row(y) + left, bitmap.Row(y) + right, pixel);
    }
}

uint32_t Blend(uint32_t under, uint32_t over, unsigned coverage)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        result |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

void DrawGlyph(Bitmap& bitmap, const GlyphImage& glyph, int64_t penX, int64_t baseline, uint32_t pixel)
{
    const int64_t left = penX + glyph.left;
    const int64_t top = baseline - glyph.top;
    for (int row = 0; row < glyph.rows; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= bitmap.height) continue;
        uint32_t* target = bitmap.Row(static_cast<LONG>(y));
        const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
        for (int column = 0; column < glyph.width; ++column) {
            const int64_t x = left + column;
            if (x < 0 || x >= bitmap.width || coverage[column] == 0) continue;
            target[x] = Blend(target[x], pixel, coverage[column]);
        }
    }
}

}  // namespace
}  // namespace platform::gdi

using platform::gdi::Bitmap;
using platform::gdi::DeviceContext;
using platform::gdi::Font;
using platform::gdi::GdiObject;
using platform::gdi::Table;
using Lock = platform::gdi::Lock;

namespace platform::seams {

void SetTextExtent(std::function<BOOL(HDC dc, LPCSTR text, int length, SIZE* size)> textExtent)
{
    Lock lock(Table::Get().mutex);
    Table::Get().seams.textExtent = std::move(textExtent);
}

void SetTextOut(
    std::function<BOOL(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)>
        textOut)
{
    Lock lock(Table::Get().mutex);
    Table::Get().seams.textOut = std::move(textOut);
}

void SetDeviceCaps(std::function<int(HDC dc, int index)> deviceCaps)
{
    Lock lock(Table::Get().mutex);
    Table::Get().seams.deviceCaps = std::move(deviceCaps);
}

void SetCreateFontHook(std::function<bool(int height, int weight, DWORD italic, LPCSTR faceName)> hook)
{
    Lock lock(Table::Get().mutex);
    Table::Get().seams.createFontHook = std::move(hook);
}

void* SelectedBitmapBits(HDC dc)
{
    Lock lock(Table::Get().mutex);
    DeviceContext* context = Table::Get().Context(dc);
    return context == nullptr ? nullptr : context->bitmap->pixels.get();
}

}  // namespace platform::seams

HDC WINAPI CreateCompatibleDC(HDC reference)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    // Every context here is a memory context; a reference context only has to be real.
    if (reference != nullptr && table.Context(reference) == nullptr) return nullptr;
    auto context = std::make_unique<DeviceContext>();
    HDC handle = reinterpret_cast<HDC>(context.get());
    table.contexts.emplace(handle, std::move(context));
    return handle;
}

BOOL WINAPI DeleteDC(HDC dc)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    auto found = table.contexts.find(dc);
    if (found == table.contexts.end()) return FALSE;
    // Objects still selected are let go, not deleted: their creator deletes them.
    --found->second->font->selections;
    --found->second->bitmap->selections;
    table.contexts.erase(found);
    return TRUE;
}

int WINAPI SetMapMode(HDC dc, int mode)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    DeviceContext* context = table.Context(dc);
    if (context == nullptr || mode != MM_TEXT) return 0;
    return std::exchange(context->mapMode, mode);
}

int WINAPI GetDeviceCaps(HDC dc, int index)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    if (table.seams.deviceCaps) return table.seams.deviceCaps(dc, index);
    if (table.Context(dc) == nullptr) return 0;
    return index == LOGPIXELSY || index == platform::gdi::kLogPixelsX ? platform::gdi::kScreenDpi : 0;
}

int WINAPI MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    const int64_t product = int64_t{number} * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t magnitude = product < 0 ? uint64_t(-(product + 1)) + 1 : uint64_t(product);
    const uint64_t divisor = denominator < 0 ? uint64_t(-(int64_t{denominator})) : uint64_t(denominator);
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;  // halves round away from zero
    if (quotient > (negative ? uint64_t{1} + INT_MAX : uint64_t{INT_MAX})) return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(quotient)) : static_cast<int>(quotient);
}

HFONT WINAPI CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD, LPCSTR faceName)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    if (table.seams.createFontHook && !table.seams.createFontHook(height, weight, italic, faceName)) return nullptr;
    platform::gdi::FontRequest request;
    // GDI reads at most 31 characters of a face name; none leaves the choice to the mapper.
    if (faceName != nullptr) request.family.assign(faceName, std::find(faceName, faceName + 31, '\0'));
    request.height = height;
    request.weight = weight == 0 ? FW_NORMAL : weight;
    request.italic = italic != 0;
    auto face = platform::gdi::FontFace::Create(request);
    if (!face) return nullptr;
    return table.Add<HFONT>(std::make_unique<Font>(std::move(face)));
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    DeviceContext* context = table.Context(dc);
    GdiObject* object = table.Object(handle);
    if (context == nullptr || object == nullptr) return nullptr;
    if (object->owner != nullptr && object->owner != context) return nullptr;
    GdiObject* previous = nullptr;
    if (object->kind == GdiObject::Kind::Font) {
        previous = std::exchange(context->font, static_cast<Font*>(object));
    } else {
        // A bitmap can be selected into one context at a time.
        if (object->selections > 0 && context->bitmap != object) return nullptr;
        previous = std::exchange(context->bitmap, static_cast<Bitmap*>(object));
    }
    --previous->selections;
    ++object->selections;
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    auto found = table.objects.find(handle);
    // Default objects belong to their context; a selected object must be deselected first.
    if (found == table.objects.end() || found->second->selections > 0) return FALSE;
    table.objects.erase(found);
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    if (table.seams.textExtent) return table.seams.textExtent(dc, text, length, size);
    DeviceContext* context = table.Context(dc);
    if (context == nullptr || size == nullptr || length < 0 || (length > 0 && text == nullptr)) return FALSE;
    platform::gdi::FontFace* face = context->font->face.get();
    if (face == nullptr) return FALSE;
    int64_t width = 0;
    for (int i = 0; i < length; ++i) {
        int advance = 0;
        if (!face->Advance(static_cast<unsigned char>(text[i]), &advance)) return FALSE;
        width += advance;
    }
    if (width > INT32_MAX) return FALSE;
    size->cx = static_cast<LONG>(width);
    size->cy = face->CellHeight();
    return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    using platform::gdi::kLargestDibPixels;
    using platform::gdi::kLargestDibSide;
    Table& table = Table::Get();
    Lock lock(table.mutex);
    if (bits != nullptr) *bits = nullptr;
    if (dc != nullptr && table.Context(dc) == nullptr) return nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
        header.biCompression != BI_RGB) {
        return nullptr;
    }
    const LONG width = header.biWidth;
    const int64_t height = header.biHeight < 0 ? -int64_t{header.biHeight} : int64_t{header.biHeight};
    if (width <= 0 || height == 0 || width > kLargestDibSide || height > kLargestDibSide ||
        int64_t{width} * height > kLargestDibPixels) {
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>(width, static_cast<LONG>(height), header.biHeight < 0);
    if (bits != nullptr) *bits = bitmap->pixels.get();
    return table.Add<HBITMAP>(std::move(bitmap));
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    DeviceContext* context = table.Context(dc);
    return context == nullptr ? 0xFFFFFFFFu : std::exchange(context->textColour, colour & 0x00FFFFFFu);
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    DeviceContext* context = table.Context(dc);
    return context == nullptr ? 0xFFFFFFFFu : std::exchange(context->backgroundColour, colour & 0x00FFFFFFu);
}

UINT WINAPI SetTextAlign(HDC dc, UINT align)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    DeviceContext* context = table.Context(dc);
    // Only the top-left alignment is drawn; others are refused rather than misdrawn.
    if (context == nullptr || align != (TA_LEFT | TA_TOP | TA_NOUPDATECP)) return 0xFFFFFFFFu;
    return std::exchange(context->textAlign, align);
}

BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)
{
    Table& table = Table::Get();
    Lock lock(table.mutex);
    if (table.seams.textOut) return table.seams.textOut(dc, x, y, options, rect, text, length, dx);
    DeviceContext* context = table.Context(dc);
    if (context == nullptr || (length > 0 && text == nullptr) || length > INT_MAX) return FALSE;
    platform::gdi::FontFace* face = context->font->face.get();
    if (face == nullptr) return FALSE;
    Bitmap& target = *context->bitmap;

    std::vector<int> advances(length);
    int64_t extent = 0;
    for (UINT i = 0; i < length; ++i) {
        if (dx != nullptr) {
            advances[i] = dx[i];
        } else if (!face->Advance(static_cast<unsigned char>(text[i]), &advances[i])) {
            return FALSE;
        }
        extent += advances[i];
    }

    // The background goes down first so that a glyph reaching into its
    // neighbour's cell is not painted over by that cell.
    const uint32_t background = platform::gdi::DibPixel(context->backgroundColour);
    if ((options & ETO_OPAQUE) != 0 && rect != nullptr) {
        platform::gdi::FillRect(target, rect->left, rect->top, rect->right, rect->bottom, background);
    }
    const auto clampLong = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    platform::gdi::FillRect(target, x, y, clampLong(int64_t{x} + extent), clampLong(int64_t{y} + face->CellHeight()),
                            background);

    const uint32_t foreground = platform::gdi::DibPixel(context->textColour);
    const int64_t baseline = int64_t{y} + face->Ascent();
    int64_t pen = x;
    platform::gdi::GlyphImage glyph;
    for (UINT i = 0; i < length; ++i) {
        if (!face->Render(static_cast<unsigned char>(text[i]), &glyph)) return FALSE;
        platform::gdi::DrawGlyph(target, glyph, pen, baseline, foreground);
        pen += advances[i];
    }
    return TRUE;
}
