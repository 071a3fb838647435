// Lock and draw ranges, checked by what is drawn: texture sub-rectangles,
// vertex buffer ranges with each lock flag, and DrawPrimitive's bounds.
#include "layer_test_support.h"

#include "platform/portable/d3d9/gl_functions.h"

using namespace device_tests;

namespace {

// ---------------------------------------------------------------- texture sub-rectangles

struct RectRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const RectRow& c) { return out << c.name; }
    D3DFORMAT format;
    bool whole;  // a null rectangle
    RECT rect;
    HRESULT expected;
};

class TextureLockTest : public LayerTest, public ::testing::WithParamInterface<RectRow> {};

// An 8 x 8 black texture; the locked rectangle is filled white through the
// pointer and pitch returned, then the texture is drawn one texel a pixel.
TEST_P(TextureLockTest, FillsExactlyTheLockedRectangle)
{
    const RectRow& c = GetParam();
    const UINT bytes = c.format == D3DFMT_A8R8G8B8 ? 4 : 2;
    const std::uint32_t black = bytes == 4 ? 0xFF000000u : 0xF000u;
    const std::uint32_t white = bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    resources.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 8; ++y) {
        for (UINT x = 0; x < 8; ++x) {
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch) + x * bytes, &black, bytes);
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    const RECT all{0, 0, 8, 8};
    const RECT r = c.whole ? all : c.rect;
    ASSERT_EQ(texture->LockRect(0, &locked, c.whole ? nullptr : &c.rect, 0), c.expected);
    if (SUCCEEDED(c.expected)) {
        for (LONG y = 0; y < r.bottom - r.top; ++y) {
            for (LONG x = 0; x < r.right - r.left; ++x) {
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * LONG(bytes), &white, bytes);
            }
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    } else {
        EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);  // a refused lock leaves it unlocked
    }
    UseTextureOnly();
    device->SetTexture(0, texture);
    DrawScreenQuad(8, 8, 8, 8, 0xFFFFFFFF);
    const auto pixels = Pixels();
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            const bool inside = SUCCEEDED(c.expected) && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            EXPECT_EQ(Pixel(pixels, UINT(8 + x), UINT(8 + y)), inside ? 0xFFFFFFFFu : 0xFF000000u)
                << "texel (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, TextureLockTest,
    ::testing::Values(RectRow{"Whole", D3DFMT_A8R8G8B8, true, {}, D3D_OK},
                      RectRow{"Inside", D3DFMT_A8R8G8B8, false, {2, 1, 5, 4}, D3D_OK},
                      RectRow{"InsideTwoBytes", D3DFMT_A4R4G4B4, false, {3, 2, 6, 5}, D3D_OK},
                      RectRow{"AtTheRightAndBottomEdges", D3DFMT_A8R8G8B8, false, {5, 6, 8, 8}, D3D_OK},
                      RectRow{"OneTexel", D3DFMT_A4R4G4B4, false, {7, 0, 8, 1}, D3D_OK},
                      RectRow{"OnePastTheRight", D3DFMT_A8R8G8B8, false, {5, 5, 9, 8}, D3DERR_INVALIDCALL},
                      RectRow{"OnePastTheBottom", D3DFMT_A8R8G8B8, false, {5, 5, 8, 9}, D3DERR_INVALIDCALL},
                      RectRow{"LeftOfTheTexture", D3DFMT_A8R8G8B8, false, {-1, 0, 2, 2}, D3DERR_INVALIDCALL},
                      RectRow{"ZeroWidth", D3DFMT_A8R8G8B8, false, {3, 3, 3, 5}, D3DERR_INVALIDCALL},
                      RectRow{"ZeroHeight", D3DFMT_A8R8G8B8, false, {3, 3, 5, 3}, D3DERR_INVALIDCALL}),
    RowName<RectRow>);

// ---------------------------------------------------------------- vertex buffer ranges and flags

// glBufferData calls made while a test's lock is unlocked: a count of the
// times the buffer was given fresh storage.
int bufferDataCalls = 0;
PFNGLBUFFERDATAPROC realBufferData = nullptr;

void APIENTRY CountingBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++bufferDataCalls;
    realBufferData(target, size, data, usage);
}

struct BufferLockRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const BufferLockRow& c) { return out << c.name; }
    UINT offset;  // in segments of one quad
    UINT size;    // in segments; 0 locks to the end
    DWORD flags;
    HRESULT expected;
};

constexpr UINT kSegment = 6 * sizeof(ScreenVertex);
constexpr UINT kSegments = 4;

class BufferLockTest : public LayerTest, public ::testing::WithParamInterface<BufferLockRow> {
protected:
    void TearDown() override
    {
        if (realBufferData) {
            platform::d3d9::gl::glBufferData = realBufferData;
            realBufferData = nullptr;
        }
        LayerTest::TearDown();
    }
};

// Four quads in a dynamic buffer, drawn; one lock writes white quads into the
// segments it covers; all four are drawn again. Locked segments show white,
// the others their colour (after a DISCARD they are undefined), and only a
// DISCARD gives the GL buffer fresh storage.
TEST_P(BufferLockTest, DrawsWhatTheLockWroteAndKeepsTheRest)
{
    const BufferLockRow& c = GetParam();
    UseDiffuseOnly();
    const D3DCOLOR colours[kSegments] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    std::vector<ScreenVertex> quads;
    for (UINT s = 0; s < kSegments; ++s) {
        const auto quad = Quad(float(2 + 12 * s), 4, 8, 8, colours[s]);
        quads.insert(quads.end(), quad.begin(), quad.end());
    }
    IDirect3DVertexBuffer9* buffer = Buffer(quads.data(), kSegments * kSegment);
    device->SetFVF(kScreenFvf);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * kSegments), D3D_OK);

    realBufferData = platform::d3d9::gl::glBufferData;
    platform::d3d9::gl::glBufferData = CountingBufferData;
    bufferDataCalls = 0;
    void* data = nullptr;
    const HRESULT result = buffer->Lock(c.offset * kSegment, c.size * kSegment, &data, c.flags);
    ASSERT_EQ(result, c.expected);
    const UINT end = c.size == 0 ? kSegments : c.offset + c.size;
    if (SUCCEEDED(result)) {
        ASSERT_NE(data, nullptr);
        if (c.flags & D3DLOCK_READONLY) {
            // The lock shows what the buffer holds.
            EXPECT_EQ(std::memcmp(data, &quads[6 * c.offset], (end - c.offset) * kSegment), 0);
        } else {
            for (UINT s = c.offset; s < end; ++s) {
                const auto white = Quad(float(2 + 12 * s), 4, 8, 8, 0xFFFFFFFF);
                std::memcpy(static_cast<BYTE*>(data) + (s - c.offset) * kSegment, white.data(), kSegment);
            }
        }
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    } else {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    }
    const int freshStorage = bufferDataCalls;
    platform::d3d9::gl::glBufferData = realBufferData;
    realBufferData = nullptr;
    const bool discarded = SUCCEEDED(result) && (c.flags & D3DLOCK_DISCARD);
    if (!discarded) {
        EXPECT_EQ(freshStorage, 0) << "the lock orphaned the buffer";
    }

    if (discarded) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 6 * c.offset, 2 * (end - c.offset)), D3D_OK);
    } else {
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * kSegments), D3D_OK);
    }
    device->EndScene();
    const auto pixels = Pixels();
    const bool written = SUCCEEDED(result) && !(c.flags & D3DLOCK_READONLY);
    for (UINT s = 0; s < kSegments; ++s) {
        const bool locked = s >= c.offset && s < end;
        if (discarded && !locked) {
            continue;  // undefined after a discard, and not drawn
        }
        EXPECT_EQ(Pixel(pixels, 6 + 12 * s, 8), written && locked ? 0xFFFFFFFFu : colours[s]) << "segment " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, BufferLockTest,
    ::testing::Values(BufferLockRow{"NoFlagsInside", 1, 1, 0, D3D_OK},
                      BufferLockRow{"NoFlagsSizeZeroToTheEnd", 2, 0, 0, D3D_OK},
                      BufferLockRow{"NoOverwriteInside", 1, 1, D3DLOCK_NOOVERWRITE, D3D_OK},
                      BufferLockRow{"NoOverwriteAtTheEnd", 3, 1, D3DLOCK_NOOVERWRITE, D3D_OK},
                      BufferLockRow{"NoOverwriteTwoSegments", 1, 2, D3DLOCK_NOOVERWRITE, D3D_OK},
                      BufferLockRow{"DiscardInside", 2, 1, D3DLOCK_DISCARD, D3D_OK},
                      BufferLockRow{"DiscardAtTheEnd", 3, 1, D3DLOCK_DISCARD, D3D_OK},
                      BufferLockRow{"DiscardWhole", 0, 0, D3DLOCK_DISCARD, D3D_OK},
                      BufferLockRow{"ReadOnlyInside", 1, 2, D3DLOCK_READONLY, D3D_OK},
                      BufferLockRow{"OffsetAtTheEndSizeOne", kSegments, 1, 0, D3DERR_INVALIDCALL},
                      BufferLockRow{"OffsetPastTheEnd", kSegments + 1, 0, D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL},
                      BufferLockRow{"RangeOnePastTheEnd", 3, 2, D3DLOCK_DISCARD, D3DERR_INVALIDCALL}),
    RowName<BufferLockRow>);

// A ring of quads as the particles use it: a DISCARD at the start, then
// NOOVERWRITE locks at later offsets, each drawn with all before it.
TEST_F(LayerTest, NoOverwriteAppendsToWhatTheFrameAlreadyDrew)
{
    UseDiffuseOnly();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(kSegments * kSegment, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    resources.push_back(buffer);
    device->SetFVF(kScreenFvf);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    const D3DCOLOR colours[kSegments] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    for (UINT s = 0; s < kSegments; ++s) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(s * kSegment, kSegment, &data, s == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE), D3D_OK);
        const auto quad = Quad(float(2 + 12 * s), 4 + 8 * float(s), 8, 8, colours[s]);
        std::memcpy(data, quad.data(), kSegment);
        buffer->Unlock();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * (s + 1)), D3D_OK);
    }
    device->EndScene();
    const auto pixels = Pixels();
    for (UINT s = 0; s < kSegments; ++s) {
        EXPECT_EQ(Pixel(pixels, 6 + 12 * s, 8 + 8 * s), colours[s]) << "segment " << s;
    }
}

// ---------------------------------------------------------------- draw ranges

struct DrawRangeRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const DrawRangeRow& c) { return out << c.name; }
    UINT startVertex;
    UINT primitives;
    UINT streamOffset;  // bytes before the quad's first vertex
    UINT stride;
    int bytesMore;  // the buffer's length past the quad's last vertex (negative: short)
    HRESULT expected;
};

class DrawRangeTest : public LayerTest, public ::testing::WithParamInterface<DrawRangeRow> {};

// Six vertices of a quad (two triangles) at the stride, after the offset;
// the buffer ends where the last vertex's bytes end, plus bytesMore.
TEST_P(DrawRangeTest, DrawsOnlyRangesInsideTheBuffer)
{
    const DrawRangeRow& c = GetParam();
    UseDiffuseOnly();
    const auto quad = Quad(8, 8, 16, 16, 0xFF00FF00);
    const UINT length = UINT(int(c.streamOffset + 5 * c.stride + sizeof(ScreenVertex)) + c.bytesMore);
    std::vector<BYTE> bytes(std::max<UINT>(length, c.streamOffset + 6 * c.stride), 0);
    for (UINT i = 0; i < 6; ++i) {
        std::memcpy(&bytes[c.streamOffset + i * c.stride], &quad[i], sizeof(ScreenVertex));
    }
    IDirect3DVertexBuffer9* buffer = Buffer(bytes.data(), length);
    device->SetFVF(kScreenFvf);
    device->SetStreamSource(0, buffer, c.streamOffset, c.stride);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, c.startVertex, c.primitives), c.expected);
    device->EndScene();
    const auto pixels = Pixels();
    const bool drawn = SUCCEEDED(c.expected);
    // The first triangle holds (10, 20), the second (20, 10).
    EXPECT_EQ(Pixel(pixels, 10, 20) == 0xFF00FF00u, drawn && c.startVertex == 0);
    EXPECT_EQ(Pixel(pixels, 20, 10) == 0xFF00FF00u, drawn);
}

constexpr UINT kStride = sizeof(ScreenVertex);

INSTANTIATE_TEST_SUITE_P(
    Ranges, DrawRangeTest,
    ::testing::Values(DrawRangeRow{"WholeBuffer", 0, 2, 0, kStride, 0, D3D_OK},
                      DrawRangeRow{"LastTriangle", 3, 1, 0, kStride, 0, D3D_OK},
                      DrawRangeRow{"StartOnePast", 4, 1, 0, kStride, 0, D3DERR_INVALIDCALL},
                      DrawRangeRow{"OnePrimitivePast", 0, 3, 0, kStride, 0, D3DERR_INVALIDCALL},
                      DrawRangeRow{"LastVertexOneByteShort", 0, 2, 0, kStride, -1, D3DERR_INVALIDCALL},
                      DrawRangeRow{"WideStrideLastVertexFits", 0, 2, 0, kStride + 8, 0, D3D_OK},
                      DrawRangeRow{"WideStrideOneByteShort", 0, 2, 0, kStride + 8, -1, D3DERR_INVALIDCALL},
                      DrawRangeRow{"StreamOffsetFits", 0, 2, kStride, kStride, 0, D3D_OK},
                      DrawRangeRow{"StreamOffsetOneByteShort", 0, 2, kStride, kStride, -1, D3DERR_INVALIDCALL},
                      DrawRangeRow{"ZeroPrimitives", 0, 0, 0, kStride, 0, D3DERR_INVALIDCALL}),
    RowName<DrawRangeRow>);

// ---------------------------------------------------------------- texture sizes

struct TextureSizeRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const TextureSizeRow& c) { return out << c.name; }
    bool wide;  // the caps' maximum is the width (else the height); the other side is 2
    UINT past;  // texels past the maximum
    HRESULT expected;
};

class TextureSizeTest : public LayerTest, public ::testing::WithParamInterface<TextureSizeRow> {};

// A texture as wide or tall as the device's caps allow is made, and its last
// texel is where a draw finds it; one texel more is refused.
TEST_P(TextureSizeTest, TakesTheCapsMaximumAndNoMore)
{
    const TextureSizeRow& c = GetParam();
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    const UINT longest = (c.wide ? caps.MaxTextureWidth : caps.MaxTextureHeight) + c.past;
    ASSERT_GE(longest, 64u);
    const UINT width = c.wide ? longest : 2;
    const UINT height = c.wide ? 2 : longest;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              c.expected);
    if (FAILED(c.expected)) {
        EXPECT_EQ(texture, nullptr);
        return;
    }
    ASSERT_NE(texture, nullptr);
    resources.push_back(texture);
    // Black but for the last column (wide) or row (tall), which is white.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const bool last = c.wide ? x == width - 1 : y == height - 1;
            const std::uint32_t argb = last ? 0xFFFFFFFFu : 0xFF000000u;
            std::memcpy(static_cast<BYTE*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch + 4 * x, &argb, 4);
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    const float edge = float(longest - 1) / float(longest);
    UseTextureOnly();
    device->SetTexture(0, texture);
    // The last texel across a 4 x 4 quad, the first across another.
    const auto last = c.wide ? Quad(8, 8, 4, 4, 0xFFFFFFFF, edge, 0, 1, 1)
                             : Quad(8, 8, 4, 4, 0xFFFFFFFF, 0, edge, 1, 1);
    const float first = 1.0f / float(longest);
    const auto start = c.wide ? Quad(20, 8, 4, 4, 0xFFFFFFFF, 0, 0, first, 1)
                              : Quad(20, 8, 4, 4, 0xFFFFFFFF, 0, 0, 1, first);
    DrawScreen(last, D3DPT_TRIANGLELIST, 2);
    DrawScreen(start, D3DPT_TRIANGLELIST, 2);
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 10, 10), 0xFFFFFFFFu) << "the last texel";
    EXPECT_EQ(Pixel(pixels, 22, 10), 0xFF000000u) << "the first texel";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextureSizeTest,
                         ::testing::Values(TextureSizeRow{"AsWideAsTheCaps", true, 0, D3D_OK},
                                           TextureSizeRow{"AsTallAsTheCaps", false, 0, D3D_OK},
                                           TextureSizeRow{"OnePastTheWidth", true, 1, D3DERR_INVALIDCALL},
                                           TextureSizeRow{"OnePastTheHeight", false, 1, D3DERR_INVALIDCALL}),
                         RowName<TextureSizeRow>);

}  // namespace
