// One row per enumeration value the device maps to GL, each checked against
// the pixels Direct3D 9's documented formula gives; and the values it refuses.
#include "layer_test_support.h"

#include <functional>

using namespace device_tests;

namespace {

// ---------------------------------------------------------------- blend factors

constexpr std::uint32_t kBlendSource = 0x60C08040;       // A 0x60, R 0xC0, G 0x80, B 0x40
// The two colours differ in each channel, and the source is above the destination in red and green
// but below it in alpha and blue. D3DBLENDOP_MIN therefore takes alpha and blue from the source
// and the other two from the destination, and both subtractions meet the clamp at 0 in some
// channel.
constexpr std::uint32_t kBlendDestination = 0x90305070;  // cleared, alpha kept by A8R8G8B8

// The factor's four channels (A, R, G, B) in 0..1 for these colours.
void Factor(DWORD blend, std::uint32_t src, std::uint32_t dst, double out[4])
{
    // Alpha comes first, so index 0 is alpha in `out`, in Blended's arrays and in the argument
    // order of Argb. The three must keep the same order.
    const int shifts[4] = {24, 16, 8, 0};
    const double as = Channel(src, 24) / 255.0;
    const double ad = Channel(dst, 24) / 255.0;
    for (int i = 0; i < 4; ++i) {
        const double s = Channel(src, shifts[i]) / 255.0;
        const double d = Channel(dst, shifts[i]) / 255.0;
        double f = 0;
        // The plain colour factors differ per channel, while the alpha factors repeat one value in
        // all four. For the alpha channel s is as and d is ad, so a colour factor there equals the
        // matching alpha factor.
        switch (blend) {
        case D3DBLEND_ZERO: f = 0; break;
        case D3DBLEND_ONE: f = 1; break;
        case D3DBLEND_SRCCOLOR: f = s; break;
        case D3DBLEND_INVSRCCOLOR: f = 1 - s; break;
        case D3DBLEND_SRCALPHA: f = as; break;
        case D3DBLEND_INVSRCALPHA: f = 1 - as; break;
        case D3DBLEND_DESTALPHA: f = ad; break;
        case D3DBLEND_INVDESTALPHA: f = 1 - ad; break;
        case D3DBLEND_DESTCOLOR: f = d; break;
        case D3DBLEND_INVDESTCOLOR: f = 1 - d; break;
        // The saturate factor is 1 for alpha and the smaller of source alpha and inverse
        // destination alpha for the colours. Here that is min(96, 255 - 144 = 111) / 255, so red
        // 192 is weighted to 192 x 96 / 255 = 72.
        case D3DBLEND_SRCALPHASAT: f = i == 0 ? 1 : std::min(as, 1 - ad); break;
        }
        out[i] = f;
    }
}

// The pixel expected for one factor pair and operation: both colours are weighted by Factor,
// combined per channel, clamped and rounded. For OpSubtractWithFactors the red is 192 x 96 / 255 -
// 48 x 63 / 255 = 72.3 - 11.9, which gives 60.
std::uint32_t Blended(DWORD source, DWORD destination, DWORD op, std::uint32_t src, std::uint32_t dst)
{
    double fs[4];
    double fd[4];
    Factor(source, src, dst, fs);
    Factor(destination, src, dst, fd);
    const int shifts[4] = {24, 16, 8, 0};
    int out[4];
    for (int i = 0; i < 4; ++i) {
        const double s = Channel(src, shifts[i]) / 255.0 * fs[i];
        const double d = Channel(dst, shifts[i]) / 255.0 * fd[i];
        // The unweighted channels are kept beside the weighted ones because minimum and maximum
        // compare the colours themselves.
        const double cs = Channel(src, shifts[i]) / 255.0;
        const double cd = Channel(dst, shifts[i]) / 255.0;
        double r = 0;
        switch (op) {
        case D3DBLENDOP_ADD: r = s + d; break;
        case D3DBLENDOP_SUBTRACT: r = s - d; break;
        case D3DBLENDOP_REVSUBTRACT: r = d - s; break;
        case D3DBLENDOP_MIN: r = std::min(cs, cd); break;  // factors are not used
        case D3DBLENDOP_MAX: r = std::max(cs, cd); break;
        }
        // The clamp must come before the conversion to 8 bits. OpSubtract's alpha is 96 - 144 =
        // -48, which has to become 0; a negative value passed to Argb would not be a valid
        // channel.
        out[i] = int(std::lround(std::clamp(r, 0.0, 1.0) * 255.0));
    }
    return Argb(out[0], out[1], out[2], out[3]);
}

// The rows below fill this aggregate by position, so a change in the order of its fields silently
// changes the meaning of the tables: source, destination and op are all DWORDs and would swap
// without a compile error.
struct BlendRow {
    const char* name;
    // GoogleTest prints a parameter through this operator; without it a failing test would show
    // the row as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const BlendRow& c) { return out << c.name; }
    DWORD source;
    DWORD destination;
    DWORD op;
};

// WithParamInterface is added to the fixture instead of deriving from TestWithParam, which brings
// its own ::testing::Test base and would clash with the one LayerTest already has. The other
// parameterised fixtures here follow the same pattern.
class BlendFormulaTest : public LayerTest, public ::testing::WithParamInterface<BlendRow> {};

TEST_P(BlendFormulaTest, MatchesTheDocumentedFormula)
{
    const BlendRow& c = GetParam();
    // The clear puts the destination colour under the quad before blending is on. It touches the
    // colour target alone, so the depth buffer stays as the set-up left it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlendDestination, 1.0f, 0);
    // With stage 0 passing the vertex colour and alpha, the value that reaches the blend is
    // exactly kBlendSource, as Blended assumes.
    UseDiffuseOnly();
    // These are assertions that stop the test: if the device refused a state, the draw would blend
    // with the previous value and the pixel comparison would say nothing about this row.
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, c.source), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, c.destination), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_BLENDOP, c.op), D3D_OK);
    DrawScreenQuad(4, 4, 8, 8, kBlendSource);
    // The quad covers pixels 4 to 11 both ways, so (6, 6) is well inside it and no edge rule
    // affects the result.
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 6, 6),
                           Blended(c.source, c.destination, c.op, kBlendSource, kBlendDestination), 2));
}

// Each factor as the source (over a zero destination factor) and as the
// destination (under a zero source factor), then each operation.
INSTANTIATE_TEST_SUITE_P(
    Factors, BlendFormulaTest,
    ::testing::Values(BlendRow{"SourceZero", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceOne", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceSrcColor", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceInvSrcColor", D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceSrcAlpha", D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceInvSrcAlpha", D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceDestAlpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceInvDestAlpha", D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceDestColor", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceInvDestColor", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"SourceSrcAlphaSat", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"DestZero", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendRow{"DestOne", D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendRow{"DestSrcColor", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
                      BlendRow{"DestInvSrcColor", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
                      BlendRow{"DestSrcAlpha", D3DBLEND_ZERO, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD},
                      BlendRow{"DestInvSrcAlpha", D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                      BlendRow{"DestDestAlpha", D3DBLEND_ZERO, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD},
                      BlendRow{"DestInvDestAlpha", D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD},
                      BlendRow{"DestDestColor", D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, D3DBLENDOP_ADD},
                      BlendRow{"DestInvDestColor", D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD},
                      BlendRow{"OpAdd", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendRow{"OpSubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
                      BlendRow{"OpRevSubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
                      BlendRow{"OpMin", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN},
                      BlendRow{"OpMax", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX},
                      BlendRow{"OpSubtractWithFactors", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_SUBTRACT}),
    RowName<BlendRow>);

// ---------------------------------------------------------------- compare functions

bool Compare(DWORD func, int value, int reference)
{
    // The incoming value is the left operand and the stored or reference value the right one;
    // swapping them would exchange less and greater. D3DCMP_ALWAYS is handled by the default.
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

// One row type serves both the depth and the alpha suite, since Direct3D uses the same D3DCMP
// values for the two tests.
struct CompareRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const CompareRow& c) { return out << c.name; }
    DWORD func;
};

// The generator is kept in a constant so that both suites instantiate the same eight functions; a
// row added here runs in the depth and the alpha test alike.
const auto kCompareRows = ::testing::Values(
    CompareRow{"Never", D3DCMP_NEVER}, CompareRow{"Less", D3DCMP_LESS}, CompareRow{"Equal", D3DCMP_EQUAL},
    CompareRow{"LessEqual", D3DCMP_LESSEQUAL}, CompareRow{"Greater", D3DCMP_GREATER},
    CompareRow{"NotEqual", D3DCMP_NOTEQUAL}, CompareRow{"GreaterEqual", D3DCMP_GREATEREQUAL},
    CompareRow{"Always", D3DCMP_ALWAYS});

class DepthFuncTest : public LayerTest, public ::testing::WithParamInterface<CompareRow> {};

// A quad at depth 0.5 is drawn first; quads nearer, level and farther are
// then drawn with the function and pass where new `func` stored holds.
TEST_P(DepthFuncTest, PassesWhereTheNewDepthComparesWithTheStoredOne)
{
    const CompareRow& c = GetParam();
    UseDiffuseOnly();
    // This quad is drawn before D3DRS_ZFUNC changes, so its depth is stored under the function the
    // fixture left. It spans x 0 to 48 and so lies beneath the three smaller quads at 0, 16 and
    // 32.
    DrawScreenQuad(0, 0, 48, 8, 0xFF0000FF, 0.5f);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, c.func), D3D_OK);
    // Whole hundredths let Compare test equality on integers. The level case is exact in the depth
    // buffer too, because 50 / 100.0f is the same 0.5f the first quad was drawn with.
    const int depths[3] = {30, 50, 70};  // hundredths
    // The three quads stand 16 pixels apart and are 8 wide, so they do not overlap and a depth
    // written by one cannot change the outcome of the next.
    for (int i = 0; i < 3; ++i) {
        DrawScreenQuad(float(16 * i), 0, 8, 8, 0xFFFFFF00, depths[i] / 100.0f);
    }
    const auto pixels = Pixels();
    for (int i = 0; i < 3; ++i) {
        // Yellow means the new quad passed, blue that the first one still shows. With LESSEQUAL,
        // 30 and 50 against 50 give yellow and 70 gives blue.
        const std::uint32_t expected = Compare(c.func, depths[i], 50) ? 0xFFFFFF00 : 0xFF0000FF;
        EXPECT_EQ(Pixel(pixels, UINT(16 * i + 4), 4), expected) << "depth 0." << depths[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, DepthFuncTest, kCompareRows, RowName<CompareRow>);

class AlphaFuncTest : public LayerTest, public ::testing::WithParamInterface<CompareRow> {};

// Reference 0x80; quads of alpha 0x7F, 0x80 and 0x81 pass where alpha `func` reference holds.
TEST_P(AlphaFuncTest, PassesWhereTheAlphaComparesWithTheReference)
{
    const CompareRow& c = GetParam();
    UseDiffuseOnly();
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAREF, 0x80), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, c.func), D3D_OK);
    // The values stand one step either side of the reference, so a comparison that is off by a
    // single 8-bit level already fails: GREATER must draw just the 0x81 quad, and GREATEREQUAL
    // also the 0x80 one.
    const int alphas[3] = {0x7F, 0x80, 0x81};
    for (int i = 0; i < 3; ++i) {
        DrawScreenQuad(float(16 * i), 0, 8, 8, Argb(alphas[i], 0xFF, 0xFF, 0));
    }
    const auto pixels = Pixels();
    for (int i = 0; i < 3; ++i) {
        const bool drawn = Compare(c.func, alphas[i], 0x80);
        // The alpha byte is masked off because the quads have different alphas; whether one was
        // drawn is told by its colour alone. A rejected quad leaves the background.
        EXPECT_EQ(Pixel(pixels, UINT(16 * i + 4), 4) & 0xFFFFFF, drawn ? 0xFFFF00u : (kBackground & 0xFFFFFF))
            << "alpha " << alphas[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, AlphaFuncTest, kCompareRows, RowName<CompareRow>);

// The alpha compared is the stage's result rounded to 8 bits, as the
// reference is: every 8-bit texel alpha equals its own reference and no
// other, and a modulated 192 x 171 / 255 = 128.75 is 129.
TEST_F(LayerTest, AlphaTestComparesTheAlphaRoundedTo8Bits)
{
    // Texel (x, y) has alpha y * 16 + x, so the 256 texels hold each 8-bit alpha once: texel (5,
    // 2) has alpha 37. The cast comes before the shift so that the shift into the top byte is done
    // on an unsigned value.
    IDirect3DTexture9* alphas = MakeTexture(16, 16, 1, [](UINT, UINT x, UINT y) {
        return std::uint32_t(y * 16 + x) << 24 | 0xFFFFFF;
    });
    device->SetTexture(0, alphas);
    // Colour and alpha take different sources. The colour comes from the vertices, where it can
    // name the reference, while the alpha that is tested comes from the texel.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL), D3D_OK);
    // One draw per reference, in a colour that names it.
    std::vector<ScreenVertex> quad = Quad(0, 0, 16, 16, 0);
    // Each draw covers the whole 16 x 16 block, and EQUAL should let one pixel through. If a pixel
    // passes for several references, the last one overwrites the earlier colours and the check
    // below finds the wrong name.
    for (int reference = 0; reference < 256; ++reference) {
        device->SetRenderState(D3DRS_ALPHAREF, DWORD(reference));
        // Red holds the reference and green its complement, so reference 37 draws red 37 and green
        // 218. The vertex alpha of 0xFF plays no part, as the stage selects the texel's alpha.
        for (ScreenVertex& v : quad) v.colour = Argb(0xFF, reference, 0xFF - reference, 0x80);
        DrawScreen(quad, D3DPT_TRIANGLELIST, 2);
    }
    const auto pixels = Pixels();
    int wrong = 0;
    // One texel falls on one pixel, so the texel of alpha k is found at column k % 16 and row k /
    // 16. Its pixel must carry the colour of reference k.
    for (int k = 0; k < 256; ++k) {
        const std::uint32_t drawn = Pixel(pixels, UINT(k % 16), UINT(k / 16)) & 0xFFFFFF;
        const std::uint32_t expected = Argb(0xFF, k, 0xFF - k, 0x80) & 0xFFFFFF;
        // The counter goes up for each mismatch, but details are printed for the first five only.
        // The total is checked after the loop, so a general failure does not flood the log.
        if (drawn != expected && ++wrong <= 5) {
            ADD_FAILURE() << "texel alpha " << k << " drew 0x" << std::hex << drawn << ", not 0x" << expected;
        }
    }
    EXPECT_EQ(wrong, 0);

    // The second part keeps the EQUAL test and the vertex colour, and changes the alpha to texel
    // times diffuse. The two alphas are chosen for a product with a fraction, where rounding and
    // truncation give different 8-bit values.
    device->SetTexture(0, SolidTexture(Argb(192, 0xFF, 0xFF, 0xFF)));
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Reference 128 is what truncation would give and must draw nothing; 129 is the rounded value
    // and must draw. The quads start at (24, 24) and (40, 24), clear of the 16 x 16 block drawn
    // before.
    const DWORD references[2] = {128, 129};
    for (int i = 0; i < 2; ++i) {
        device->SetRenderState(D3DRS_ALPHAREF, references[i]);
        DrawScreenQuad(float(24 + 16 * i), 24, 8, 8, Argb(171, 0xFF, 0xFF, 0));
    }
    const auto modulated = Pixels();
    EXPECT_EQ(Pixel(modulated, 28, 28), kBackground) << "192 x 171 / 255 taken as 128";
    EXPECT_EQ(Pixel(modulated, 44, 28) & 0xFFFFFF, 0xFFFF00u) << "192 x 171 / 255 not taken as 129";
}

// ---------------------------------------------------------------- filters and addressing

// Direct3D's texel sampling along one axis of `size` texels at coordinate u
// (pixel centres mapped exactly), for the address mode and filter.
int Address(int texel, int size, DWORD mode)
{
    // Maps a texel index that may lie outside the texture to one in 0..size - 1. Sample passes
    // such indices both for coordinates beyond 0..1 and for the neighbour texel of a linear filter
    // at the edge.
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        // The number of the repetition, rounded down. Integer division rounds towards zero, hence
        // the separate form for negatives: with size 4, texel -1 gives (0 / 4) - 1 = -1, and so
        // does -4, while -5 gives -2.
        const int period = texel >= 0 ? texel / size : (texel + 1) / size - 1;
        const int in = texel - period * size;
        // Odd repetitions run backwards. For size 4, texel -1 is in repetition -1 at position 3
        // and becomes 4 - 1 - 3 = 0, so the edge texel repeats next to itself.
        return (period & 1) ? size - 1 - in : in;
    }
    case D3DTADDRESS_CLAMP: return std::clamp(texel, 0, size - 1);
    default: {
        // The remainder takes the sign of the dividend, so -1 % 4 is -1 and needs the size added
        // to become texel 3.
        const int in = texel % size;
        return in < 0 ? in + size : in;
    }
    }
}

// The expected red at coordinate u, before rounding. Both filters turn u into texel units and pass
// the indices through Address, so the address mode also affects the blend at the texture's edges.
double Sample(const std::vector<int>& texels, double u, DWORD mode, bool linear)
{
    const int size = int(texels.size());
    if (!linear) {
        // The floor matters for negative coordinates: u = -0.1 over 4 texels is -0.4, which
        // belongs to texel -1, whereas a plain conversion to int would give 0.
        return texels[std::size_t(Address(int(std::floor(u * size)), size, mode))];
    }
    // Texel centres lie at half units, so half a texel is taken off to find the two centres around
    // u. At u = 0.03125 over 4 texels, t is -0.375: i is -1 and f is 0.625. Wrapping the reds of
    // SamplingTest then gives 240 x 0.375 + 0 x 0.625 = 90, and clamping gives 0.
    const double t = u * size - 0.5;
    const int i = int(std::floor(t));
    const double f = t - i;
    return texels[std::size_t(Address(i, size, mode))] * (1 - f) + texels[std::size_t(Address(i + 1, size, mode))] * f;
}

// The expected pixels are not stored in the row; the test works them out with Sample from these
// settings. The two filters are both set for each row, and the scale decides which of them
// applies.
struct SamplingRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const SamplingRow& c) { return out << c.name; }
    DWORD magFilter;
    DWORD minFilter;
    DWORD addressU;
    int pixels;    // quad width; the texture is 4 texels wide
    float u0, u1;  // texture coordinates across it
};

class SamplingTest : public LayerTest, public ::testing::WithParamInterface<SamplingRow> {};

// A 4 x 1 texture of red 0, 80, 160, 240 across a one-row quad: each pixel
// is the texel (or the mix of two) the filter and address mode choose.
TEST_P(SamplingTest, PixelsFollowTheFilterAndAddressMode)
{
    const SamplingRow& c = GetParam();
    const std::vector<int> reds = {0, 80, 160, 240};
    // The texels differ in red alone, so the check needs to read just that channel.
    IDirect3DTexture9* texture = MakeTexture(4, 1, 1, [&](UINT, UINT x, UINT) { return Argb(255, reds[x], 0, 0); });
    UseTextureOnly();
    device->SetTexture(0, texture);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.magFilter), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, c.minFilter), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.addressU), D3D_OK);
    // v stays at 0.5, the centre of the texture's single row, so the V address mode and filter
    // have no influence on the result.
    DrawScreen(Quad(0, 4, float(c.pixels), 1, 0xFFFFFFFF, c.u0, 0.5f, c.u1, 0.5f), D3DPT_TRIANGLELIST, 2);
    const auto pixels = Pixels();
    // Texels per pixel above 1 minifies.
    const bool linear = (std::abs(c.u1 - c.u0) * 4 > float(c.pixels) ? c.minFilter : c.magFilter) == D3DTEXF_LINEAR;
    for (int x = 0; x < c.pixels; ++x) {
        // The coordinate at the pixel's centre. In the rows from -1 to 2 over 24 pixels, pixel 0
        // has u = -1 + 3 x 0.5 / 24 = -0.9375, which is texel -4: wrapping and clamping give red
        // 0, mirroring gives 240.
        const double u = c.u0 + (c.u1 - c.u0) * (x + 0.5) / c.pixels;
        const int expected = int(std::lround(Sample(reds, u, c.addressU, linear)));
        // Two levels of tolerance leave room for the limited precision of the filter's weights;
        // neighbouring texels are 80 apart, so a wrong texel under point sampling still fails.
        EXPECT_NEAR(Channel(Pixel(pixels, UINT(x), 4), 16), expected, 2) << "pixel " << x << " u " << u;
    }
}

// The Mag and Min rows give the opposite filter to the other direction, so using the wrong one
// shows. The 0.95 keeps the samples off texel borders: the middle of 3 pixels falls at 1.9 texels,
// while a width of 1 would put it exactly at 2.0. There, point sampling gives 80 and linear 112.
INSTANTIATE_TEST_SUITE_P(
    Filters, SamplingTest,
    ::testing::Values(
        // 16 pixels over 4 texels magnifies; 3 pixels over 4 texels minifies.
        SamplingRow{"MagPoint", D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 16, 0, 1},
        SamplingRow{"MagLinear", D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTADDRESS_CLAMP, 16, 0, 1},
        SamplingRow{"MinPoint", D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTADDRESS_CLAMP, 3, 0, 0.95f},
        SamplingRow{"MinLinear", D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 3, 0, 0.95f},
        SamplingRow{"WrapPoint", D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_WRAP, 24, -1, 2},
        SamplingRow{"MirrorPoint", D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_MIRROR, 24, -1, 2},
        SamplingRow{"ClampPoint", D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_CLAMP, 24, -1, 2},
        SamplingRow{"WrapLinearEdges", D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 16, 0, 1},
        SamplingRow{"MirrorLinearEdges", D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR, 16, 0, 1}),
    RowName<SamplingRow>);

// Checks that the V address mode takes effect separately from U, which is set to a different mode.
// The texture is a single column, so red depends on v alone.
TEST_F(LayerTest, AddressVIsItsOwnState)
{
    const std::vector<int> reds = {0, 80, 160, 240};
    IDirect3DTexture9* texture = MakeTexture(1, 4, 1, [&](UINT, UINT, UINT y) { return Argb(255, reds[y], 0, 0); });
    UseTextureOnly();
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR), D3D_OK);
    // One column, 8 rows over v from 1 to 2: mirrored, the texels run backwards.
    DrawScreen(Quad(4, 0, 1, 8, 0xFFFFFFFF, 0.5f, 1, 0.5f, 2), D3DPT_TRIANGLELIST, 2);
    const auto pixels = Pixels();
    for (UINT y = 0; y < 8; ++y) {
        // Two rows share a texel. Row 0 is at v = 1.0625, texel 4, which mirrors to texel 3 and
        // red 240; wrapping would have started again at texel 0 with red 0.
        EXPECT_EQ(Channel(Pixel(pixels, 4, y), 16), reds[3 - y / 2]) << "row " << y;
    }
}

// The expected colour is written out in the row, since it depends on how far the 8 x 8 texture is
// shrunk and on the mip filter, not on a position within the texture.
struct MipRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const MipRow& c) { return out << c.name; }
    DWORD mipFilter;
    int pixels;  // the 8 x 8 texture drawn at this size
    D3DCOLOR expected;
};

class MipFilterTest : public LayerTest, public ::testing::WithParamInterface<MipRow> {};

// Levels of one colour each (red, green, blue, white): the level or the mix
// of two levels the mip filter picks for the scale.
TEST_P(MipFilterTest, PicksTheLevelsOfTheScale)
{
    const MipRow& c = GetParam();
    const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Four levels make the complete chain of 8, 4, 2 and 1 texels. As each is a single colour, the
    // pixel shows which level was read regardless of where in it the sample fell.
    IDirect3DTexture9* texture = MakeTexture(8, 8, 4, [&](UINT level, UINT, UINT) { return colours[level]; });
    UseTextureOnly();
    device->SetTexture(0, texture);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter), D3D_OK);
    // The quad shows the whole texture, so the scale is 8 divided by its size in pixels: 4 pixels
    // give 2 texels per pixel, which is level log2(2) = 1.
    DrawScreenQuad(8, 8, float(c.pixels), float(c.pixels), 0xFFFFFFFF);
    // The wider tolerance is for the mix in LinearThird, whose green 0x95 and blue 0x69 depend on
    // how precisely the level's fraction is computed. Picking a wrong level would be off by far
    // more.
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 8, 8), c.expected, 12)) << c.name;
}

// 8 texels on 4 pixels is level 1 exactly; on 3 pixels log2(8/3) = 1.415:
// the nearest level is 1, the linear mix 58.5 % level 1 and 41.5 % level 2.
INSTANTIATE_TEST_SUITE_P(Levels, MipFilterTest,
                         ::testing::Values(MipRow{"NoneHalf", D3DTEXF_NONE, 4, 0xFFFF0000},
                                           MipRow{"PointHalf", D3DTEXF_POINT, 4, 0xFF00FF00},
                                           MipRow{"LinearHalf", D3DTEXF_LINEAR, 4, 0xFF00FF00},
                                           MipRow{"NoneThird", D3DTEXF_NONE, 3, 0xFFFF0000},
                                           MipRow{"PointThird", D3DTEXF_POINT, 3, 0xFF00FF00},
                                           MipRow{"LinearThird", D3DTEXF_LINEAR, 3, 0xFF009569}),
                         RowName<MipRow>);

// ---------------------------------------------------------------- fill modes and primitive types

struct ProbePixel {
    // A position on the target and whether the draw must have coloured it. The fill mode and
    // primitive type tests share this type.
    UINT x, y;
    bool drawn;
};

struct FillRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const FillRow& c) { return out << c.name; }
    DWORD mode;
    std::vector<ProbePixel> probes;
};

class FillModeTest : public LayerTest, public ::testing::WithParamInterface<FillRow> {};

// A triangle with its corners on the pixel centres (10, 10), (30, 10) and (10, 30).
TEST_P(FillModeTest, DrawsTheTriangleAreaEdgesOrCorners)
{
    const FillRow& c = GetParam();
    UseDiffuseOnly();
    // Culling is off so that the winding of the three corners cannot decide whether anything
    // appears.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Where the GL fills solid only, the refusal is itself the expected result. The skip then
    // leaves before the draw, because the probes describe a fill mode that is not in force; a
    // failed expectation above it still fails the test.
    if (c.mode != D3DFILL_SOLID && SolidFillOnly()) {
        EXPECT_EQ(device->SetRenderState(D3DRS_FILLMODE, c.mode), D3DERR_INVALIDCALL);
        GTEST_SKIP() << "solid fill only: the device refuses this fill mode rather than draw it solid";
    }
    ASSERT_EQ(device->SetRenderState(D3DRS_FILLMODE, c.mode), D3D_OK);
    const D3DCOLOR colour = 0xFFFFFF00;
    // The corners are given without the -0.5 offset of ScreenQuad. Direct3D 9 puts pixel centres
    // at whole coordinates, so the points and edges of the other two modes fall exactly on the
    // pixels probed.
    DrawScreen({{10, 10, 0.5f, 1, colour, 0, 0}, {30, 10, 0.5f, 1, colour, 0, 0}, {10, 30, 0.5f, 1, colour, 0, 0}},
               D3DPT_TRIANGLELIST, 1);
    const auto pixels = Pixels();
    for (const ProbePixel& p : c.probes) {
        // Both sides are compared as booleans: a probe that must be blank may have any colour
        // except the drawn one.
        EXPECT_EQ(Pixel(pixels, p.x, p.y) == colour, p.drawn) << "(" << p.x << ", " << p.y << ")";
    }
}

// The slanted edge is the line x + y = 40, so (15, 15) is inside and tells solid from the other
// modes, while (20, 10) lies on the top edge and tells wireframe from points. The solid row probes
// (20, 11) instead, one row in, where no edge rule applies.
INSTANTIATE_TEST_SUITE_P(
    Modes, FillModeTest,
    ::testing::Values(FillRow{"Solid", D3DFILL_SOLID, {{15, 15, true}, {20, 11, true}}},
                      FillRow{"Wireframe", D3DFILL_WIREFRAME, {{15, 15, false}, {20, 10, true}, {10, 20, true}}},
                      FillRow{"Point",
                              D3DFILL_POINT,
                              {{15, 15, false}, {20, 10, false}, {10, 10, true}, {30, 10, true}, {10, 30, true}}}),
    RowName<FillRow>);

// Adds nothing to LayerTest except a suite name of its own.
class FillModeSequenceTest : public LayerTest {};

// Point and wireframe set one after the other on one device (refused where
// the GL fills solid only), then solid: the triangle is drawn solid, not as
// either of the modes before.
TEST_F(FillModeSequenceTest, SolidAfterTheOtherModesDrawsTheTriangleArea)
{
    UseDiffuseOnly();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const HRESULT other = SolidFillOnly() ? D3DERR_INVALIDCALL : D3D_OK;
    // The first two results are expectations that do not stop the test, so the final solid draw is
    // checked even if one of them is wrong. The last call is an assertion, since the pixels mean
    // nothing unless solid was accepted.
    EXPECT_EQ(device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT), other);
    EXPECT_EQ(device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), other);
    ASSERT_EQ(device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID), D3D_OK);
    const D3DCOLOR colour = 0xFFFFFF00;
    DrawScreen({{10, 10, 0.5f, 1, colour, 0, 0}, {30, 10, 0.5f, 1, colour, 0, 0}, {10, 30, 0.5f, 1, colour, 0, 0}},
               D3DPT_TRIANGLELIST, 1);
    const auto pixels = Pixels();
    // Wireframe and points would both leave these two pixels blank, so either mode still being in
    // force fails here.
    EXPECT_EQ(Pixel(pixels, 15, 15), colour) << "inside";
    EXPECT_EQ(Pixel(pixels, 20, 11), colour) << "inside, next to the top edge";
}

struct PrimitiveRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const PrimitiveRow& c) { return out << c.name; }
    D3DPRIMITIVETYPE type;
    // The number of primitives, not of vertices: 3 triangles of a strip or fan use 5 vertices.
    // LineList has a fifth vertex beyond its 2 lines, and its blank probe at (40, 20) checks that
    // this one is not joined to the fourth.
    UINT count;
    std::vector<std::pair<float, float>> vertices;  // pixel centres
    // The blank probes are placed where another reading of the same vertices would draw. In
    // LineList, (17, 12) is the midpoint between (30, 4) and (4, 20), which a line strip would
    // connect.
    std::vector<ProbePixel> probes;
};

class PrimitiveTypeTest : public LayerTest, public ::testing::WithParamInterface<PrimitiveRow> {};

TEST_P(PrimitiveTypeTest, DrawsThePrimitivesOfTheType)
{
    const PrimitiveRow& c = GetParam();
    UseDiffuseOnly();
    // The rows do not keep to one winding, so culling is turned off to leave the primitive type as
    // the sole thing that decides coverage.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DCOLOR colour = 0xFF00FFFF;
    std::vector<ScreenVertex> vertices;
    for (const auto& p : c.vertices) {
        vertices.push_back({p.first, p.second, 0.5f, 1, colour, 0, 0});
    }
    DrawScreen(vertices, c.type, c.count);
    const auto pixels = Pixels();
    for (const ProbePixel& p : c.probes) {
        EXPECT_EQ(Pixel(pixels, p.x, p.y) == colour, p.drawn) << "(" << p.x << ", " << p.y << ")";
    }
}

// Triangle probes lie inside the triangle of their primitive, line probes
// on a line's pixel centres, away from the ends.
INSTANTIATE_TEST_SUITE_P(
    Types, PrimitiveTypeTest,
    ::testing::Values(PrimitiveRow{"PointList",
                                   D3DPT_POINTLIST,
                                   2,
                                   {{5, 5}, {20, 7}},
                                   {{5, 5, true}, {20, 7, true}, {6, 5, false}, {20, 8, false}}},
                      PrimitiveRow{"LineList",
                                   D3DPT_LINELIST,
                                   2,
                                   {{4, 4}, {30, 4}, {4, 20}, {30, 20}, {50, 20}},
                                   {{15, 4, true}, {15, 20, true}, {17, 12, false}, {40, 20, false}}},
                      PrimitiveRow{"LineStrip",
                                   D3DPT_LINESTRIP,
                                   3,
                                   {{4, 4}, {30, 4}, {30, 30}, {50, 30}},
                                   {{15, 4, true}, {30, 15, true}, {40, 30, true}, {15, 15, false}}},
                      PrimitiveRow{"TriangleList",
                                   D3DPT_TRIANGLELIST,
                                   2,
                                   {{2, 2}, {20, 2}, {2, 20}, {30, 2}, {50, 2}, {30, 20}},
                                   {{6, 6, true}, {34, 6, true}, {18, 18, false}, {48, 18, false}}},
                      PrimitiveRow{"TriangleStrip",
                                   D3DPT_TRIANGLESTRIP,
                                   3,
                                   {{2, 2}, {2, 30}, {20, 2}, {20, 30}, {40, 2}},
                                   {{6, 10, true}, {16, 26, true}, {24, 8, true}, {40, 28, false}}},
                      PrimitiveRow{"TriangleFan",
                                   D3DPT_TRIANGLEFAN,
                                   3,
                                   {{24, 24}, {4, 4}, {44, 4}, {44, 44}, {4, 44}},
                                   // the fan's third triangle (centre, (44, 44), (4, 44)) and the uncovered left side
                                   {{24, 8, true}, {40, 24, true}, {24, 40, true}, {8, 24, false}}}),
    RowName<PrimitiveRow>);

// ---------------------------------------------------------------- texture stage 0

// Documented stage arguments: texel, diffuse (also current at stage 0) and
// texture factor, then complement and alpha replicate in that order.
struct Rgba {
    double c[4];  // A, R, G, B in 0..1
};

// Splits a packed colour into fractions, alpha first as in Factor, so that index 0 can be used for
// alpha throughout the stage tests.
Rgba FromArgb(std::uint32_t argb)
{
    return {{Channel(argb, 24) / 255.0, Channel(argb, 16) / 255.0, Channel(argb, 8) / 255.0, Channel(argb, 0) / 255.0}};
}

// The alphas of the three sources are 0x80, 0xC0 and 0x40, and their colours differ as well, so an
// argument read from the wrong source changes the pixel in alpha and in colour.
constexpr std::uint32_t kTexel = 0x80C04020;
constexpr std::uint32_t kDiffuse = 0xC0406080;
constexpr std::uint32_t kTextureFactor = 0x40201060;  // red and blue differ

// The value the stage should read for one argument. The low four bits choose the source, and the
// modifier flags above them are applied afterwards.
Rgba Argument(DWORD arg)
{
    std::uint32_t source = kDiffuse;
    switch (arg & 0x0F) {
    case D3DTA_TEXTURE: source = kTexel; break;
    case D3DTA_TFACTOR: source = kTextureFactor; break;
    default: break;  // diffuse and current
    }
    Rgba value = FromArgb(source);
    // Complement has to come before replicate and include alpha, since replicate copies whatever
    // alpha holds by then. For the texture factor with both flags, alpha 64 becomes 191 and the
    // colours follow with 191.
    if (arg & D3DTA_COMPLEMENT) {
        for (double& c : value.c) {
            c = 1 - c;
        }
    }
    if (arg & D3DTA_ALPHAREPLICATE) {
        // Index 0 is alpha, so the first step writes alpha onto itself and the other three copy it
        // unchanged.
        for (double& c : value.c) {
            c = value.c[0];
        }
    }
    return value;
}

// One channel of the operation, left unclamped: results may fall below 0 or rise above 1, and
// StageTest clamps them once at the end. Modulate4x of texel red 192 and factor red 32 is 192 x 32
// x 4 / 255 = 96.
double Operate(DWORD op, double a, double b)
{
    switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a * b;
    case D3DTOP_MODULATE2X: return a * b * 2;
    case D3DTOP_MODULATE4X: return a * b * 4;
    case D3DTOP_ADD: return a + b;
    case D3DTOP_ADDSIGNED: return a + b - 0.5;
    case D3DTOP_ADDSIGNED2X: return (a + b - 0.5) * 2;
    case D3DTOP_SUBTRACT: return a - b;
    case D3DTOP_ADDSMOOTH: return a + b - a * b;
    }
    // Reached for an operation without a case above; the caller's clamp turns it into 0.
    return -1;
}

// Colour and alpha have separate operations and arguments because Direct3D sets them separately.
// The Subtract row uses this: its colour is texel minus factor, its alpha diffuse minus texel,
// 0xC0 - 0x80 = 0x40.
struct StageRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const StageRow& c) { return out << c.name; }
    DWORD colorOp, colorArg1, colorArg2;
    DWORD alphaOp, alphaArg1, alphaArg2;
};

class StageTest : public LayerTest, public ::testing::WithParamInterface<StageRow> {};

TEST_P(StageTest, ResultFollowsTheOperationOfItsArguments)
{
    const StageRow& c = GetParam();
    // The three sources are all in place for each row: the texel here, the factor below and the
    // diffuse colour in the quad's vertices. The row's arguments then choose among them.
    device->SetTexture(0, SolidTexture(kTexel));
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kTextureFactor);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2), D3D_OK);
    DrawScreenQuad(4, 4, 8, 8, kDiffuse);

    // The expected pixel, with alpha at index 0. The loop starts at 1 because alpha follows its
    // own operation and arguments and is worked out after it.
    int out[4];
    const Rgba c1 = Argument(c.colorArg1);
    const Rgba c2 = Argument(c.colorArg2);
    for (int i = 1; i < 4; ++i) {
        out[i] = int(std::lround(std::clamp(Operate(c.colorOp, c1.c[i], c2.c[i]), 0.0, 1.0) * 255));
    }
    const Rgba a1 = Argument(c.alphaArg1);
    const Rgba a2 = Argument(c.alphaArg2);
    out[0] = int(std::lround(std::clamp(Operate(c.alphaOp, a1.c[0], a2.c[0]), 0.0, 1.0) * 255));
    // For Modulate this compares with alpha 128 x 192 / 255 = 96 and red 192 x 64 / 255 = 48, so
    // the alpha written to the target is checked along with the colour.
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 6, 6), Argb(out[0], out[1], out[2], out[3]), 1));
}

// Short forms that keep a table row to one line. The first four are arguments and can be combined
// with the modifier flags; kSel1 is an operation.
constexpr DWORD kTex = D3DTA_TEXTURE;
constexpr DWORD kDif = D3DTA_DIFFUSE;
constexpr DWORD kCur = D3DTA_CURRENT;
constexpr DWORD kTf = D3DTA_TFACTOR;
constexpr DWORD kSel1 = D3DTOP_SELECTARG1;

// One row per operation (colour and alpha alike), then per argument and modifier.
INSTANTIATE_TEST_SUITE_P(
    Operations, StageTest,
    ::testing::Values(StageRow{"SelectArg1", kSel1, kTex, kDif, kSel1, kTex, kDif},
                      StageRow{"SelectArg2", D3DTOP_SELECTARG2, kTex, kDif, D3DTOP_SELECTARG2, kTex, kDif},
                      StageRow{"Modulate", D3DTOP_MODULATE, kTex, kDif, D3DTOP_MODULATE, kTex, kDif},
                      StageRow{"Modulate2x", D3DTOP_MODULATE2X, kTex, kDif, D3DTOP_MODULATE2X, kTex, kDif},
                      StageRow{"Modulate4x", D3DTOP_MODULATE4X, kTex, kTf, D3DTOP_MODULATE4X, kTex, kTf},
                      StageRow{"Add", D3DTOP_ADD, kTex, kTf, D3DTOP_ADD, kTex, kTf},
                      StageRow{"AddSigned", D3DTOP_ADDSIGNED, kTex, kDif, D3DTOP_ADDSIGNED, kTex, kDif},
                      StageRow{"AddSigned2x", D3DTOP_ADDSIGNED2X, kTex, kTf, D3DTOP_ADDSIGNED2X, kTex, kTf},
                      StageRow{"Subtract", D3DTOP_SUBTRACT, kTex, kTf, D3DTOP_SUBTRACT, kDif, kTex},
                      StageRow{"AddSmooth", D3DTOP_ADDSMOOTH, kTex, kDif, D3DTOP_ADDSMOOTH, kTex, kDif}),
    RowName<StageRow>);

// Selecting an argument shows it unaltered, so the pixel is the argument itself. The unused
// argument names a different source, so reading it by mistake is visible. Complement expects red
// 255 - 192 = 63 from the texel and alpha 255 - 192 = 63 from the diffuse colour.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StageTest,
    ::testing::Values(
        StageRow{"Texture", kSel1, kTex, kDif, kSel1, kTex, kDif},
        StageRow{"Diffuse", kSel1, kDif, kTex, kSel1, kDif, kTex},
        StageRow{"Current", kSel1, kCur, kTex, kSel1, kCur, kTex},
        StageRow{"TextureFactor", kSel1, kTf, kTex, kSel1, kTf, kTex},
        StageRow{"Complement", kSel1, kTex | D3DTA_COMPLEMENT, kDif, kSel1, kDif | D3DTA_COMPLEMENT, kTex},
        StageRow{"AlphaReplicate", kSel1, kTf | D3DTA_ALPHAREPLICATE, kDif, kSel1, kTex | D3DTA_ALPHAREPLICATE, kDif},
        StageRow{"ComplementAndReplicate", kSel1, kDif | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, kTex, kSel1,
                 kTf | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, kTex},
        StageRow{"SecondArguments", D3DTOP_SELECTARG2, kTex, kTf, D3DTOP_SELECTARG2, kTex, kTf}),
    RowName<StageRow>);

// Disabling the colour operation switches off the whole stage, alpha included, so the alpha
// operation needs no change. A texture of another colour stays bound to show that it has no
// effect.
TEST_F(LayerTest, DisabledStageZeroPassesTheDiffuseColourAndAlpha)
{
    device->SetTexture(0, SolidTexture(kTexel));
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE), D3D_OK);
    DrawScreenQuad(4, 4, 8, 8, kDiffuse);
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 6, 6), kDiffuse, 1));
}

TEST_F(LayerTest, StageWithoutATextureReadsOpaqueWhite)
{
    // Modulating makes the value read for the absent texture visible: opaque white leaves the
    // diffuse colour and its alpha of 0xC0 as they are, whereas zeros would turn the pixel black
    // and transparent.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    DrawScreenQuad(4, 4, 8, 8, kDiffuse);
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 6, 6), kDiffuse, 1));
}

// ---------------------------------------------------------------- vertex formats

struct FormatRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const FormatRow& c) { return out << c.name; }
    DWORD fvf;
};

class VertexFormatTest : public LayerTest, public ::testing::WithParamInterface<FormatRow> {};

// The parts the format declares are written in its documented order
// (position, normal, point size, diffuse, specular, texture sets); the quad
// must come out with its diffuse colour modulated by its texel.
TEST_P(VertexFormatTest, ReadsEachPartAtItsOffset)
{
    const FormatRow& c = GetParam();
    // XYZ and XYZRHW use different bits, so this test is enough to tell the table's two kinds of
    // position apart.
    const bool rhw = (c.fvf & D3DFVF_XYZRHW) != 0;
    const bool diffuse = (c.fvf & D3DFVF_DIFFUSE) != 0;
    // Bits 8 to 11 of the format hold the number of texture coordinate sets; D3DFVF_TEX2 is 0x200
    // and gives 2.
    const UINT sets = (c.fvf >> 8) & 0xF;
    // Left half of the texture green, right half red; the quad shows the right half.
    IDirect3DTexture9* texture = MakeTexture(2, 1, 1,
                                             [](UINT, UINT x, UINT) { return x == 0 ? 0xFF00FF00u : 0xFFFF0000u; });
    device->SetTexture(0, texture);
    // A format without texture coordinates cannot choose a texel, so the stage passes the diffuse
    // colour instead of modulating with it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, sets > 0 ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Red and blue are full and green is half, so the two texels give clearly different products:
    // red leaves 0xFF0000, green would leave 0x008000.
    const D3DCOLOR colour = 0xFFFF80FF;

    // The vertices are built as a run of floats even where a part is a colour. This works because
    // the parts used here are made of 4-byte units, so no padding comes between them.
    std::vector<float> data;
    // Appends one vertex. The order of the branches is the memory layout the device has to read,
    // so a part moved here would no longer match the format.
    const auto corner = [&](float x, float y) {
        if (rhw) {
            data.insert(data.end(), {x - 0.5f, y - 0.5f, 0.5f, 1.0f});
        } else {  // identity transforms: clip space over the 64 x 48 target
            // Undoes the viewport mapping so that both position kinds cover the same pixels. Half
            // the target is 32 by 24, and y is turned over because clip space points up: the
            // corner (8, 8) becomes (-0.765625, 0.6875).
            data.insert(data.end(), {(x - 0.5f) / 32.0f - 1.0f, 1.0f - (y - 0.5f) / 24.0f, 0.5f});
        }
        if (c.fvf & D3DFVF_NORMAL) {
            // Arbitrary values, there to take up 12 bytes. If the device did not skip them, it
            // would read part of the normal as the colour and the pixel would be wrong.
            data.insert(data.end(), {0.25f, -1.0f, 7.0f});
        }
        if (c.fvf & D3DFVF_PSIZE) {
            data.push_back(3.0f);
        }
        if (diffuse) {
            float bits;
            // The colour's bits are copied as they are; a conversion to float would store the
            // number's value, with a different byte pattern.
            std::memcpy(&bits, &colour, 4);
            data.push_back(bits);
        }
        if (c.fvf & D3DFVF_SPECULAR) {
            const D3DCOLOR specular = 0xFF00FF00;  // not part of an unlit stage 0: only its bytes must be skipped
            float bits;
            std::memcpy(&bits, &specular, 4);
            data.push_back(bits);
        }
        for (UINT set = 0; set < sets; ++set) {
            // Set 0 picks the right texel; set 1 would pick the left one.
            data.insert(data.end(), {set == 0 ? 0.75f : 0.25f, 0.5f});
        }
    };
    // Two triangles that share the diagonal, both clockwise on the screen. Direct3D's default
    // culling removes counter-clockwise ones, so the quad shows without a change of cull mode.
    for (auto [x, y] : {std::pair{8.f, 16.f}, {8.f, 8.f}, {16.f, 16.f}, {16.f, 8.f}, {16.f, 16.f}, {8.f, 8.f}}) {
        corner(x, y);
    }
    // The size of one vertex follows from the data, as six were appended: XyzDiffuse has 4 floats
    // and a stride of 16, XyzrhwDiffuseTex2 has 9 and a stride of 36.
    const UINT stride = UINT(data.size() * sizeof(float) / 6);
    Draw(Buffer(data.data(), UINT(data.size() * sizeof(float))), c.fvf, stride, D3DPT_TRIANGLELIST, 2);
    // A vertex without a diffuse colour is taken as opaque white, which is what the XyzrhwTex1 row
    // checks.
    const D3DCOLOR shown = diffuse ? colour : 0xFFFFFFFF;
    // Multiplying by the opaque red texel keeps alpha and red and clears green and blue, which the
    // mask does directly.
    const std::uint32_t expected = sets > 0 ? (shown & 0xFFFF0000) : shown;
    EXPECT_TRUE(ColourNear(Pixel(Pixels(), 12, 12), expected, 1, false));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VertexFormatTest,
    ::testing::Values(FormatRow{"XyzDiffuse", D3DFVF_XYZ | D3DFVF_DIFFUSE},
                      FormatRow{"XyzDiffuseTex1", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1},
                      FormatRow{"XyzNormalDiffuseTex1", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1},
                      FormatRow{"XyzrhwDiffuseTex1", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1},
                      FormatRow{"XyzrhwDiffuse", D3DFVF_XYZRHW | D3DFVF_DIFFUSE},
                      FormatRow{"XyzrhwTex1", D3DFVF_XYZRHW | D3DFVF_TEX1},
                      FormatRow{"XyzrhwPsizeDiffuseTex1", D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_TEX1},
                      FormatRow{"XyzrhwDiffuseSpecularTex1",
                                D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1},
                      FormatRow{"XyzrhwDiffuseTex2", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2}),
    RowName<FormatRow>);

// ---------------------------------------------------------------- texture formats

struct TexelFormatRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const TexelFormatRow& c) { return out << c.name; }
    D3DFORMAT format;
    // The size of one texel in memory, used both as the step between texels and as the number of
    // bytes taken from a pattern.
    UINT bytes;
    int alphaBits, redBits, greenBits, blueBits;  // 0 alpha bits: reads as opaque
    // The alpha shift has no effect where alphaBits is 0; the test looks at the number of bits
    // first and expects 255.
    int alphaShift, redShift, greenShift, blueShift;
};

// n-bit to 8-bit as Direct3D expands: the value over its maximum, rounded.
int Expand(std::uint32_t raw, int bits) { return int(std::lround(raw * 255.0 / double((1u << bits) - 1))); }

class TexelFormatTest : public LayerTest, public ::testing::WithParamInterface<TexelFormatRow> {};

// Four texels of distinct bit patterns per channel (every bit of a field set
// in some texel, the unused bits too), drawn one texel to a pixel.
TEST_P(TexelFormatTest, EachTexelReadsAsItsChannelsExpanded)
{
    const TexelFormatRow& c = GetParam();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Handing the texture to the fixture's list lets TearDown release it, even when an assertion
    // further down ends the test early.
    resources.push_back(texture);
    // Smaller formats use the low bytes of these values, so a 16-bit texel gets 0x0000, 0xFFFF,
    // 0xA5A5 and 0xC3C3. For the formats without alpha, the first two put the unused bits at 0 and
    // at 1, and both must read as opaque.
    const std::uint32_t patterns[4] = {0x00000000u, 0xFFFFFFFFu, 0xA5A5A5A5u, 0x5A5AC3C3u};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int x = 0; x < 4; ++x) {
        // Copying the first bytes takes the low part of the pattern, as the platform is
        // little-endian. The texture has a single row, so the pitch is not needed.
        std::memcpy(static_cast<BYTE*>(locked.pBits) + x * c.bytes, &patterns[x], c.bytes);
    }
    // The level must be unlocked before the draw, since a locked texture is not available to the
    // device.
    texture->UnlockRect(0);
    UseTextureOnly();
    device->SetTexture(0, texture);
    DrawScreenQuad(8, 8, 4, 1, 0xFFFFFFFF);
    const auto pixels = Pixels();
    for (int x = 0; x < 4; ++x) {
        std::uint32_t raw = 0;
        // Starting from 0 matters for the 2 and 3-byte formats, where the copy leaves the upper
        // bytes untouched.
        std::memcpy(&raw, &patterns[x], c.bytes);
        const auto field = [&](int shift, int bits) { return (raw >> shift) & ((1u << bits) - 1); };
        // In A1R5G5B5 the pattern 0xA5A5 splits into alpha 1, red 9, green 13 and blue 5.
        // Expanded, these are 255, 74, 107 and 41.
        const int a = c.alphaBits ? Expand(field(c.alphaShift, c.alphaBits), c.alphaBits) : 255;
        const std::uint32_t expected = Argb(a, Expand(field(c.redShift, c.redBits), c.redBits),
                                            Expand(field(c.greenShift, c.greenBits), c.greenBits),
                                            Expand(field(c.blueShift, c.blueBits), c.blueBits));
        EXPECT_TRUE(ColourNear(Pixel(pixels, UINT(8 + x), 8), expected, 1)) << "texel " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TexelFormatTest,
                         ::testing::Values(TexelFormatRow{"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 8, 8, 8, 8, 24, 16, 8, 0},
                                           TexelFormatRow{"X8R8G8B8", D3DFMT_X8R8G8B8, 4, 0, 8, 8, 8, 24, 16, 8, 0},
                                           TexelFormatRow{"R8G8B8", D3DFMT_R8G8B8, 3, 0, 8, 8, 8, 24, 16, 8, 0},
                                           TexelFormatRow{"A4R4G4B4", D3DFMT_A4R4G4B4, 2, 4, 4, 4, 4, 12, 8, 4, 0},
                                           TexelFormatRow{"A1R5G5B5", D3DFMT_A1R5G5B5, 2, 1, 5, 5, 5, 15, 10, 5, 0},
                                           TexelFormatRow{"X1R5G5B5", D3DFMT_X1R5G5B5, 2, 0, 5, 5, 5, 15, 10, 5, 0},
                                           TexelFormatRow{"R5G6B5", D3DFMT_R5G6B5, 2, 0, 5, 6, 5, 0, 11, 5, 0}),
                         RowName<TexelFormatRow>);

// ---------------------------------------------------------------- positions and depth

// A pretransformed vertex's W is 1/RHW: texture coordinates are
// interpolated in perspective. The quad's left edge has W 1, its right
// edge W 4; u runs 0..1 over 8 texels. At t = 0.49 of the way across the
// screen u is t/4 / ((1 - t) + t/4) = 0.195: texel 1 (linear would be 3,
// W taken as RHW itself 6).
TEST_F(LayerTest, PretransformedVerticesUseTheReciprocalOfRhwAsW)
{
    // Red is 32 times the texel's number, so the value read back tells directly which texel was
    // sampled.
    IDirect3DTexture9* texture = MakeTexture(8, 1, 1,
                                             [](UINT, UINT x, UINT) { return Argb(0xFF, int(x) * 32, 0, 0xFF); });
    device->SetTexture(0, texture);
    UseTextureOnly();
    std::vector<ScreenVertex> quad = Quad(0, 0, float(kWidth), 8, 0xFFFFFFFF);
    for (ScreenVertex& v : quad) {
        // The exact comparison works because u is set to 1 on the right-hand vertices, not
        // computed. Just those two get the other W; their screen positions stay the same, as
        // pretransformed vertices are not divided by it.
        if (v.u == 1) v.rhw = 0.25f;
    }
    DrawScreen(quad, D3DPT_TRIANGLELIST, 2);
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 31, 4), Argb(0xFF, 32, 0, 0xFF)) << "not texel 1";
    // Either end reads its own texel whatever W is.
    EXPECT_EQ(Pixel(pixels, 0, 4), Argb(0xFF, 0, 0, 0xFF));
    // The last pixel's centre is at t = 0.992, where u is 0.248 / (0.008 + 0.248) = 0.97, still
    // inside texel 7.
    EXPECT_EQ(Pixel(pixels, kWidth - 1, 4), Argb(0xFF, 7 * 32, 0, 0xFF));
}

struct DepthRangeRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const DepthRangeRow& c) { return out << c.name; }
    float minZ, maxZ;
};

class ViewportDepthTest : public LayerTest, public ::testing::WithParamInterface<DepthRangeRow> {};

// The viewport's MinZ and MaxZ map a transformed vertex's z of 0..1 onto
// MinZ..MaxZ: a quad at z 0.5 (identity transforms) lands at MinZ + 0.5 x
// (MaxZ - MinZ) and passes the depth test against a pretransformed quad at
// 0.45 only where that is nearer.
TEST_P(ViewportDepthTest, TransformedDepthLandsInTheViewportsRange)
{
    const DepthRangeRow& c = GetParam();
    UseDiffuseOnly();
    // Drawn before the viewport changes, so the stored depth of 0.45 is the same for each row.
    DrawScreenQuad(0, 0, float(kWidth), float(kHeight), 0xFF0000FF, 0.45f);
    D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, c.minZ, c.maxZ};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // With identity transforms the corners at -1 and 1 reach the edges of the viewport, so the
    // quad covers the whole target, including the centre pixel that is read.
    const Vertex quad[6] = {{-1, -1, 0.5f, 0xFFFFFF00}, {-1, 1, 0.5f, 0xFFFFFF00}, {1, -1, 0.5f, 0xFFFFFF00},
                            {1, 1, 0.5f, 0xFFFFFF00},   {1, -1, 0.5f, 0xFFFFFF00}, {-1, 1, 0.5f, 0xFFFFFF00}};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Draw(Buffer(quad, sizeof quad), kVertexFvf, sizeof(Vertex), D3DPT_TRIANGLELIST, 2);
    // The rows give depths 0.5, 0.3, 0.65 and 0.4. None is nearer than 0.05 to the stored 0.45, so
    // rounding in the depth buffer cannot tip the result. If the range were ignored, Near and
    // Narrow would stay at 0.5 and fail.
    const float depth = c.minZ + 0.5f * (c.maxZ - c.minZ);
    EXPECT_EQ(Pixel(Pixels(), kWidth / 2, kHeight / 2), depth < 0.45f ? 0xFFFFFF00u : 0xFF0000FFu)
        << "at depth " << depth;
}

INSTANTIATE_TEST_SUITE_P(Ranges, ViewportDepthTest,
                         ::testing::Values(DepthRangeRow{"Full", 0.0f, 1.0f}, DepthRangeRow{"Near", 0.0f, 0.6f},
                                           DepthRangeRow{"Far", 0.3f, 1.0f}, DepthRangeRow{"Narrow", 0.2f, 0.6f}),
                         RowName<DepthRangeRow>);

// ---------------------------------------------------------------- refused values

struct RefusedRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const RefusedRow& c) { return out << c.name; }
    // Holds the refused call with its values already bound; the device is passed in by the test.
    // This lets one table mix render, stage, sampler and viewport calls.
    std::function<HRESULT(IDirect3DDevice9*)> call;
};

class RefusedValueTest : public LayerTest, public ::testing::WithParamInterface<RefusedRow> {};

// Values the device does not draw are refused, and the state keeps its
// value: the quad is drawn as with the states before.
TEST_P(RefusedValueTest, IsRefusedAndLeavesTheStateAsItWas)
{
    const RefusedRow& c = GetParam();
    // A checkerboard, red where x + y is even. Its texels differ from their neighbours both ways,
    // so a changed address mode or filter would alter the pixels below.
    IDirect3DTexture9* texture = MakeTexture(2, 2, 1, [](UINT, UINT x, UINT y) {
        return (x + y) % 2 ? 0xFF00FF00u : 0xFFFF0000u;
    });
    device->SetTexture(0, texture);
    // Blending is on with factors that reproduce the source unchanged. Were it off, a refused
    // blend factor or operation that took effect all the same would not show in the picture.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // An expectation that lets the test go on, so the drawing is checked even when the returned
    // code is wrong.
    EXPECT_EQ(c.call(device), D3DERR_INVALIDCALL);
    // Texels 0..2 over 8 pixels: wrapping, point filter, modulate with white.
    DrawScreen(Quad(4, 4, 8, 8, 0xFFFFFFFF, 0, 0, 2, 2), D3DPT_TRIANGLELIST, 2);
    // Each texel covers 2 pixels. Pixel 8 falls on texel 2, which wraps to texel 0 and is red;
    // clamped or mirrored it would be texel 1 and green. Pixel (10, 6) is texel (3, 1), wrapped to
    // (1, 1), red again.
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 6, 4), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 8, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 10, 6), 0xFFFF0000u);
}

// Free functions around the device's methods, so that the table can bind their values and leave
// the device open.
HRESULT RenderState(IDirect3DDevice9* d, D3DRENDERSTATETYPE s, DWORD value) { return d->SetRenderState(s, value); }
HRESULT StageState(IDirect3DDevice9* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD value)
{
    return d->SetTextureStageState(stage, s, value);
}
HRESULT SamplerState(IDirect3DDevice9* d, DWORD type, DWORD value)
{
    return d->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(type), value);
}
// The position and depth range are ordinary ones, so a refusal can come only from the width or
// height.
HRESULT Viewport(IDirect3DDevice9* d, DWORD width, DWORD height)
{
    const D3DVIEWPORT9 viewport{0, 0, width, height, 0.0f, 1.0f};
    return d->SetViewport(&viewport);
}

using namespace std::placeholders;
// The values are bound when the tests are registered, before a device exists; _1 stands for the
// device given at the call. The numeric rows sit just outside their enumerations: blend operations
// run from 1 to 5, fill modes start at 1, cull modes end at 3 and compare functions at 8.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTest,
    ::testing::Values(
        // An empty viewport cannot hold a pixel of the target.
        RefusedRow{"ViewportNoWidth", std::bind(Viewport, _1, 0, 8)},
        RefusedRow{"ViewportNoHeight", std::bind(Viewport, _1, 8, 0)},
        RefusedRow{"SourceBlendFactor", std::bind(RenderState, _1, D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR)},
        RefusedRow{"DestBothSrcAlpha", std::bind(RenderState, _1, D3DRS_DESTBLEND, D3DBLEND_BOTHSRCALPHA)},
        RefusedRow{"BlendOpZero", std::bind(RenderState, _1, D3DRS_BLENDOP, 0)},
        RefusedRow{"BlendOpSix", std::bind(RenderState, _1, D3DRS_BLENDOP, 6)},
        RefusedRow{"FillModeZero", std::bind(RenderState, _1, D3DRS_FILLMODE, 0)},
        RefusedRow{"CullModeFour", std::bind(RenderState, _1, D3DRS_CULLMODE, 4)},
        RefusedRow{"ZFuncNine", std::bind(RenderState, _1, D3DRS_ZFUNC, 9)},
        RefusedRow{"ColorOpBlendDiffuseAlpha", std::bind(StageState, _1, 0, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA)},
        RefusedRow{"ColorOpStageOne", std::bind(StageState, _1, 1, D3DTSS_COLOROP, D3DTOP_MODULATE)},
        RefusedRow{"AlphaOpStageOne", std::bind(StageState, _1, 1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1)},
        // Stage 0's colour runs on: its alpha cannot stop on its own (a
        // stage is disabled through its colour operation).
        RefusedRow{"AlphaOpDisabledStageZero", std::bind(StageState, _1, 0, D3DTSS_ALPHAOP, D3DTOP_DISABLE)},
        RefusedRow{"ColorArgSpecular", std::bind(StageState, _1, 0, D3DTSS_COLORARG1, D3DTA_SPECULAR)},
        RefusedRow{"AlphaArgSpecular", std::bind(StageState, _1, 0, D3DTSS_ALPHAARG2, D3DTA_SPECULAR)},
        RefusedRow{"AddressBorder", std::bind(SamplerState, _1, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER)},
        RefusedRow{"AddressMirrorOnce", std::bind(SamplerState, _1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE)},
        RefusedRow{"MagFilterAnisotropic", std::bind(SamplerState, _1, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC)},
        RefusedRow{"MinFilterNone", std::bind(SamplerState, _1, D3DSAMP_MINFILTER, D3DTEXF_NONE)},
        RefusedRow{"MipFilterAnisotropic", std::bind(SamplerState, _1, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC)}),
    RowName<RefusedRow>);

}  // namespace
