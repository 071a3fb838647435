// Text extents against drawn ink: measures strings with GetTextExtentPoint32A,
// draws them with ExtTextOutA into a DIB section and finds the pixels they
// inked. Plain C++ with no test framework, so that the desktop's tests and
// the browser's page (tests/web) run the same check on their own GDI.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace text_ink {

// A string's extent and the box of its ink, relative to the point it was
// drawn at (right and bottom exclusive); no box for a string without ink.
struct Measured {
    SIZE extent{};
    bool inked = false;
    RECT ink{};
};

// The face as the platform's own font engine reports it, found by the caller
// apart from the layer: the cell GDI reports must be ascent + descent.
struct FaceMetrics {
    int ascent = 0;
    int descent = 0;
    int em = 0;  // pixels per em: the scale of what counts as slack
};

// A memory context with a font and a 32-bit DIB section selected, white text
// on black, top-left aligned; the section is top-down for a negative height.
class TextTarget {
public:
    TextTarget(const char* family, int fontHeight, LONG width, LONG height);
    ~TextTarget() { Release(); }
    TextTarget(const TextTarget&) = delete;
    TextTarget& operator=(const TextTarget&) = delete;

    bool Ready() const { return pixels != nullptr; }
    // Selects the context's own objects back and deletes everything; false if
    // GDI refused any of it. Done at the latest by the destructor.
    bool Release();

    HDC dc = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;
    int rows = 0;
};

// A target large enough for the longest string checked, with room around it
// for ink outside the extent.
class Probe {
public:
    Probe(const char* family, int height);

    bool Ready() const { return target_ && target_->Ready(); }
    // False when GDI refuses to measure or draw.
    bool Measure(const std::string& text, Measured* out);

private:
    std::unique_ptr<TextTarget> target_;
    int margin_ = 0;
};

// What disagrees between one string's extent and its ink; empty when the ink
// lies within the extent (but for a glyph's own overhang, a sixteenth of the
// em), the extent is not much wider than the ink (a quarter of the em on
// either side), and the cell is the face's ascent + descent.
std::vector<std::string> Faults(const std::string& text, const Measured& measured, const FaceMetrics& face);

// The strings checked: "W", "x", "fps 60.00", every printable ASCII character
// the glyph atlas holds (32..126) on its own, and all but the space in one.
std::vector<std::string> Strings();

// Runs Faults over Strings() and checks that "x" sits on the baseline.
// `report`, if given, receives one line of what was measured.
std::vector<std::string> CheckFace(Probe& probe, const FaceMetrics& face, std::string* report = nullptr);

}  // namespace text_ink
