// The state cache: state blocks, defaults, program reuse, buffer locks.
#include "device_test_support.h"

#include <ostream>

#include "platform/portable/d3d9/readback.h"

#include <cstring>

using namespace device_tests;

namespace {

constexpr D3DCOLOR kBase = 0xFF101010;
constexpr D3DCOLOR kQuad = 0xFF202020;
constexpr D3DCOLOR kAdded = 0xFF303030;

class StateTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBase, 1.0f, 0);
    }

    // A 4 x 4 quad at column x of the top row.
    void DrawQuad(float x, D3DCOLOR colour = kQuad)
    {
        const auto quad = ScreenQuad(x, 2, 4, 4, colour);
        Draw(Buffer(quad.data(), UINT(quad.size() * sizeof(ScreenVertex))), kScreenFvf, sizeof(ScreenVertex),
             D3DPT_TRIANGLELIST, 2);
    }

    std::uint32_t At(float x) { return Pixel(Pixels(), UINT(x) + 1, 3); }

    IDirect3DStateBlock9* RecordAdditiveBlending()
    {
        EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        IDirect3DStateBlock9* block = nullptr;
        EXPECT_EQ(device->EndStateBlock(&block), D3D_OK);
        if (block) {
            resources.push_back(block);
        }
        return block;
    }
};

TEST_F(StateTest, DefaultStatesDrawTheDiffuseColourWithTheDepthTestOn)
{
    DrawQuad(0, 0xFFFF0000);
    const auto farQuad = ScreenQuad(0, 2, 4, 4, 0xFF00FF00, 0.9f);
    const auto nearQuad = ScreenQuad(8, 2, 4, 4, 0xFF0000FF, 0.1f);
    Draw(Buffer(farQuad.data(), UINT(farQuad.size() * sizeof(ScreenVertex))), kScreenFvf, sizeof(ScreenVertex),
         D3DPT_TRIANGLELIST, 2);
    DrawQuad(8, 0xFFFFFF00);  // z 0.5, then the near quad over it
    Draw(Buffer(nearQuad.data(), UINT(nearQuad.size() * sizeof(ScreenVertex))), kScreenFvf, sizeof(ScreenVertex),
         D3DPT_TRIANGLELIST, 2);
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 1, 3), 0xFFFF0000u);  // the far quad lost the depth test
    EXPECT_EQ(Pixel(pixels, 9, 3), 0xFF0000FFu);  // the near quad won it
}

TEST_F(StateTest, RecordingAStateBlockDoesNotApplyItsStates)
{
    IDirect3DStateBlock9* block = RecordAdditiveBlending();
    ASSERT_NE(block, nullptr);
    DrawQuad(0);
    EXPECT_EQ(At(0), kQuad);
    ASSERT_EQ(block->Apply(), D3D_OK);
    DrawQuad(8);
    EXPECT_EQ(At(8), kAdded);
}

TEST_F(StateTest, CaptureThenApplyRestoresExactlyTheRecordedStates)
{
    IDirect3DStateBlock9* block = RecordAdditiveBlending();
    ASSERT_NE(block, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(block->Capture(), D3D_OK);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x3);  // not recorded: blue and alpha off
    DrawQuad(0);
    ASSERT_EQ(block->Apply(), D3D_OK);
    DrawQuad(8);

    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 1, 3), 0xFF202010u);  // no blending, blue kept from the clear
    EXPECT_EQ(Pixel(pixels, 9, 3), 0xFF303010u);  // blending back, colour mask untouched by Apply
}

TEST_F(StateTest, StateBlockKeepsItsTextureAfterTheCallerReleasedIt)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint32_t texel = 0xFF00FF00;
    std::memcpy(locked.pBits, &texel, 4);
    texture->UnlockRect(0);

    device->BeginStateBlock();
    device->SetTexture(0, texture);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    resources.push_back(block);
    texture->Release();

    block->Apply();
    DrawQuad(0, 0xFFFFFFFF);
    EXPECT_EQ(At(0), texel);
}

TEST_F(StateTest, EachStateCombinationIsCompiledOnce)
{
    DrawQuad(0);
    const std::size_t first = platform::d3d9::CompiledProgramCount(device);
    EXPECT_GE(first, 1u);
    DrawQuad(4);
    EXPECT_EQ(platform::d3d9::CompiledProgramCount(device), first);
    for (int i = 0; i < 3; ++i) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        DrawQuad(8);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        DrawQuad(12);
    }
    EXPECT_EQ(platform::d3d9::CompiledProgramCount(device), first + 1);
}

struct LockCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const LockCase& c) { return out << c.name; }
    UINT offset;
    UINT size;
    HRESULT expected;
    std::ptrdiff_t pointerOffset;
};

class VertexBufferLockTest : public DeviceTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(VertexBufferLockTest, LocksTheAskedRange)
{
    const LockCase& c = GetParam();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    resources.push_back(buffer);
    void* whole = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK);
    void* again = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);  // already locked
    buffer->Unlock();
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);

    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(c.offset, c.size, &data, D3DLOCK_NOOVERWRITE), c.expected);
    if (SUCCEEDED(c.expected)) {
        EXPECT_EQ(static_cast<BYTE*>(data) - static_cast<BYTE*>(whole), c.pointerOffset);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
    } else {
        EXPECT_EQ(data, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, VertexBufferLockTest,
                         ::testing::Values(LockCase{"Range", 64, 32, D3D_OK, 64},
                                           LockCase{"SizeZeroToTheEnd", 128, 0, D3D_OK, 128},
                                           LockCase{"EndingAtTheEnd", 192, 64, D3D_OK, 192},
                                           LockCase{"PastTheEnd", 200, 64, D3DERR_INVALIDCALL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
