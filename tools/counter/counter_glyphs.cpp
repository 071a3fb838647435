// Writes the glyph table that tools/lib/read_counter.py reads the frame-rate
// counter with: the counter's own font (O_CTimer, as CGame makes it) built by
// this platform's GDI into its atlas, and each character the counter can
// show drawn through CTextureFont::DrawString. A recording device keeps the
// quads and the atlas, so no window or display is needed; the browser's
// build is a page of its own (tools/lib/web/counter_glyphs.js runs it).
//   counter_glyphs OUTPUT.txt
//
// The table, in text:
//   counter-glyphs 1
//   glyph CHAR advance A left L top T width W height H
//   H rows of W hexadecimal digits: the atlas alpha (0-15) under the quad
// L and T place the quad's top-left pixel relative to the pen, A moves the
// pen to the next character, all in whole pixels.
#include "platform/testing/RecordingDevice.h"
#include "text/O_CTimer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::testing::RecordingDevice;

// What "%3.3f" prints for a finite positive rate.
constexpr char kCharacters[] = "0123456789.";

// CGame::Setup's counter: white, at the top-left, 16 points.
constexpr D3DCOLOR kColour = 0xFFFFFFFF;
constexpr UINT kPointSize = 16;

struct Quad {
    float left, top, right, bottom;  // screen, as given to the device
    float uLeft, vTop, uRight, vBottom;
};

// The quads of one DrawString call, in the order drawn.
bool DrawnQuads(RecordingDevice& device, O_CTimer& timer, const char* text, std::vector<Quad>* quads)
{
    std::snprintf(timer.text, sizeof timer.text, "%s", text);
    device.draws.clear();
    if (!timer.Render()) return false;
    quads->clear();
    for (const RecordingDevice::Draw& draw : device.draws) {
        const auto* v = reinterpret_cast<const FontVertex*>(draw.vertices.data());
        const size_t count = draw.vertices.size() / sizeof(FontVertex);
        // Two triangles per glyph: v[1] is the top-left, v[2] the bottom-right.
        for (size_t i = 0; i + 6 <= count; i += 6) {
            quads->push_back({v[i + 1].x, v[i + 1].y, v[i + 2].x, v[i + 2].y, v[i + 1].tu, v[i + 1].tv, v[i + 2].tu,
                              v[i + 2].tv});
        }
    }
    return true;
}

// A quad edge at pixel boundary p - 0.5 (Direct3D 9's pixel centres lie on
// whole coordinates) starts at pixel p.
long Pixel(float edge) { return std::lround(static_cast<double>(edge) + 0.5); }

long Texel(float coordinate, UINT size) { return std::lround(static_cast<double>(coordinate) * size); }

bool Fail(const char* what)
{
    std::fprintf(stderr, "counter_glyphs: %s\n", what);
    return false;
}

bool WriteTable(std::FILE* out, RecordingDevice& device, O_CTimer& timer)
{
    CTextureFont& font = *timer.font;
    if (device.textures.empty()) return Fail("the font made no atlas");
    const platform::testing::RecordingTexture& atlas = *device.textures.front();
    if (atlas.format != D3DFMT_A4R4G4B4) return Fail("the atlas is not A4R4G4B4");

    std::fprintf(out, "counter-glyphs 1\n");
    std::vector<Quad> one, two;
    for (const char* c = kCharacters; *c; ++c) {
        const char single[2] = {*c, '\0'};
        const char pair[3] = {*c, *c, '\0'};
        if (!DrawnQuads(device, timer, single, &one) || one.size() != 1) return Fail("a glyph drew no quad");
        if (!DrawnQuads(device, timer, pair, &two) || two.size() != 2) return Fail("two glyphs drew no two quads");
        const Quad& q = one[0];
        const long left = Pixel(q.left), top = Pixel(q.top);
        const long width = Pixel(q.right) - left, height = Pixel(q.bottom) - top;
        const long u0 = Texel(q.uLeft, font.atlasWidth), v0 = Texel(q.vTop, font.atlasHeight);
        // The reader copies texels to pixels one to one: a scaled atlas
        // (a device with small textures) would need the device's sampling.
        if (Texel(q.uRight, font.atlasWidth) - u0 != width || Texel(q.vBottom, font.atlasHeight) - v0 != height)
            return Fail("the glyph quads are not one pixel per texel");
        const long advance = Pixel(two[1].left) - Pixel(two[0].left);
        const long penX = std::lround(timer.x), penY = std::lround(timer.y);
        std::fprintf(out, "glyph %c advance %ld left %ld top %ld width %ld height %ld\n", *c, advance, left - penX,
                     top - penY, width, height);
        for (long y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const WORD*>(atlas.bytes.data() + (v0 + y) * atlas.pitch);
            std::string hex;
            for (long x = 0; x < width; ++x) hex += "0123456789abcdef"[(row[u0 + x] >> 12) & 0xF];
            std::fprintf(out, "%s\n", hex.c_str());
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: counter_glyphs OUTPUT.txt\n");
        return 2;
    }
    RecordingDevice device;
    device.inScene = true;  // draws are kept only inside a scene
    O_CTimer timer(kColour, 0.0f, 0.0f, kPointSize);
    if (!timer.Init(&device)) {
        std::fprintf(stderr, "counter_glyphs: the counter's font could not be made\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "counter_glyphs: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = WriteTable(out, device, timer);
    if (std::fclose(out) != 0 || !written) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
