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
// clang-format on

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
    }
    std::printf("%d faults\n", faults);
    return faults == 0 ? 0 : 1;
}
