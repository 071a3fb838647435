// The text-extent check of tests/gdi/text_ink.h on the browser's GDI (Canvas 2D
// measures and draws the glyphs), as a page: it writes one line a size and
// one a fault to the console and exits with 0 when there are none. The
// face's ascent and descent come from the browser's font engine, asked here
// and not through the layer.
#include "tests/gdi/text_ink.h"

#include <emscripten.h>

#include <cstdio>

// clang-format off
// The face's ascent and descent at `em` pixels, rounded up as GDI's cell
// is. The browser reports them rounded to whole pixels at the size asked
// for, so they are asked for at 1000 pixels and scaled.
EM_JS(void, page_face_bounds, (const char* family, int em, int* ascent, int* descent), {
    const context = document.createElement('canvas').getContext('2d');
    context.font = '1000px "' + UTF8ToString(family) + '"';
    const metrics = context.measureText('Hg');
    HEAP32[ascent >> 2] = Math.ceil(em * metrics.fontBoundingBoxAscent / 1000 - 1e-6);
    HEAP32[descent >> 2] = Math.ceil(em * metrics.fontBoundingBoxDescent / 1000 - 1e-6);
});
// The sum of the browser's advances of each character of `text` at `em`
// pixels, each rounded to the nearest pixel (`rounded`) and rounded down
// (`floored`): GDI's advances are whole pixels, the nearest to the face's.
EM_JS(void, page_advance_sums, (const char* family, int em, const char* text, int* rounded, int* floored), {
    const context = document.createElement('canvas').getContext('2d');
    context.font = em + 'px "' + UTF8ToString(family) + '"';
    let near = 0, down = 0;
    for (const ch of UTF8ToString(text)) {
        const width = context.measureText(ch).width;
        near += Math.round(width);
        down += Math.floor(width);
    }
    HEAP32[rounded >> 2] = near;
    HEAP32[floored >> 2] = down;
});
// clang-format on

namespace {

// Each string's extent is the sum of its characters' rounded advances. At
// least one string must have an advance with half a pixel or more left
// over, or rounding down would pass too.
int CheckRoundedAdvances(const char* family, int em)
{
    text_ink::TextTarget target(family, -em, 1, -1);
    if (!target.Ready()) {
        std::printf("fault: em %d: no context to measure in\n", em);
        return 1;
    }
    int faults = 0;
    bool halfSeen = false;
    for (const std::string& text : text_ink::Strings()) {
        SIZE extent{};
        if (!GetTextExtentPoint32A(target.dc, text.c_str(), static_cast<int>(text.size()), &extent)) {
            std::printf("fault: em %d: \"%s\" not measured\n", em, text.c_str());
            ++faults;
            continue;
        }
        int rounded = 0;
        int floored = 0;
        page_advance_sums(family, em, text.c_str(), &rounded, &floored);
        halfSeen = halfSeen || rounded != floored;
        if (extent.cx != rounded) {
            std::printf("fault: em %d: \"%s\" is %ld wide, its rounded advances %d (rounded down %d)\n", em,
                        text.c_str(), static_cast<long>(extent.cx), rounded, floored);
            ++faults;
        }
    }
    if (!halfSeen) {
        std::printf("fault: em %d: no advance with half a pixel left over, rounding goes unchecked\n", em);
        ++faults;
    }
    return faults;
}

}  // namespace

int main()
{
    const char* family = "Times New Roman";
    int faults = 0;
    for (int em : {16, 21, 48}) {
        text_ink::FaceMetrics face{0, 0, em};
        page_face_bounds(family, em, &face.ascent, &face.descent);
        text_ink::Probe probe(family, -em);
        std::string report;
        for (const std::string& fault : text_ink::CheckFace(probe, face, &report)) {
            std::printf("fault: em %d: %s\n", em, fault.c_str());
            ++faults;
        }
        std::printf("em %d: %s\n", em, report.c_str());
        faults += CheckRoundedAdvances(family, em);
    }
    std::printf("%d faults\n", faults);
    return faults == 0 ? 0 : 1;
}
