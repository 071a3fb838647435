// Text extents against drawn ink (text_ink.h).
#include "text_ink.h"

#include <algorithm>
#include <cstdio>

namespace text_ink {
namespace {

constexpr int kLongestString = 4096;  // pixels: the printable characters at 48 pixels fit

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Blank columns the extent may hold beside the ink on either side: the side
// bearings of the glyphs at each end, a quarter of the em at most in the
// typefaces checked (a digit "1", a grave accent).
int MostSlack(const FaceMetrics& face) { return std::max(2, face.em / 4); }

// Columns of ink past either end of the extent: a glyph's outline may reach
// past its advance (the hook of "j", the bar of "_", the serifs of a hinted
// "W"), and its antialiased edge a pixel further, as in GDI's own fonts; the
// atlas leaves a margin of three tenths of a cell around each glyph for it.
int MostOverhang(const FaceMetrics& face) { return (face.em + 15) / 16; }

}  // namespace

TextTarget::TextTarget(const char* family, int fontHeight, LONG width, LONG height)
{
    dc = CreateCompatibleDC(nullptr);
    font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, family);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc == nullptr || font == nullptr || bitmap == nullptr) return;
    oldFont = SelectObject(dc, font);
    oldBitmap = SelectObject(dc, bitmap);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    pixels = static_cast<uint32_t*>(bits);
    this->width = width;
    rows = height < 0 ? -height : height;
}

bool TextTarget::Release()
{
    bool released = true;
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (oldBitmap != nullptr) SelectObject(dc, oldBitmap);
    if (bitmap != nullptr) released = DeleteObject(bitmap) && released;
    if (font != nullptr) released = DeleteObject(font) && released;
    if (dc != nullptr) released = DeleteDC(dc) && released;
    dc = nullptr;
    font = nullptr;
    bitmap = nullptr;
    oldFont = oldBitmap = nullptr;
    pixels = nullptr;
    return released;
}

Probe::Probe(const char* family, int height)
{
    // The cell decides the margin, so the font is measured first.
    TextTarget measure(family, height, 1, -1);
    SIZE cell{};
    if (!measure.Ready() || !GetTextExtentPoint32A(measure.dc, "x", 1, &cell)) return;
    margin_ = 2 * std::max<int>(cell.cy, 4);
    target_ = std::make_unique<TextTarget>(family, height, kLongestString + 2 * margin_, -(cell.cy + 2 * margin_));
}

bool Probe::Measure(const std::string& text, Measured* out)
{
    *out = Measured{};
    const int length = static_cast<int>(text.size());
    if (!Ready() || !GetTextExtentPoint32A(target_->dc, text.c_str(), length, &out->extent)) return false;
    if (out->extent.cx > kLongestString) return false;
    const int width = target_->width;
    const int rows = target_->rows;
    const uint32_t* pixels = target_->pixels;
    std::fill(target_->pixels, target_->pixels + static_cast<size_t>(width) * rows, 0u);
    // White on black: every pixel the text touches is no longer black.
    if (!ExtTextOutA(target_->dc, margin_, margin_, ETO_OPAQUE, nullptr, text.c_str(), static_cast<UINT>(length),
                     nullptr)) {
        return false;
    }
    RECT& ink = out->ink;
    ink = {width, rows, -1, -1};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu) != 0) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
        }
    }
    out->inked = ink.right > 0;
    if (!out->inked) {
        ink = {};
        return true;
    }
    ink.left -= margin_;
    ink.right -= margin_;
    ink.top -= margin_;
    ink.bottom -= margin_;
    return true;
}

std::vector<std::string> Faults(const std::string& text, const Measured& measured, const FaceMetrics& face)
{
    std::vector<std::string> faults;
    const auto fault = [&](const char* format, long a, long b) {
        char line[160];
        std::snprintf(line, sizeof line, format, a, b);
        faults.push_back(Quoted(text) + ": " + line);
    };
    const SIZE& extent = measured.extent;
    const RECT& ink = measured.ink;
    if (extent.cy != face.ascent + face.descent) {
        fault("extent height %ld, the face's ascent + descent is %ld", extent.cy, face.ascent + face.descent);
    }
    if (extent.cx <= 0) fault("extent width %ld for a string of %ld characters", extent.cx, long(text.size()));
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (blank) {
        if (measured.inked) fault("spaces inked columns %ld to %ld", ink.left, ink.right - 1);
        return faults;
    }
    if (!measured.inked) {
        fault("nothing drawn in an extent %ld wide, %ld high", extent.cx, extent.cy);
        return faults;
    }
    const int overhang = MostOverhang(face);
    if (-ink.left > overhang) fault("ink %ld columns left of the pen, more than %ld", -ink.left, overhang);
    if (ink.right - extent.cx > overhang) {
        fault("ink %ld columns right of the extent, more than %ld", ink.right - extent.cx, overhang);
    }
    if (ink.top < 0) fault("ink %ld rows above the cell (%ld high)", -ink.top, extent.cy);
    if (ink.bottom > extent.cy) fault("ink %ld rows below the cell (%ld high)", ink.bottom - extent.cy, extent.cy);
    const int slack = MostSlack(face);
    if (ink.left > slack) fault("%ld blank columns before the ink, more than %ld", ink.left, slack);
    if (extent.cx - ink.right > slack) {
        fault("%ld blank columns after the ink, more than %ld", extent.cx - ink.right, slack);
    }
    return faults;
}

std::vector<std::string> Strings()
{
    std::vector<std::string> strings = {"W", "x", "fps 60.00"};
    std::string printable;
    for (char c = 32; c <= 126; ++c) {
        strings.emplace_back(1, c);
        printable += c;
    }
    // Without the space in front, which would count as blank columns.
    strings.push_back(printable.substr(1));
    return strings;
}

std::vector<std::string> CheckFace(Probe& probe, const FaceMetrics& face, std::string* report)
{
    std::vector<std::string> faults;
    if (!probe.Ready()) return {"no font, context or DIB section to draw into"};
    int mostBefore = 0, mostAfter = 0, mostOver = 0;
    Measured x{}, all{};
    for (const std::string& text : Strings()) {
        Measured measured;
        if (!probe.Measure(text, &measured)) {
            faults.push_back(Quoted(text) + ": GDI refused to measure or draw it");
            continue;
        }
        const std::vector<std::string> found = Faults(text, measured, face);
        faults.insert(faults.end(), found.begin(), found.end());
        if (measured.inked) {
            mostBefore = std::max<int>(mostBefore, measured.ink.left);
            mostAfter = std::max<int>(mostAfter, measured.extent.cx - measured.ink.right);
            mostOver = std::max<int>({mostOver, -measured.ink.left, measured.ink.right - measured.extent.cx});
        }
        if (text == "x") x = measured;
        if (text.size() > 90) all = measured;
    }
    // The baseline lies ascent rows down the cell: "x" stands on it, with a
    // row of antialiasing below at most.
    if (x.inked && (x.ink.bottom < face.ascent || x.ink.bottom > face.ascent + 1)) {
        faults.push_back("\"x\": ink ends " + std::to_string(x.ink.bottom) + " rows down, the baseline is " +
                         std::to_string(face.ascent));
    }
    if (report != nullptr) {
        char line[240];
        std::snprintf(line, sizeof line,
                      "cell %ld (ascent %d + descent %d), \"x\" %ldx%ld inked to row %ld, printable %ld wide inked "
                      "rows %ld-%ld; blank columns at most %d before and %d after the ink, ink outside by %d",
                      long(x.extent.cy), face.ascent, face.descent, long(x.extent.cx), long(x.extent.cy),
                      long(x.ink.bottom), long(all.extent.cx), long(all.ink.top), long(all.ink.bottom), mostBefore,
                      mostAfter, mostOver);
        *report = line;
    }
    return faults;
}

}  // namespace text_ink
