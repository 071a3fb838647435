// Feeds arbitrary byte strings, flags and positions to CTextureFont::DrawString
// on a recording device whose vertex buffer is exactly the font's 9600 bytes,
// so AddressSanitizer stops any vertex written past it. The atlas is built
// once, for real, through the GDI layer.
//
// Input: 4 bytes of flags, 4 bytes each of x and y (raw floats, NaN and
// infinities included), then the text (up to the first zero byte).
#include "platform/testing/RecordingDevice.h"
#include "text/CTextureFont.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using platform::testing::RecordingDevice;

void Check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "draw_string_fuzz: %s\n", what);
    std::abort();
}

// Neither of the filters the text sets (anisotropic), so a leak shows.
constexpr DWORD CallerMinFilter = 3;

struct World {
    World()
    {
        Check(font.BuildAtlas(&device) == S_OK, "the atlas could not be built (is any font installed?)");
        Check(font.CreateBatchResources() == S_OK, "the drawing resources could not be made");
        Check(device.vertexBuffers.size() == 1 && device.vertexBuffers[0]->bytes.size() == 9600,
              "the vertex buffer is not the font's 9600 bytes");
        // Shrink the backing store to its exact size so any write past it is caught.
        device.vertexBuffers[0]->bytes.shrink_to_fit();
        device.BeginScene();  // text is drawn inside a frame's scene
        device.SetRenderState(D3DRS_ZENABLE, TRUE);
        device.SetSamplerState(0, D3DSAMP_MINFILTER, CallerMinFilter);
        // The first draw settles every state the blocks hold; from then on
        // each draw must leave them exactly as it found them.
        font.DrawString(0.0f, 0.0f, 0xFFFFFFFF, "", 0);
        callerState = device.state;
        Check(callerState.renderStates[D3DRS_ZENABLE] == TRUE &&
                  callerState.samplerStates[{0, D3DSAMP_MINFILTER}] == CallerMinFilter,
              "the first draw did not restore the caller's states");
    }

    RecordingDevice device;
    CTextureFont font{"Times New Roman", 16, 0};
    platform::testing::DeviceState callerState;
};

World& TheWorld()
{
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& world = TheWorld();
    RecordingDevice& device = world.device;
    if (size < 12) return 0;
    DWORD flags;
    float x, y;
    std::memcpy(&flags, data, 4);
    std::memcpy(&x, data + 4, 4);
    std::memcpy(&y, data + 8, 4);
    // The text lives in its own allocation, ending at its terminator, so a
    // read past the end is caught too.
    const std::string text(reinterpret_cast<const char*>(data + 12), size - 12);

    device.ClearLog();
    device.draws.clear();
    const HRESULT result = world.font.DrawString(x, y, 0xFFFFFFFF, text.c_str(), flags);

    Check(result == S_OK, "DrawString failed on a built font");
    Check(!device.vertexBuffers[0]->locked, "the vertex buffer was left locked");
    // Glyphs in 32..127 before the first zero byte, spaces excepted, each draw six vertices.
    size_t glyphs = 0;
    for (const char* p = text.c_str(); *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch > 32 && ch <= CTextureFont::LastChar) ++glyphs;
    }
    size_t triangles = 0;
    for (const RecordingDevice::Draw& draw : device.draws) {
        Check(draw.startVertex == 0 && draw.primitiveCount > 0 && draw.primitiveCount <= 100,
              "a batch outside 1..100 triangles");
        triangles += draw.primitiveCount;
        // Every corner comes from a glyph rectangle of the atlas: a read off
        // the table would bring texture coordinates from elsewhere.
        Check(draw.vertices.size() == draw.primitiveCount * 3 * sizeof(FontVertex), "a draw's vertices are missing");
        for (size_t at = 0; at < draw.vertices.size(); at += sizeof(FontVertex)) {
            FontVertex v;
            std::memcpy(&v, draw.vertices.data() + at, sizeof v);
            Check(v.tu >= 0.0f && v.tu <= 1.0f && v.tv >= 0.0f && v.tv <= 1.0f, "a texture coordinate off the atlas");
            Check(v.z == 0.9f && v.rhw == 1.0f && v.colour == 0xFFFFFFFF, "a vertex not written in full");
        }
    }
    Check(triangles == 2 * glyphs, "the triangles drawn do not match the glyphs of the text");
    Check(device.state.renderStates == world.callerState.renderStates &&
              device.state.stageStates == world.callerState.stageStates &&
              device.state.samplerStates == world.callerState.samplerStates &&
              device.state.textures == world.callerState.textures,
          "the caller's states were not restored");
    return 0;
}
