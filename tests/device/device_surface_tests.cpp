// Reading the back buffer through Direct3D 9: GetBackBuffer, an offscreen
// plain surface in system memory, GetRenderTargetData and LockRect.
#include "device_test_support.h"

#include <cstring>
#include <functional>
#include <string>

using namespace device_tests;

namespace {

// Known colours are drawn and read back through surfaces here, surface descriptions and row
// spacing are checked, and calls that must be refused are run from a table. DrawPicture paints
// from the same rectangles that Inside later tests, so the expected colour of a pixel is computed
// rather than stored. BackBuffer and Offscreen put each surface they obtain in one list, and
// TearDown releases that list before the base class does its own teardown. Textures made by a test
// go into the base class's resource list instead.
constexpr D3DCOLOR kWhole = 0xFF204080;
// The alpha differs from the 0xFF of the other two colours, so a read back that loses or forces
// alpha fails in this corner.
constexpr D3DCOLOR kCorner = 0x80FF8000;
constexpr D3DCOLOR kQuad = 0xFF10E020;
// Right and bottom are exclusive: this covers columns 0 to 7 and rows 0 to 3. It must not overlap
// kQuadRect, which covers columns 20 to 31 and rows 10 to 15, or the expected colour would depend
// on drawing order.
constexpr RECT kCornerRect{0, 0, 8, 4};
constexpr RECT kQuadRect{20, 10, 32, 16};  // left, top, right, bottom

// Half-open test that matches how Direct3D reads a RECT: for the corner, x = 7 is inside and x = 8
// is not. The casts keep the comparison signed, as RECT holds LONG values.
bool Inside(const RECT& r, UINT x, UINT y)
{
    return LONG(x) >= r.left && LONG(x) < r.right && LONG(y) >= r.top && LONG(y) < r.bottom;
}

class DeviceSurfaceTest : public DeviceTest {
protected:
    // GoogleTest runs this after a failed ASSERT too, so a test that returns early still gives
    // back its surfaces.
    void TearDown() override
    {
        for (IDirect3DSurface9* surface : surfaces) {
            surface->Release();
        }
        DeviceTest::TearDown();
    }

    // GetBackBuffer adds a reference, which the list then owns, so callers must not release the
    // result. A failure is recorded and null is returned; EXPECT is used because ASSERT cannot
    // appear in a function that returns a value.
    IDirect3DSurface9* BackBuffer()
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        if (surface) {
            surfaces.push_back(surface);
        }
        return surface;
    }

    // Ownership is as for BackBuffer: the list holds the reference, and null comes back after a
    // recorded failure.
    IDirect3DSurface9* Offscreen(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, format, pool, &surface, nullptr), D3D_OK);
        if (surface) {
            surfaces.push_back(surface);
        }
        return surface;
    }

    // The whole back buffer in one colour, a cleared corner and a drawn quad.
    void DrawPicture()
    {
        // With a count of 0 and no rectangles the clear covers the whole target. It has to come
        // first, since it would wipe out the corner and the quad.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kWhole, 1.0f, 0), D3D_OK);
        const D3DRECT corner{kCornerRect.left, kCornerRect.top, kCornerRect.right, kCornerRect.bottom};
        ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, kCorner, 1.0f, 0), D3D_OK);
        UseDiffuseOnly();
        // The clears above touch colour only, so with depth testing on the quad could be rejected
        // by whatever the depth buffer holds.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        // ScreenQuad wants a position and a size, not two corners: 32 - 20 gives a width of 12 and
        // 16 - 10 a height of 6.
        const auto quad = ScreenQuad(float(kQuadRect.left), float(kQuadRect.top),
                                     float(kQuadRect.right - kQuadRect.left), float(kQuadRect.bottom - kQuadRect.top),
                                     kQuad);
        IDirect3DVertexBuffer9* buffer = Buffer(quad.data(), UINT(quad.size() * sizeof quad[0]));
        ASSERT_NE(buffer, nullptr);
        Draw(buffer, kScreenFvf, sizeof(ScreenVertex), D3DPT_TRIANGLELIST, 2);
    }

    // One entry stands for one reference, so the same surface may be listed twice when two calls
    // each returned it.
    std::vector<IDirect3DSurface9*> surfaces;
};

TEST_F(DeviceSurfaceTest, ReadsBackEveryPixelClearedAndDrawnRowsTopDown)
{
    DrawPicture();
    IDirect3DSurface9* backBuffer = BackBuffer();
    // GetRenderTargetData needs a system memory destination with the size and format of the
    // source; the refusal test below breaks these conditions one by one.
    IDirect3DSurface9* copy = Offscreen(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ASSERT_NE(backBuffer, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(device->GetRenderTargetData(backBuffer, copy), D3D_OK);

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_NE(locked.pBits, nullptr);
    // Pitch counts bytes from one row to the next. It may exceed the pixels' own bytes but must
    // not be less, or rows would overlap.
    ASSERT_GE(locked.Pitch, INT(kWidth * 4));
    // Mismatches are all counted but only the first five are printed: with 40 wrong pixels there
    // are five messages, and the check after the loops reports 40.
    int wrong = 0;
    for (UINT y = 0; y < kHeight; ++y) {
        // The offset is added to a byte pointer because Pitch is in bytes, and the cast is made
        // only once the row is found. Widening y to a signed type avoids an unsigned 32-bit
        // product.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                 std::ptrdiff_t(y) * locked.Pitch);
        for (UINT x = 0; x < kWidth; ++x) {
            const D3DCOLOR expected = Inside(kCornerRect, x, y) ? kCorner : Inside(kQuadRect, x, y) ? kQuad : kWhole;
            if (row[x] != expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << row[x] << " expected "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);

    // A locked rectangle starts at its top-left pixel and keeps the surface's pitch.
    const RECT inner{kQuadRect.left - 1, kQuadRect.top, kQuadRect.right, kQuadRect.bottom};
    D3DLOCKED_RECT part{};
    ASSERT_EQ(copy->LockRect(&part, &inner, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(part.Pitch, locked.Pitch);
    const auto* first = static_cast<const std::uint32_t*>(part.pBits);
    EXPECT_EQ(first[0], kWhole);
    EXPECT_EQ(first[1], kQuad);
    // The rectangle has 16 - 10 = 6 rows, so its last row lies 5 pitches on.
    const auto* last = reinterpret_cast<const std::uint32_t*>(
        static_cast<const BYTE*>(part.pBits) + std::ptrdiff_t(inner.bottom - inner.top - 1) * part.Pitch);
    // Index 32 - 19 - 1 = 12 is column 31 of row 15, the bottom right pixel of the quad.
    EXPECT_EQ(last[inner.right - inner.left - 1], kQuad);
    EXPECT_EQ(copy->UnlockRect(), D3D_OK);
}

TEST_F(DeviceSurfaceTest, TheBackBufferIsRenderTargetZero)
{
    IDirect3DSurface9* backBuffer = BackBuffer();
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    // GetRenderTarget also adds a reference, so this pointer is listed even though it should equal
    // the one BackBuffer listed already.
    surfaces.push_back(target);
    // Comparing pointers requires both calls to hand out the same object, not merely two views of
    // the same pixels.
    EXPECT_EQ(backBuffer, target);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
}

// Offscreen plain surfaces of every pool that has them are lockable and keep
// what was written, rows Pitch bytes apart.
TEST_F(DeviceSurfaceTest, OffscreenSurfacesKeepWhatIsWrittenAtTheirPitch)
{
    struct Case {
        D3DFORMAT format;
        D3DPOOL pool;
        UINT bytesPerPixel;
    };
    for (const Case& c : {Case{D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, 4}, Case{D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, 4},
                          Case{D3DFMT_R5G6B5, D3DPOOL_SCRATCH, 2}}) {
        // The loop body is shared, so without the trace a failure would not tell which format and
        // pool it came from.
        SCOPED_TRACE(std::to_string(c.format) + " in pool " + std::to_string(c.pool));
        // An odd width makes padding visible: at 2 bytes per pixel a row has 26 bytes, so rows
        // aligned to 4 bytes would be 28 apart.
        constexpr UINT width = 13;
        constexpr UINT height = 7;
        IDirect3DSurface9* surface = Offscreen(width, height, c.format, c.pool);
        ASSERT_NE(surface, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(desc.Width, width);
        EXPECT_EQ(desc.Height, height);

        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        ASSERT_GE(locked.Pitch, INT(width * c.bytesPerPixel));
        for (UINT y = 0; y < height; ++y) {
            BYTE* row = static_cast<BYTE*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
            // Rows differ at equal offsets by multiples of 31, so reading the wrong row shows. The
            // largest value is 6 * 31 + 51 = 237, so nothing wraps in a byte.
            for (UINT i = 0; i < width * c.bytesPerPixel; ++i) row[i] = BYTE(y * 31 + i);
        }
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);

        // This is {0, 6, 13, 7}, row 6 alone. The pointer returned by the lock is already at that
        // row, so the check below needs no pitch.
        const RECT lastRow{0, LONG(height - 1), LONG(width), LONG(height)};
        ASSERT_EQ(surface->LockRect(&locked, &lastRow, D3DLOCK_READONLY), D3D_OK);
        const BYTE* row = static_cast<const BYTE*>(locked.pBits);
        for (UINT i = 0; i < width * c.bytesPerPixel; ++i) {
            ASSERT_EQ(row[i], BYTE((height - 1) * 31 + i)) << "byte " << i;
        }
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    }
}

// Calls that Direct3D 9 refuses: each fails with D3DERR_INVALIDCALL and
// hands out nothing.
TEST_F(DeviceSurfaceTest, RefusesWhatDirect3D9Refuses)
{
    IDirect3DSurface9* backBuffer = BackBuffer();
    IDirect3DSurface9* copy = Offscreen(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* inDefaultPool = Offscreen(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* scratch = Offscreen(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH);
    IDirect3DSurface9* smaller = Offscreen(kWidth - 1, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* otherFormat = Offscreen(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* locked = Offscreen(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ASSERT_TRUE(backBuffer && copy && inDefaultPool && scratch && smaller && otherFormat && locked);
    D3DLOCKED_RECT lockedRect{};
    // This lock is held on purpose through the whole table, for the cases that read into or lock a
    // locked surface. It is released after the loop.
    ASSERT_EQ(locked->LockRect(&lockedRect, nullptr, 0), D3D_OK);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    resources.push_back(texture);
    // The texture level stays locked through the table as well. Both locks and the table's lock
    // calls share lockedRect, whose contents are not used.
    ASSERT_EQ(texture->LockRect(0, &lockedRect, nullptr, 0), D3D_OK);
    // Kept so that the end of the test can show that none of the refused viewports took effect.
    D3DVIEWPORT9 before{};
    ASSERT_EQ(device->GetViewport(&before), D3D_OK);
    const auto viewport = [&](DWORD x, DWORD y, DWORD w, DWORD h) {
        const D3DVIEWPORT9 v{x, y, w, h, 0.0f, 1.0f};
        return device->SetViewport(&v);
    };

    IDirect3DSurface9* out = nullptr;
    const auto create = [&](UINT w, UINT h, D3DFORMAT format, D3DPOOL pool) {
        // The variable's own address serves as a value that is not null and is never dereferenced.
        // If a refused call left the pointer untouched, the null check in the loop would fail.
        out = reinterpret_cast<IDirect3DSurface9*>(&out);  // must come back null
        return device->CreateOffscreenPlainSurface(w, h, format, pool, &out, nullptr);
    };
    const auto getBackBuffer = [&](UINT chain, UINT index, D3DBACKBUFFER_TYPE type) {
        out = reinterpret_cast<IDirect3DSurface9*>(&out);
        return device->GetBackBuffer(chain, index, type, &out);
    };
    // One column too wide, while its single row is valid, so only the right edge can cause the
    // refusal.
    const RECT outside{0, 0, LONG(kWidth) + 1, 1};
    // Left equals right, so it has no area although it is 4 rows high and lies within the surface.
    const RECT empty{4, 4, 4, 8};
    struct Case {
        const char* name;
        // Wrapping the call delays it until the loop, so building the table calls nothing. The
        // lambdas capture locals by reference and must run while this test's frame is alive.
        std::function<HRESULT()> call;
        bool handsOut;  // the call has an out pointer that must be cleared
    };
    // In the wrap-around viewport, 8 + 0xFFFFFFFF is 7 in 32 bits, so a bounds check that adds
    // without widening would accept it. The other viewports exceed the target by a single pixel or
    // start right at its edge.
    const Case cases[] = {
        {"a second swap chain", [&] { return getBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO); }, true},
        {"a second back buffer", [&] { return getBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO); }, true},
        {"a stereo back buffer", [&] { return getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_LEFT); }, true},
        {"a managed offscreen surface", [&] { return create(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }, true},
        {"no width", [&] { return create(0, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM); }, true},
        {"no height", [&] { return create(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM); }, true},
        {"an unknown format", [&] { return create(8, 8, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM); }, true},
        {"no surface pointer",
         [&] {
             // Called directly because the create helper always passes a valid out pointer.
             return device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, nullptr, nullptr);
         },
         false},
        {"read into the default pool", [&] { return device->GetRenderTargetData(backBuffer, inDefaultPool); }, false},
        {"read into the scratch pool", [&] { return device->GetRenderTargetData(backBuffer, scratch); }, false},
        {"read into a smaller surface", [&] { return device->GetRenderTargetData(backBuffer, smaller); }, false},
        {"read into another format", [&] { return device->GetRenderTargetData(backBuffer, otherFormat); }, false},
        {"read into a locked surface", [&] { return device->GetRenderTargetData(backBuffer, locked); }, false},
        {"read from a surface that is no render target", [&] { return device->GetRenderTargetData(copy, otherFormat); },
         false},
        {"read from nothing", [&] { return device->GetRenderTargetData(nullptr, copy); }, false},
        {"read into nothing", [&] { return device->GetRenderTargetData(backBuffer, nullptr); }, false},
        {"lock the back buffer", [&] { return backBuffer->LockRect(&lockedRect, nullptr, 0); }, false},
        {"lock a locked surface", [&] { return locked->LockRect(&lockedRect, nullptr, 0); }, false},
        {"unlock a surface not locked", [&] { return copy->UnlockRect(); }, false},
        {"lock past the right edge", [&] { return copy->LockRect(&lockedRect, &outside, 0); }, false},
        {"lock an empty rectangle", [&] { return copy->LockRect(&lockedRect, &empty, 0); }, false},
        {"a viewport one pixel past the right edge", [&] { return viewport(1, 0, kWidth, kHeight); }, false},
        {"a viewport one pixel past the bottom", [&] { return viewport(0, 1, kWidth, kHeight); }, false},
        {"a viewport wider than the target", [&] { return viewport(0, 0, kWidth + 1, 1); }, false},
        {"a viewport starting past the target", [&] { return viewport(kWidth, 0, 1, 1); }, false},
        {"a viewport whose end wraps around", [&] { return viewport(8, 0, 0xFFFFFFFFu, 1); }, false},
        {"lock a locked texture level", [&] { return texture->LockRect(0, &lockedRect, nullptr, 0); }, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), D3DERR_INVALIDCALL) << c.name;
        if (c.handsOut) {
            // The check must directly follow its own call, as the next case overwrites the shared
            // pointer.
            EXPECT_EQ(out, nullptr) << c.name;
        }
    }
    // Success here shows that the refused second lock and the refused read did not end the first
    // lock.
    EXPECT_EQ(locked->UnlockRect(), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    D3DVIEWPORT9 after{};
    ASSERT_EQ(device->GetViewport(&after), D3D_OK);
    EXPECT_TRUE(after.X == before.X && after.Y == before.Y && after.Width == before.Width &&
                after.Height == before.Height)
        << "a refused viewport was kept";
    // Refused calls leave nothing locked behind.
    EXPECT_EQ(copy->LockRect(&lockedRect, nullptr, 0), D3D_OK);
    EXPECT_EQ(copy->UnlockRect(), D3D_OK);
}

// A texture belongs to the device that made it: another device's is
// refused, and the stage keeps the texture it had.
TEST_F(DeviceSurfaceTest, RefusesATextureOfAnotherDevice)
{
    // Every texel gets the same green, so the final check does not depend on filtering or on which
    // texel is sampled.
    IDirect3DTexture9* ours = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ours, nullptr), D3D_OK);
    resources.push_back(ours);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(ours->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        row[0] = row[1] = 0xFF00FF00;
    }
    ASSERT_EQ(ours->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, ours), D3D_OK);

    HWND otherWindow = CreateTestWindow();
    // The second device gets a window of its own, so creating it does not disturb the one under
    // test.
    ASSERT_NE(otherWindow, nullptr);
    D3DPRESENT_PARAMETERS p = Parameters(otherWindow);
    IDirect3DDevice9* other = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, otherWindow,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &other),
              D3D_OK);
    IDirect3DTexture9* theirs = nullptr;
    // Not an ASSERT, so that the second device and its window are still cleaned up when this
    // fails.
    EXPECT_EQ(other->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &theirs, nullptr), D3D_OK);
    if (theirs) {
        EXPECT_EQ(device->SetTexture(0, theirs), D3DERR_INVALIDCALL);
        theirs->Release();
    }
    // Release returns the remaining count. Zero means nothing holds the second device any more, so
    // its texture has to be released first.
    EXPECT_EQ(other->Release(), 0u);
    DestroyWindow(otherWindow);
    // The stage now outputs the texture alone, so the white vertex colour cannot reach the
    // picture.
    UseTextureOnly();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    // Covers columns and rows 4 to 11, so pixel (6, 6) lies inside. Green can come only from the
    // texture, since the clear is black and the vertices are white.
    DrawScreenQuad(4, 4, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(Pixels(), 6, 6), 0xFF00FF00u) << "the stage lost its own texture";
}

}  // namespace
