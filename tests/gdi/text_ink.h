// Text extents against drawn ink: measures strings with GetTextExtentPoint32A,
// draws them with ExtTextOutA into a DIB section and finds the pixels they
// inked. Plain C++ with no test framework, so that the desktop's tests and
// the browser's page (tests/web) run the same check on their own GDI.
#pragma once

#include "platform/gdi.h"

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

// A memory context with a font and a DIB section large enough for the
// longest string checked, with room around it for ink outside the extent.
class Probe {
public:
    Probe(const char* family, int height);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool Ready() const { return bits_ != nullptr; }
    // False when GDI refuses to measure or draw.
    bool Measure(const std::string& text, Measured* out);
    HDC Context() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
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
