/*
 * Checks CTextureFont's DrawString, and the vertex buffer and state blocks it draws with, by
 * comparing what a fake device recorded with values worked out by hand. The fixture builds one
 * uniform font and clears the log, so names such as vb1 and sb1 and whole call lists are
 * predictable. Geometry is then read from device.draws, call order from device.log and the states
 * in force from statesAtDraw. The later tests make a font of their own where a failure or a probe
 * result must be set before CreateBatchResources runs.
 */
#include "TextFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace text_tests {
namespace {

using platform::testing::DeviceState;
using platform::testing::FakeDirect3D;

// Every glyph of the test font is 10 x 20 with margin 6: its cell (and quad)
// is 22 wide, its pen advance 10, the line height 20.
class DrawStringTest : public TextFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it puts the device inside a scene and installs the GDI hooks
        // through which BuildAtlas creates the font, measures and draws.
        TextFixture::SetUp();
        BuildUniformFont(font);
    }

    // Turns the recorded bytes of one draw back into vertices. Copying avoids reading a byte
    // buffer through a FontVertex pointer, the division drops an incomplete last vertex, and at()
    // throws if there was no such draw.
    std::vector<FontVertex> VerticesOf(size_t draw) const
    {
        const auto& bytes = device.draws.at(draw).vertices;
        std::vector<FontVertex> vertices(bytes.size() / sizeof(FontVertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(FontVertex));
        return vertices;
    }

    // A glyph is two triangles, so a count of 100 means 50 glyphs. The start vertex must be 0
    // because a batch is written from the front of the buffer again once the one before it has
    // been drawn.
    std::vector<UINT> TrianglesPerDraw() const
    {
        std::vector<UINT> counts;
        for (const auto& draw : device.draws) {
            EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
            EXPECT_EQ(draw.startVertex, 0u);
            counts.push_back(draw.primitiveCount);
        }
        return counts;
    }

    // Goes away before the device it was built on, since members of a derived class are destroyed
    // before those of the base.
    CTextureFont font{"Times New Roman", 16, 0};
};

// An empty text still runs the whole sequence, with no draw between lock and unlock. The order
// matters: sb1 must capture the caller's states before sb2 overwrites them, and its Apply comes
// last to bring them back. The stride of 28 is seven four-byte fields: x, y, z, rhw, colour, tu
// and tv.
TEST_F(DrawStringTest, EmptyStringLocksUnlocksAndRestores)
{
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "", 0), S_OK);
    EXPECT_EQ(device.log, (std::vector<std::string>{
                              "sb1.Capture()",
                              "sb2.Apply()",
                              "SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)",
                              "SetPixelShader(null)",
                              "SetStreamSource(0, vb1, 0, 28)",
                              "vb1.Lock(0, 0, D3DLOCK_DISCARD)",
                              "vb1.Unlock()",
                              "sb1.Apply()",
                          }));
}

struct BatchCase {
    std::string text;
    std::vector<UINT> triangles;
    // One more than the number of full batches, because a flush locks the buffer again at once.
    size_t locks;
};

class BatchTest : public DrawStringTest, public ::testing::WithParamInterface<BatchCase> {};

// The fiftieth glyph draws 50 * 2 = 100 triangles straight away. With exactly 50 glyphs the second
// lock stays empty and its unlock is followed by no draw, hence {100} with 2 locks; a 51st glyph
// goes out from that lock as a batch of 2 triangles. Control characters and bytes from 0x7f up add
// no quad.
TEST_P(BatchTest, FlushesAfterEveryFiftiethGlyph)
{
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, GetParam().text.c_str(), 0), S_OK);
    EXPECT_EQ(TrianglesPerDraw(), GetParam().triangles);
    EXPECT_EQ(device.Filter("vb1.Lock").size(), GetParam().locks);
    EXPECT_EQ(device.Filter("vb1.Unlock").size(), GetParam().locks);
    // Equal counts do not tell which call came last, so the final state of the buffer is checked
    // as well.
    EXPECT_FALSE(device.vertexBuffers[0]->locked);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BatchTest,
    ::testing::Values(BatchCase{"A", {2}, 1}, BatchCase{std::string(50, 'A'), {100}, 2},
                      BatchCase{std::string(51, 'A'), {100, 2}, 2}, BatchCase{std::string(100, 'A'), {100, 100}, 3},
                      BatchCase{std::string(60, ' '), {}, 1},                           // spaces draw nothing
                      BatchCase{std::string(50, 'A') + std::string(5, ' '), {100}, 2},  // spaces are not counted
                      BatchCase{"\t\r\x01\x7f\x80\xff", {}, 1}));

TEST_F(DrawStringTest, SixVerticesOfAQuad)
{
    ASSERT_EQ(font.DrawString(100.0f, 50.0f, 0x80FF0000, "A", 0), S_OK);
    // The table starts at the space, code 32, so 'A' (65) is entry 33. Its values are left u, top
    // v, right u and bottom v.
    const float* rect = font.glyphRects['A' - 32];
    // The pen starts a margin to the left and the quad half a pixel further, up as well as left:
    // 100 - 6 - 0.5 = 93.5 and 50 - 0.5 = 49.5. Adding the cell's 22 x 20 gives 115.5 and 69.5.
    const float left = 93.5f, right = 115.5f, top = 49.5f, bottom = 69.5f;
    // Both triangles run clockwise on the screen, where y grows downwards. The text states cull
    // counter-clockwise faces, so a changed vertex order could make glyphs vanish.
    const FontVertex expected[6] = {
        {left, bottom, 0.9f, 1.0f, 0x80FF0000, rect[0], rect[3]},
        {left, top, 0.9f, 1.0f, 0x80FF0000, rect[0], rect[1]},
        {right, bottom, 0.9f, 1.0f, 0x80FF0000, rect[2], rect[3]},
        {right, top, 0.9f, 1.0f, 0x80FF0000, rect[2], rect[1]},
        {right, bottom, 0.9f, 1.0f, 0x80FF0000, rect[2], rect[3]},
        {left, top, 0.9f, 1.0f, 0x80FF0000, rect[0], rect[1]},
    };
    const auto vertices = VerticesOf(0);
    // Stops here on a wrong count, because the loop below indexes six vertices without a check.
    ASSERT_EQ(vertices.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(vertices[i].x, expected[i].x) << i;
        EXPECT_EQ(vertices[i].y, expected[i].y) << i;
        EXPECT_EQ(vertices[i].z, expected[i].z) << i;
        EXPECT_EQ(vertices[i].rhw, expected[i].rhw) << i;
        EXPECT_EQ(vertices[i].colour, expected[i].colour) << i;
        EXPECT_EQ(vertices[i].tu, expected[i].tu) << i;
        EXPECT_EQ(vertices[i].tv, expected[i].tv) << i;
    }
    // The expected vertices are built from the same rect, so an empty or flipped one would match
    // itself; these two lines rule that out.
    EXPECT_GT(rect[2], rect[0]);
    EXPECT_GT(rect[3], rect[1]);
}

// Where each drawn glyph's quad starts (left, top).
std::vector<std::pair<float, float>> QuadCorners(const std::vector<FontVertex>& vertices)
{
    std::vector<std::pair<float, float>> corners;
    // Vertex 1 of a quad is its left top corner. Writing the bound as i + 5 < size keeps an empty
    // list from wrapping below zero, as size() - 5 would.
    for (size_t i = 0; i + 5 < vertices.size(); i += 6) corners.emplace_back(vertices[i + 1].x, vertices[i + 1].y);
    return corners;
}

struct PlacementCase {
    const char* text;
    DWORD flags;
    // In drawing order; characters that draw nothing have no entry, even when they move the pen.
    std::vector<std::pair<float, float>> corners;
};

class PlacementTest : public DrawStringTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PenMovesAsExpected)
{
    ASSERT_EQ(font.DrawString(100.0f, 50.0f, 0xFFFFFFFF, GetParam().text, GetParam().flags), S_OK);
    // These texts stay far below a full batch, so one draw holds all their quads.
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(QuadCorners(VerticesOf(0)), GetParam().corners);
}

// Viewport 800 x 600: "A" centres at x = (800 - 10) / 2 = 395, a line at
// y = (600 - 20) / 2 = 290; quads start a margin and half a pixel earlier.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlacementTest,
    ::testing::Values(
        PlacementCase{"AB", 0, {{93.5f, 49.5f}, {103.5f, 49.5f}}},
        PlacementCase{"A B", 0, {{93.5f, 49.5f}, {113.5f, 49.5f}}},
        PlacementCase{"A~B", 0, {{93.5f, 49.5f}, {103.5f, 49.5f}, {113.5f, 49.5f}}},  // the last glyph
        PlacementCase{"A\tB", 0, {{93.5f, 49.5f}, {103.5f, 49.5f}}},
        PlacementCase{"A\r\x80\xff\x7f"
                      "B",
                      0,
                      {{93.5f, 49.5f}, {103.5f, 49.5f}}},
        PlacementCase{"A\nB", 0, {{93.5f, 49.5f}, {93.5f, 69.5f}}},
        PlacementCase{"A\nBBBB",
                      CTextureFont::DrawCentreX,
                      {{388.5f, 49.5f}, {388.5f, 69.5f}, {398.5f, 69.5f}, {408.5f, 69.5f}, {418.5f, 69.5f}}},
        PlacementCase{"A\nB", CTextureFont::DrawCentreY, {{93.5f, 289.5f}, {93.5f, 309.5f}}},
        PlacementCase{"A\nB",
                      CTextureFont::DrawCentreX | CTextureFont::DrawCentreY,
                      {{388.5f, 289.5f}, {388.5f, 309.5f}}},
        PlacementCase{" A\t", CTextureFont::DrawCentreX, {{393.5f, 49.5f}}}));

TEST_F(DrawStringTest, CentringIgnoresTheViewportOffset)
{
    // Only the size enters the sum: (400 - 10) / 2 - 6.5 = 188.5 and (300 - 20) / 2 - 0.5 = 139.5.
    // The origin 100, 40 is not added.
    device.viewport = {100, 40, 400, 300, 0.0f, 1.0f};
    ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "A", CTextureFont::DrawCentreX | CTextureFont::DrawCentreY), S_OK);
    EXPECT_EQ(QuadCorners(VerticesOf(0)), (std::vector<std::pair<float, float>>{{188.5f, 139.5f}}));
}

TEST_F(DrawStringTest, ShrunkFontGrowsQuadsButNotLines)
{
    // Set after the atlas is built, so DrawString must read the scale at draw time; the glyph
    // rects stay as they were.
    font.sizeScale = 0.5f;
    ASSERT_EQ(font.DrawString(100.0f, 50.0f, 0xFFFFFFFF, "A\nB", CTextureFont::DrawCentreY), S_OK);
    const auto vertices = VerticesOf(0);
    // Two glyphs of six vertices: indices 0 to 5 are A and 6 to 11 are B, which makes vertex 7 the
    // left top corner of B.
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[3].x - vertices[1].x, 44.0f);  // quad width 22 / 0.5
    EXPECT_EQ(vertices[0].y - vertices[1].y, 40.0f);  // quad height 20 / 0.5
    EXPECT_EQ(vertices[1].y, 289.5f);                 // centred on the unscaled line
    EXPECT_EQ(vertices[7].y, 309.5f);                 // one unscaled line lower
    EXPECT_EQ(vertices[7].x, vertices[1].x);
}

// Many of these values differ from what text drawing sets, such as an alpha reference of 3 against
// 8 and a second stage that modulates instead of being disabled, so a missing change or a missing
// restore shows up.
DeviceState UnusualCallerState()
{
    DeviceState state;
    state.renderStates = {{D3DRS_ZENABLE, TRUE},          {D3DRS_ALPHABLENDENABLE, FALSE},
                          {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
                          {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ALPHAREF, 3},
                          {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_FILLMODE, D3DFILL_WIREFRAME},
                          {D3DRS_FOGENABLE, TRUE},        {D3DRS_LIGHTING, TRUE}};
    state.stageStates = {{{0, D3DTSS_COLOROP}, D3DTOP_SELECTARG2}, {{1, D3DTSS_COLOROP}, D3DTOP_MODULATE}};
    state.samplerStates = {{{0, D3DSAMP_MINFILTER}, D3DTEXF_LINEAR}, {{0, D3DSAMP_MAGFILTER}, D3DTEXF_LINEAR}};
    state.textures = {{0, nullptr}};
    return state;
}

TEST_F(DrawStringTest, TextStatesWhileDrawingCallerStatesAfter)
{
    // The unfiltered pass is repeated after the filtered one to show that the linear filter does
    // not stick to the font.
    for (DWORD flags : {0u, CTextureFont::DrawFiltered, 0u}) {
        device.state = UnusualCallerState();
        // Index 0 below must be this pass's draw and not one left from the pass before.
        device.statesAtDraw.clear();
        ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "Hi", flags), S_OK);
        ASSERT_EQ(device.statesAtDraw.size(), 1u);
        DeviceState& drawn = device.statesAtDraw[0];
        const DWORD filter = (flags & CTextureFont::DrawFiltered) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        EXPECT_EQ((drawn.samplerStates[{0, D3DSAMP_MINFILTER}]), filter) << flags;
        EXPECT_EQ((drawn.samplerStates[{0, D3DSAMP_MAGFILTER}]), filter) << flags;
        EXPECT_EQ(drawn.textures[0], static_cast<IDirect3DBaseTexture9*>(font.atlas));
        EXPECT_EQ(drawn.renderStates[D3DRS_ZENABLE], static_cast<DWORD>(FALSE));
        EXPECT_EQ(drawn.renderStates[D3DRS_ALPHAREF], 8u);
        EXPECT_EQ(drawn.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW));
        EXPECT_EQ((drawn.stageStates[{1, D3DTSS_COLOROP}]), static_cast<DWORD>(D3DTOP_DISABLE));

        DeviceState after = device.state;
        // Zero entries are dropped from both maps below, so that a state absent from one and
        // stored as 0 in the other compare equal. A wrong restore still shows: ALPHABLENDENABLE
        // left at TRUE would stay in one map while the caller's FALSE is erased from the other.
        DeviceState expected = UnusualCallerState();
        // States the blocks do not hold keep the caller's values too.
        for (auto* map : {&after.renderStates, &expected.renderStates})
            for (auto it = map->begin(); it != map->end();) it = it->second == 0 ? map->erase(it) : std::next(it);
        EXPECT_EQ(after.renderStates, expected.renderStates) << flags;
        EXPECT_EQ((after.samplerStates[{0, D3DSAMP_MINFILTER}]), static_cast<DWORD>(D3DTEXF_LINEAR));
        EXPECT_EQ((after.stageStates[{0, D3DTSS_COLOROP}]), static_cast<DWORD>(D3DTOP_SELECTARG2));
        EXPECT_EQ((after.stageStates[{1, D3DTSS_COLOROP}]), static_cast<DWORD>(D3DTOP_MODULATE));
        EXPECT_EQ(after.textures[0], nullptr);
    }
}

// The linear filter is set by direct calls on top of the text state block. Without the flag no
// sampler call is made, and the point filter recorded in that block applies.
TEST_F(DrawStringTest, FilteredAffectsOnlyItsOwnCall)
{
    ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "A", CTextureFont::DrawFiltered), S_OK);
    EXPECT_EQ(device.Filter("SetSamplerState"),
              (std::vector<std::string>{"SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR)",
                                        "SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)"}));
    device.ClearLog();
    device.statesAtDraw.clear();
    ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "A", 0), S_OK);
    EXPECT_TRUE(device.Filter("SetSamplerState").empty());
    EXPECT_EQ((device.statesAtDraw.at(0).samplerStates[{0, D3DSAMP_MINFILTER}]), static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(DrawStringTest, WithoutDeviceFailsBeforeTouchingAnything)
{
    // One font has never seen a device and the other has given its resources back; both must end
    // in the same early failure.
    CTextureFont bare("Times New Roman", 16, 0);
    EXPECT_EQ(bare.DrawString(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
    font.ReleaseBatchResources();
    font.ReleaseAtlas();
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
    // The log was cleared when the font was built, so an empty one means that not even a state
    // capture took place.
    EXPECT_TRUE(device.log.empty());
}

// A failed lock has no memory to write: nothing is drawn, the caller's
// states come back and the call reports the failure.
TEST_F(DrawStringTest, FailedLockWritesAndDrawsNothing)
{
    device.vertexBuffers[0]->lockFails = true;
    // Sixty glyphs go past a full batch, so the text is long enough to reach a flush if the
    // failure did not stop it.
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, std::string(60, 'A').c_str(), 0), E_FAIL);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.Filter("vb1.Unlock").empty());
    // The capture had already happened when the lock failed, so the restore must still run on this
    // path.
    EXPECT_EQ(device.log.back(), "sb1.Apply()");
    for (BYTE byte : device.vertexBuffers[0]->bytes) ASSERT_EQ(byte, 0);
}

// --- the drawing resources ---

std::vector<std::string> RecordedStates(bool blending, bool depthTest)
{
    // Lists the calls in recording order; as the test compares whole vectors, a swapped, missing
    // or extra call fails too.
    std::vector<std::string> list = {
        "SetTexture(0, tex1)",
        depthTest ? "SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)" : "SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE)",
        blending ? "SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)" : "SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)",
    };
    // Without blending the two blend factors are not recorded at all, so the list is shorter by
    // two calls.
    if (blending) {
        list.insert(list.end(), {
                                    "SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)",
                                    "SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)",
                                });
    }
    list.insert(list.end(), {
                                "SetRenderState(D3DRS_ALPHATESTENABLE, TRUE)",
                                "SetRenderState(D3DRS_ALPHAREF, 8)",
                                "SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL)",
                                "SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID)",
                                "SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW)",
                                "SetRenderState(D3DRS_STENCILENABLE, FALSE)",
                                "SetRenderState(D3DRS_CLIPPING, TRUE)",
                                "SetRenderState(D3DRS_CLIPPLANEENABLE, 0)",
                                "SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE)",
                                "SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE)",
                                "SetRenderState(D3DRS_FOGENABLE, FALSE)",
                                "SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | "
                                "D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA)",
                                "SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE)",
                                "SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE)",
                                "SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE)",
                                "SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE)",
                                "SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE)",
                                "SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE)",
                                "SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0)",
                                "SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE)",
                                "SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE)",
                                "SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE)",
                                "SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT)",
                                "SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT)",
                                "SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE)",
                            });
    return list;
}

// Only a refused format turns blending off. If the Direct3D object or the render target cannot be
// had, the question stays unanswered and blending is kept on.
enum class BlendProbe { Works, FormatRefused, NoDirect3D, NoRenderTarget };

struct BlendCase {
    BlendProbe probe;
    bool blending;
    DWORD fontFlags;
};

// Built on the plain fixture because the probe's results must be in place before a font makes its
// resources, and because the names vb1, sb1 and sb2 need a device that has made none yet.
class BatchResourcesTest : public TextFixture, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BatchResourcesTest, RecordsTheSameStateListTwice)
{
    switch (GetParam().probe) {
    case BlendProbe::Works: break;
    case BlendProbe::FormatRefused: device.checkDeviceFormatResult = D3DERR_NOTAVAILABLE; break;
    case BlendProbe::NoDirect3D: device.getDirect3DResult = E_FAIL; break;
    case BlendProbe::NoRenderTarget: device.getRenderTargetResult = D3DERR_NOTFOUND; break;
    }
    CTextureFont font("Times New Roman", 16, GetParam().fontFlags);
    ASSERT_EQ(font.BuildAtlas(&device), S_OK);
    // Drops the calls of the atlas build, so that the vertex buffer's creation is the first entry.
    device.ClearLog();
    ASSERT_EQ(font.CreateBatchResources(), S_OK);

    const auto& log = device.log;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT)");
    const auto states = RecordedStates(GetParam().blending, GetParam().fontFlags & CTextureFont::FontDepthTest);
    std::vector<std::vector<std::string>> blocks;
    for (auto it = log.begin(); it != log.end(); ++it) {
        if (*it != "BeginStateBlock()") continue;
        // Takes what lies between a begin and the next end, without those two. If the end were
        // missing, the block would run on to the end of the log and fail the comparison.
        auto end = std::find(it, log.end(), "EndStateBlock()");
        blocks.emplace_back(it + 1, end);
    }
    // Both blocks need the same list: a state that text drawing sets but the caller's block does
    // not hold would not be restored.
    EXPECT_EQ(blocks, (std::vector<std::vector<std::string>>{states, states}));
    EXPECT_EQ(log.back(), "EndStateBlock()");
    EXPECT_EQ(device.NameOf(font.callerStates), "sb1");
    EXPECT_EQ(device.NameOf(font.textStates), "sb2");
    EXPECT_EQ(device.NameOf(font.vertexBuffer), "vb1");

    // The probe's references are handed back.
    for (const auto& surface : device.surfaces) EXPECT_EQ(surface->refCount, 0u);
    // GetDirect3D adds a reference, so a Release that returns 1 leaves just the device's own; a
    // higher number would mean the probe kept one. The result is set back to S_OK first, or the
    // NoDirect3D case could not fetch the object.
    IDirect3D9* direct3d = nullptr;
    device.getDirect3DResult = S_OK;
    ASSERT_EQ(device.GetDirect3D(&direct3d), S_OK);
    EXPECT_EQ(direct3d->Release(), 1u);
    if (GetParam().probe == BlendProbe::Works) {
        EXPECT_EQ(static_cast<FakeDirect3D*>(direct3d)->log,
                  std::vector<std::string>{
                      "CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET | "
                      "D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8)"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Probes, BatchResourcesTest,
    ::testing::Values(BlendCase{BlendProbe::Works, true, 0}, BlendCase{BlendProbe::FormatRefused, false, 0},
                      BlendCase{BlendProbe::NoDirect3D, true, 0}, BlendCase{BlendProbe::NoRenderTarget, true, 0},
                      BlendCase{BlendProbe::Works, true, CTextureFont::FontDepthTest}));

TEST_F(DrawStringTest, VertexBufferFailureRecordsNoStates)
{
    // The fixture's font already has its buffer, so a second one is needed to meet the failure.
    CTextureFont other("Times New Roman", 16, 0);
    ASSERT_EQ(other.BuildAtlas(&device), S_OK);
    device.createVertexBufferResult = E_OUTOFMEMORY;
    device.ClearLog();
    // The device's own error code comes back unchanged, and the log ends at the failed call,
    // before any state block is begun.
    EXPECT_EQ(other.CreateBatchResources(), E_OUTOFMEMORY);
    EXPECT_EQ(device.log, std::vector<std::string>{
                              "CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT)"});
    EXPECT_EQ(other.vertexBuffer, nullptr);
    EXPECT_EQ(other.callerStates, nullptr);
    EXPECT_EQ(other.textStates, nullptr);
}

// The second call must find null pointers and release nothing, or a count would move away from 0.
// The atlas is left alone, as ReleaseAtlas frees it separately.
TEST_F(DrawStringTest, ReleaseBatchResourcesIsRepeatable)
{
    font.ReleaseBatchResources();
    font.ReleaseBatchResources();
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(device.vertexBuffers[0]->refCount, 0u);
    for (const auto& block : device.stateBlocks) EXPECT_EQ(block->refCount, 0u);
    EXPECT_NE(font.atlas, nullptr);
}

}  // namespace
}  // namespace text_tests
