// Every state the device caches: set, draw, change, draw again, and the
// second draw shows the change; and each kind of state through a state
// block's Capture and Apply.
#include "layer_test_support.h"

#include <functional>

using namespace device_tests;

namespace {

// Changes one state between two draws on the same device and compares a probe pixel of each draw
// with the colours in a table row. StateRows builds the table before a device exists, so rows
// carry functions that receive the fixture and look up its buffers and textures when called. Base
// makes the textures, runs the row's setup and then builds the vertex buffers; setup needs the
// textures, and the buffers need the texture coordinates that setup chose. Both suites run the
// same table: one sets the second value directly, the other gets it back from a state block.
D3DMATRIX Translation(float x)
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    m._41 = x;
    return m;
}

D3DMATRIX Identity() { return Translation(0); }

class ReapplyTest;

// One state, with the value of each of the two draws and what each draw shows.
struct StateRow {
    // Rows below are braced lists matched by position, so moving a field shifts their values.
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const StateRow& c) { return out << c.name; }
    std::function<void(ReapplyTest&)> setup;       // before both draws; may be empty
    // The state block suite also calls this while recording, so whatever it sets is what the block
    // will hold.
    std::function<void(ReapplyTest&, int)> set;    // the state's value for draw 0 or 1
    std::function<void(ReapplyTest&, int)> after;  // after a draw, before reading; may be empty
    D3DCOLOR diffuse;
    D3DCOLOR expected[2];       // at the probe pixel of each draw
    bool polygonModes = false;  // needs a fill mode other than solid
};

// Buffer, Quad and the members are public because the row functions are free functions and lambdas
// outside the class.
class ReapplyTest : public LayerTest {
public:
    using DeviceTest::Buffer;
    using LayerTest::Quad;

    // Draw p's quad lies at (4 + 24 p, 4), 8 x 8; its probe pixel is off the
    // quad's diagonal, so wireframe leaves it empty.
    static UINT ProbeX(int draw) { return UINT(6 + 24 * draw); }
    // With the quad's corner at (4, 4), the probe is column 2, row 5 of 8, and its centre lies at
    // u 2.5 / 8 = 0.3125, v 5.5 / 8 = 0.6875. The sampler rows' expected colours are worked out
    // from these fractions, so moving the probe or resizing the quad changes them.
    static constexpr UINT kProbeY = 9;

    // Quad 0 at draw 0's place, quads 1 and 2 at draw 1's (2 in green).
    IDirect3DVertexBuffer9* screen = nullptr;
    IDirect3DVertexBuffer9* greenScreen = nullptr;  // both quads green
    IDirect3DVertexBuffer9* world = nullptr;        // the two quads as XYZ | DIFFUSE in clip space
    // The textures are null until MakeTextures runs, so rows must read them through the fixture at
    // call time and not capture them when the table is built.
    IDirect3DTexture9* red = nullptr;
    IDirect3DTexture9* green = nullptr;
    IDirect3DTexture9* blackWhite = nullptr;      // 2 x 1
    IDirect3DTexture9* blackOverWhite = nullptr;  // 1 x 2
    // Written by Textured during setup and baked into the vertices by Prepare; a change after
    // Prepare has no effect on the quads.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;         // texture coordinates of the screen quads

    // Each quad is six vertices of a triangle list: draw 0 reads vertices 0 to 5 and draw 1 reads
    // 6 to 11. Quad 2, at 12 to 17, is reached only when a row moves the stream offset. The
    // function ends with the screen buffer and its format bound, replacing whatever setup bound.
    void Prepare(D3DCOLOR diffuse)
    {
        std::vector<ScreenVertex> quads;
        std::vector<ScreenVertex> greens;
        for (int q = 0; q < 3; ++q) {
            const float x = q == 0 ? 4.0f : 28.0f;
            const auto quad = Quad(x, 4, 8, 8, q == 2 ? 0xFF00FF00 : diffuse, u0, v0, u1, v1);
            // Same places and coordinates as the first list, so switching buffers shows as a
            // change of colour alone.
            const auto greenQuad = Quad(x, 4, 8, 8, 0xFF00FF00, u0, v0, u1, v1);
            quads.insert(quads.end(), quad.begin(), quad.end());
            greens.insert(greens.end(), greenQuad.begin(), greenQuad.end());
        }
        screen = Buffer(quads.data(), UINT(quads.size() * sizeof(ScreenVertex)));
        greenScreen = Buffer(greens.data(), UINT(greens.size() * sizeof(ScreenVertex)));
        std::vector<Vertex> clip;
        for (const ScreenVertex& s : quads) {
            // Turns pixels into clip space for a 64 x 48 area: x 28 becomes 28 / 32 - 1 = -0.125
            // and y 4 becomes 1 - 4 / 24, about 0.83. The y axis is flipped because clip space
            // grows upwards.
            clip.push_back({(s.x) / 32.0f - 1.0f, 1.0f - (s.y) / 24.0f, 0.5f, s.colour});
        }
        world = Buffer(clip.data(), UINT(clip.size() * sizeof(Vertex)));
        device->SetFVF(kScreenFvf);
        device->SetStreamSource(0, screen, 0, sizeof(ScreenVertex));
    }

    void MakeTextures()
    {
        red = SolidTexture(0xFFFF0000);
        green = SolidTexture(0xFF00FF00);
        blackWhite = MakeTexture(2, 1, 1, [](UINT, UINT x, UINT) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
        blackOverWhite = MakeTexture(1, 2, 1, [](UINT, UINT, UINT y) { return y ? 0xFFFFFFFFu : 0xFF000000u; });
    }

    // Uses whatever stream and format are bound, so a row's after function that rebinds the stream
    // must put it back before the next draw.
    void DrawNumber(int draw)
    {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(6 * draw), 2), D3D_OK);
        device->EndScene();
    }

    void Base(const StateRow& c)
    {
        MakeTextures();
        UseDiffuseOnly();
        if (c.setup) {
            c.setup(*this);
        }
        Prepare(c.diffuse);
    }

    // One picture serves both draws because their quads lie 24 pixels apart and neither covers the
    // other's probe.
    void Check(const StateRow& c, const std::vector<std::uint32_t>& pixels)
    {
        for (int draw = 0; draw < 2; ++draw) {
            EXPECT_TRUE(ColourNear(Pixel(pixels, ProbeX(draw), kProbeY), c.expected[draw], 2, false))
                << "draw " << draw;
        }
    }

    IDirect3DDevice9* Device() { return device; }
};

using Fixture = ReapplyTest;
IDirect3DDevice9* D(Fixture& f) { return f.Device(); }

// A failed ASSERT here leaves only this helper; the calling test is marked as failed but goes on.
void Rs(Fixture& f, DWORD state, DWORD value)
{
    ASSERT_EQ(D(f)->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value), D3D_OK);
}
void Tss(Fixture& f, DWORD type, DWORD value)
{
    ASSERT_EQ(D(f)->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value), D3D_OK);
}
void Samp(Fixture& f, DWORD type, DWORD value)
{
    ASSERT_EQ(D(f)->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(type), value), D3D_OK);
}
// SELECTARG1 passes the first argument through alone, so colorArg reaches the pixel without being
// mixed with the quad's colour.
void TextureStage(Fixture& f, DWORD colorArg)
{
    Tss(f, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Tss(f, D3DTSS_COLORARG1, colorArg);
}

// A render state whose two values are given; the rest by `setup`.
StateRow RenderRow(const char* name, DWORD state, DWORD first, DWORD second, D3DCOLOR diffuse, D3DCOLOR shown0,
                   D3DCOLOR shown1, std::function<void(Fixture&)> setup = {})
{
    // The lambda captures by value because it outlives this call: it is kept in the row and run
    // later by the tests.
    return {name, std::move(setup), [=](Fixture& f, int draw) { Rs(f, state, draw ? second : first); },
            {},   diffuse,          {shown0, shown1}};
}

StateRow PolygonModeRow(StateRow row)
{
    // RenderRow leaves the flag false, so a row that needs wireframe is wrapped in this function
    // to be skipped on solid-only devices.
    row.polygonModes = true;
    return row;
}

StateRow StageRow(const char* name, DWORD type, DWORD first, DWORD second, D3DCOLOR shown0, D3DCOLOR shown1,
                  std::function<void(Fixture&)> setup)
{
    // The quad colour is told apart from the red and green sources by its 406080, and its alpha C0
    // is the second value the alpha rows look for.
    return {name, std::move(setup), [=](Fixture& f, int draw) { Tss(f, type, draw ? second : first); },
            {},   0xC0406080,       {shown0, shown1}};
}

StateRow SamplerRow(const char* name, DWORD type, DWORD first, DWORD second, D3DCOLOR shown0, D3DCOLOR shown1,
                    std::function<void(Fixture&)> setup)
{
    return {name, std::move(setup), [=](Fixture& f, int draw) { Samp(f, type, draw ? second : first); },
            {},   0xFFFFFFFF,       {shown0, shown1}};
}

// The colour a probe shows where no quad pixel was written.
constexpr D3DCOLOR kBg = 0xFF102030;
constexpr D3DCOLOR kGrey = 0xFF404040;
// The sum of the two above, channel by channel: 40 + 10 = 50, 40 + 20 = 60, 40 + 30 = 70.
constexpr D3DCOLOR kGreyOverBg = 0xFF506070;

// Runs as setup, before the row's own set, so a row can override one of these three states and
// keep the other two.
void Additive(Fixture& f)
{
    Rs(f, D3DRS_ALPHABLENDENABLE, TRUE);
    Rs(f, D3DRS_SRCBLEND, D3DBLEND_ONE);
    Rs(f, D3DRS_DESTBLEND, D3DBLEND_ONE);
}

// The quads of the alpha test rows have alpha 0x40, which fails against this reference of 0x80.
// With the reference at 0x20 they pass, and at 0x60 they fail again.
void AlphaTest(Fixture& f)
{
    Rs(f, D3DRS_ALPHATESTENABLE, TRUE);
    Rs(f, D3DRS_ALPHAREF, 0x80);
    Rs(f, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

// Belongs in setup, because Prepare reads the coordinates afterwards. For AddressU they run from
// -1 to 1, so the probe gets -1 + 2 * 0.3125 = -0.375: wrapping gives 0.625, the white texel, and
// clamping gives 0, the black one.
void Textured(Fixture& f, IDirect3DTexture9* texture, float u0, float v0, float u1, float v1)
{
    D(f)->SetTexture(0, texture);
    TextureStage(f, D3DTA_TEXTURE);
    f.u0 = u0;
    f.v0 = v0;
    f.u1 = u1;
    f.v1 = v1;
}

// Must be called from set, not setup: the world buffer does not exist until Prepare has run, and
// Prepare would bind the screen buffer over it. Inside a recording, the format and stream become
// part of the block along with the transform.
void WorldVertices(Fixture& f, int)
{
    D(f)->SetFVF(kVertexFvf);
    D(f)->SetStreamSource(0, f.world, 0, sizeof(Vertex));
}

StateRow TransformRow(const char* name, D3DTRANSFORMSTATETYPE type)
{
    // Moved ten clip-space units to the right, the second quad leaves the target.
    return {name,
            {},
            [=](Fixture& f, int draw) {
                WorldVertices(f, draw);
                // The second quad spans -0.125 to 0.125 in x. Adding 10 through _41 puts it at
                // 9.875 and beyond, far outside the visible limit of 1.
                const D3DMATRIX m = draw ? Translation(10) : Identity();
                ASSERT_EQ(D(f)->SetTransform(type, &m), D3D_OK);
            },
            {},
            kGrey,
            {kGrey, kBg}};
}

// A row notices a stale state only if its two expected colours differ. ViewportMoves is the
// exception: its colours are equal, and a quad shifted by the viewport would miss the probe. In
// BlendOp, the reversed subtraction takes the quad from the background: 10 - 08 = 08, 20 - 08 =
// 18, 30 - 08 = 28.
std::vector<StateRow> StateRows()
{
    return {
        RenderRow("AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, TRUE, FALSE, kGrey, kGreyOverBg, kGrey,
                  [](Fixture& f) { Additive(f); }),
        RenderRow("SrcBlend", D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_ZERO, kGrey, kGreyOverBg, kBg,
                  [](Fixture& f) { Additive(f); }),
        RenderRow("DestBlend", D3DRS_DESTBLEND, D3DBLEND_ONE, D3DBLEND_ZERO, kGrey, kGreyOverBg, kGrey,
                  [](Fixture& f) { Additive(f); }),
        RenderRow("BlendOp", D3DRS_BLENDOP, D3DBLENDOP_ADD, D3DBLENDOP_REVSUBTRACT, 0xFF080808, 0xFF182838, 0xFF081828,
                  [](Fixture& f) { Additive(f); }),
        RenderRow("ZEnable", D3DRS_ZENABLE, D3DZB_TRUE, D3DZB_FALSE, kGrey, kBg, kGrey,
                  [](Fixture& f) { Rs(f, D3DRS_ZFUNC, D3DCMP_NEVER); }),
        RenderRow("ZFunc", D3DRS_ZFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS, kGrey, kBg, kGrey),
        {"ZWriteEnable",
         {},
         [](Fixture& f, int draw) { Rs(f, D3DRS_ZWRITEENABLE, draw ? TRUE : FALSE); },
         // A farther red quad over each: it wins only where no depth was written.
         [](Fixture& f, int draw) {
             const auto far = f.Quad(float(4 + 24 * draw), 4, 8, 8, 0xFFFF0000, 0, 0, 1, 1, 0.7f);
             IDirect3DVertexBuffer9* buffer = f.Buffer(far.data(), UINT(far.size() * sizeof(ScreenVertex)));
             // The far quad is drawn at depth 0.7 from its own buffer. After draw 0 no nearer
             // depth is stored, so red shows; after draw 1 the grey quad's depth rejects it.
             D(f)->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
             ASSERT_EQ(D(f)->BeginScene(), D3D_OK);
             D(f)->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
             D(f)->EndScene();
             // DrawNumber(1) expects the screen buffer, and nothing else binds it again between
             // the draws.
             D(f)->SetStreamSource(0, f.screen, 0, sizeof(ScreenVertex));
         },
         kGrey,
         {0xFFFF0000, kGrey}},
        RenderRow("CullMode", D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_CW, kGrey, kGrey, kBg),
        RenderRow("ColorWriteEnable", D3DRS_COLORWRITEENABLE, 0xF, 0x1, 0xFFFFFFFF, 0xFFFFFFFF,
                  0xFFFF2030),  // red only
        PolygonModeRow(RenderRow("FillMode", D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_WIREFRAME, kGrey, kGrey, kBg)),
        RenderRow("AlphaTestEnable", D3DRS_ALPHATESTENABLE, TRUE, FALSE, 0x40404040, kBg, kGrey,
                  [](Fixture& f) { AlphaTest(f); }),
        RenderRow("AlphaFunc", D3DRS_ALPHAFUNC, D3DCMP_LESS, D3DCMP_GREATER, 0x40404040, kGrey, kBg,
                  [](Fixture& f) { AlphaTest(f); }),
        RenderRow("AlphaRef", D3DRS_ALPHAREF, 0x20, 0x60, 0x40404040, kGrey, kBg, [](Fixture& f) { AlphaTest(f); }),
        RenderRow("TextureFactor", D3DRS_TEXTUREFACTOR, 0xFF00FF00, 0xFFFF0000, kGrey, 0xFF00FF00, 0xFFFF0000,
                  [](Fixture& f) { TextureStage(f, D3DTA_TFACTOR); }),
        StageRow("ColorOp", D3DTSS_COLOROP, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0xFFFF0000, 0xFF406080,
                 [](Fixture& f) {
                     D(f)->SetTexture(0, f.red);
                     TextureStage(f, D3DTA_TEXTURE);
                     // The two arguments hold different colours, so changing the operation alone
                     // switches the pixel from the red texture to the quad's 406080.
                     Tss(f, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                 }),
        StageRow("ColorArg1", D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFF0000, 0xFF406080,
                 [](Fixture& f) {
                     D(f)->SetTexture(0, f.red);
                     TextureStage(f, D3DTA_TEXTURE);
                 }),
        StageRow("ColorArg2", D3DTSS_COLORARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFFFF0000, 0xFF00FF00,
                 [](Fixture& f) {
                     D(f)->SetTexture(0, f.red);
                     Rs(f, D3DRS_TEXTUREFACTOR, 0xFF00FF00);
                     // Only the second argument feeds the result, so the pixel follows ColorArg2
                     // from the red texture to the green factor.
                     Tss(f, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                 }),
        // The alpha ones write alpha into the back buffer; the probe sees it
        // through blending onto black: colour times alpha.
        StageRow("AlphaOp", D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0xFF404040, 0xFFC0C0C0,
                 [](Fixture& f) {
                     // Only the factor's alpha matters here: 0x40 against the quad's 0xC0 makes
                     // the two alpha sources visible as two greys.
                     Rs(f, D3DRS_TEXTUREFACTOR, 0x40FFFFFF);
                     Tss(f, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                     // A stage without a texture is expected to read white, so colour times alpha
                     // is the alpha itself: FF * 40 / FF = 40.
                     D(f)->SetTexture(0, nullptr);
                     Tss(f, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
                     Tss(f, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                     Rs(f, D3DRS_ALPHABLENDENABLE, TRUE);
                     Rs(f, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                     // A zero destination factor drops the background from the sum, leaving only
                     // the source colour times its alpha.
                     Rs(f, D3DRS_DESTBLEND, D3DBLEND_ZERO);
                 }),
        StageRow("AlphaArg1", D3DTSS_ALPHAARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xFF404040, 0xFFC0C0C0,
                 [](Fixture& f) {
                     Rs(f, D3DRS_TEXTUREFACTOR, 0x40FFFFFF);
                     Tss(f, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                     D(f)->SetTexture(0, nullptr);
                     Rs(f, D3DRS_ALPHABLENDENABLE, TRUE);
                     Rs(f, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                     Rs(f, D3DRS_DESTBLEND, D3DBLEND_ZERO);
                 }),
        StageRow("AlphaArg2", D3DTSS_ALPHAARG2, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xFF404040, 0xFFC0C0C0,
                 [](Fixture& f) {
                     Rs(f, D3DRS_TEXTUREFACTOR, 0x40FFFFFF);
                     Tss(f, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                     D(f)->SetTexture(0, nullptr);
                     // Selects the second argument, since otherwise a change of AlphaArg2 would
                     // not reach the pixel.
                     Tss(f, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                     Rs(f, D3DRS_ALPHABLENDENABLE, TRUE);
                     Rs(f, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                     Rs(f, D3DRS_DESTBLEND, D3DBLEND_ZERO);
                 }),
        // 2 x 1 black and white magnified 4 times: at u 0.3125 point gives
        // black, linear an eighth of white.
        SamplerRow("MagFilter", D3DSAMP_MAGFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR, 0xFF000000, 0xFF202020,
                   [](Fixture& f) { Textured(f, f.blackWhite, 0, 0.5f, 1, 0.5f); }),
        // 14 texels on 8 pixels: at u 2.1875 point takes black, linear an eighth of white.
        SamplerRow("MinFilter", D3DSAMP_MINFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR, 0xFF000000, 0xFF202020,
                   [](Fixture& f) { Textured(f, f.blackWhite, 0, 0.5f, 7, 0.5f); }),
        SamplerRow("AddressU", D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, 0xFFFFFFFF, 0xFF000000,
                   [](Fixture& f) { Textured(f, f.blackWhite, -1, 0.5f, 1, 0.5f); }),
        SamplerRow("AddressV", D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, 0xFFFFFFFF, 0xFF000000,
                   [](Fixture& f) { Textured(f, f.blackOverWhite, 0.5f, -1, 0.5f, 0); }),
        {"Texture",
         [](Fixture& f) { TextureStage(f, D3DTA_TEXTURE); },
         [](Fixture& f, int draw) { D(f)->SetTexture(0, draw ? f.green : f.red); },
         {},
         0xFFFFFFFF,
         {0xFFFF0000, 0xFF00FF00}},
        {"TextureFromNone",
         [](Fixture& f) {
             // Modulation shows both cases: the missing texture counts as white and leaves the
             // yellow quad as it is, while red times yellow gives red.
             Tss(f, D3DTSS_COLOROP, D3DTOP_MODULATE);
             Tss(f, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             Tss(f, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
         },
         [](Fixture& f, int draw) { D(f)->SetTexture(0, draw ? f.red : nullptr); },
         {},
         0xFFFFFF00,
         {0xFFFFFF00, 0xFFFF0000}},
        {"Fvf",
         [](Fixture& f) {
             // The probe's u is 0.5 + 0.5 * 0.3125 = 0.656, in the white half, so white turns
             // black only when the coordinates are no longer read.
             Textured(f, f.blackWhite, 0.5f, 0.5f, 1, 0.5f);
             Tss(f, D3DTSS_COLOROP, D3DTOP_MODULATE);
         },
         // Without texture coordinates the stage reads texel (0, 0): black.
         [](Fixture& f, int draw) { D(f)->SetFVF(draw ? (D3DFVF_XYZRHW | D3DFVF_DIFFUSE) : kScreenFvf); },
         {},
         0xFFFFFFFF,
         {0xFFFFFFFF, 0xFF000000}},
        {"StreamOffset",
         {},
         [](Fixture& f, int draw) {
             // An offset of six vertices makes draw 1, which starts at vertex 6, read from vertex
             // 12: the green quad at the same place.
             D(f)->SetStreamSource(0, f.screen, draw ? 6 * sizeof(ScreenVertex) : 0, sizeof(ScreenVertex));
         },
         {},
         kGrey,
         {kGrey, 0xFF00FF00}},
        {"StreamBuffer",
         {},
         [](Fixture& f, int draw) {
             D(f)->SetStreamSource(0, draw ? f.greenScreen : f.screen, 0, sizeof(ScreenVertex));
         },
         {},
         kGrey,
         {kGrey, 0xFF00FF00}},
        // Pretransformed vertices stay where they are: a viewport from x 16
        // to 36 must not move them, one from 16 to 30 clips the probe.
        {"ViewportMoves",
         {},
         [](Fixture& f, int draw) {
             // The viewport covers x 16 to 35, which holds the whole second quad at 28 to 35.
             D3DVIEWPORT9 vp{draw ? 16u : 0u, 0, draw ? 20u : kWidth, kHeight, 0.0f, 1.0f};
             ASSERT_EQ(D(f)->SetViewport(&vp), D3D_OK);
         },
         {},
         kGrey,
         {kGrey, kGrey}},
        {"ViewportClips",
         {},
         [](Fixture& f, int draw) {
             // A width of 14 ends at column 29, one short of the probe at x 30.
             D3DVIEWPORT9 vp{draw ? 16u : 0u, 0, draw ? 14u : kWidth, kHeight, 0.0f, 1.0f};
             ASSERT_EQ(D(f)->SetViewport(&vp), D3D_OK);
         },
         {},
         kGrey,
         {kGrey, kBg}},
        TransformRow("World", D3DTS_WORLD),
        TransformRow("View", D3DTS_VIEW),
        TransformRow("Projection", D3DTS_PROJECTION),
    };
}

class StateReapplyTest : public ReapplyTest, public ::testing::WithParamInterface<StateRow> {};

TEST_P(StateReapplyTest, SecondDrawSeesTheChangedState)
{
    const StateRow& c = GetParam();
    if (c.polygonModes && SolidFillOnly()) {
        GTEST_SKIP() << "solid fill only: the device refuses the wireframe fill mode (see FillModeTest)";
    }
    Base(c);
    for (int draw = 0; draw < 2; ++draw) {
        // The second value is set after the first draw, when the device has already used the old
        // one; setting both beforehand would not test the change.
        c.set(*this, draw);
        DrawNumber(draw);
        if (c.after) {
            c.after(*this, draw);
        }
    }
    Check(c, Pixels());
}

INSTANTIATE_TEST_SUITE_P(States, StateReapplyTest, ::testing::ValuesIn(StateRows()), RowName<StateRow>);

class StateBlockKindTest : public ReapplyTest, public ::testing::WithParamInterface<StateRow> {};

// A block records the state at draw 0's value, captures draw 1's value from
// the device, and brings it back after the device returned to draw 0's.
TEST_P(StateBlockKindTest, CaptureThenApplyBringsBackTheCapturedValue)
{
    const StateRow& c = GetParam();
    if (c.polygonModes && SolidFillOnly()) {
        GTEST_SKIP() << "solid fill only: the device refuses the wireframe fill mode (see FillModeTest)";
    }
    Base(c);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // This call decides which states the block holds. Its values are those of draw 0, so a Capture
    // that did nothing would make the second draw look like the first.
    c.set(*this, 0);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    ASSERT_NE(block, nullptr);
    resources.push_back(block);

    c.set(*this, 1);
    ASSERT_EQ(block->Capture(), D3D_OK);
    // Returns the device to the first value, so the second look can come only from Apply.
    c.set(*this, 0);
    DrawNumber(0);
    if (c.after) {
        c.after(*this, 0);
    }
    // Applied after the first draw and its after step, so the block has to change states that a
    // draw has already used.
    ASSERT_EQ(block->Apply(), D3D_OK);
    DrawNumber(1);
    if (c.after) {
        c.after(*this, 1);
    }
    Check(c, Pixels());
}

INSTANTIATE_TEST_SUITE_P(States, StateBlockKindTest, ::testing::ValuesIn(StateRows()), RowName<StateRow>);

}  // namespace
