// A context taken away and given back, as a browser does with a page's:
// the device is lost in between (Present fails, drawing does nothing) and
// then draws again with everything it had, and what was written meanwhile,
// without a Reset.
#include "device_test_support.h"
#include "layer_test_support.h"

#include "platform/portable/test_access.h"

#include <cstring>
#include <ostream>

namespace device_tests {
namespace {

constexpr D3DCOLOR kBackground = 0xFF0000FF;
constexpr D3DCOLOR kTexelBefore = 0xFF80C040;
constexpr D3DCOLOR kTexelAfter = 0xFF20A060;
// The quad is added to the background, as the program's sprites are: its
// blue saturates, so blending not applied again shows.
constexpr D3DCOLOR Drawn(D3DCOLOR texel) { return (texel & 0xFFFFFF00u) | 0xFFu; }

// What the program does while the context is lost.
struct LossCase {
    const char* name;
    bool textureMadeWhileLost;
    bool texelsWrittenWhileLost;
    bool quadMovedWhileLost;
};

const LossCase kLossCases[] = {
    {"NothingChanges", false, false, false},
    {"TextureMadeWhileLost", true, false, false},
    {"TexelsWrittenWhileLost", false, true, false},
    {"VerticesWrittenWhileLost", false, false, true},
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class ContextLossTest : public DeviceTest, public ::testing::WithParamInterface<LossCase> {
protected:
    IDirect3DTexture9* SolidTexture(D3DCOLOR texel)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        if (texture) {
            resources.push_back(texture);
            Fill(texture, texel);
        }
        return texture;
    }

    static void Fill(IDirect3DTexture9* texture, D3DCOLOR texel)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            row[0] = row[1] = texel;
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }

    static void Write(IDirect3DVertexBuffer9* buffer, const std::vector<ScreenVertex>& quad)
    {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(data, quad.data(), quad.size() * sizeof(ScreenVertex));
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }

    void DrawFrame(IDirect3DTexture9* texture, IDirect3DVertexBuffer9* buffer)
    {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
        device->SetTexture(0, texture);
        Draw(buffer, kScreenFvf, sizeof(ScreenVertex), D3DPT_TRIANGLELIST, 2);
    }

    // The quad's colour at the middle of each half of the back buffer.
    void ExpectHalves(D3DCOLOR left, D3DCOLOR right, const char* when)
    {
        const std::vector<std::uint32_t> pixels = Pixels();
        EXPECT_EQ(Pixel(pixels, kWidth / 4, kHeight / 2), left) << when << ", left half";
        EXPECT_EQ(Pixel(pixels, kWidth * 3 / 4, kHeight / 2), right) << when << ", right half";
    }
};

TEST_P(ContextLossTest, DrawsAgainWithWhatItHadWhenTheContextComesBack)
{
    const LossCase& c = GetParam();
    const float half = float(kWidth) / 2;
    const std::vector<ScreenVertex> left = ScreenQuad(0, 0, half, float(kHeight), 0xFFFFFFFF);
    IDirect3DVertexBuffer9* buffer = Buffer(left.data(), UINT(left.size() * sizeof(ScreenVertex)));
    ASSERT_NE(buffer, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    IDirect3DTexture9* texture = nullptr;
    if (!c.textureMadeWhileLost) {
        texture = SolidTexture(kTexelBefore);
        ASSERT_NE(texture, nullptr);
        DrawFrame(texture, buffer);
        ExpectHalves(Drawn(kTexelBefore), kBackground, "before the loss");
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    ASSERT_TRUE(platform::d3d9::TakeContextAway(device));
    if (c.textureMadeWhileLost) {
        texture = SolidTexture(kTexelAfter);
        ASSERT_NE(texture, nullptr);
    }
    if (c.texelsWrittenWhileLost) {
        Fill(texture, kTexelAfter);
    }
    if (c.quadMovedWhileLost) {
        Write(buffer, ScreenQuad(half, 0, half, float(kHeight), 0xFFFFFFFF));
    }
    // Lost: drawing succeeds and draws nothing; Present says the device is lost.
    DrawFrame(texture, buffer);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    std::vector<std::uint32_t> unread;
    EXPECT_FALSE(platform::d3d9::ReadBackBuffer(device, unread, nullptr, nullptr));

    ASSERT_TRUE(platform::d3d9::GiveContextBack(device));
    DrawFrame(texture, buffer);
    const D3DCOLOR quad = Drawn(c.textureMadeWhileLost || c.texelsWrittenWhileLost ? kTexelAfter : kTexelBefore);
    if (c.quadMovedWhileLost) {
        ExpectHalves(kBackground, quad, "after the context came back");
    } else {
        ExpectHalves(quad, kBackground, "after the context came back");
    }
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The new context starts from GL's defaults: what was set before the loss
// and not set again must still be drawn with. Here a sampler state, which
// neither Clear nor drawing marks as changed: the quad's u runs 0..2 over a
// texture of two texels, so the wrap would bring the first texel back.
TEST_F(ContextLossTest, SamplerStatesSetBeforeTheLossHoldAfterIt)
{
    constexpr D3DCOLOR kFirst = 0xFFFF0000, kSecond = 0xFF00FF00;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    resources.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<D3DCOLOR*>(locked.pBits)[0] = kFirst;
    static_cast<D3DCOLOR*>(locked.pBits)[1] = kSecond;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    std::vector<ScreenVertex> quad = ScreenQuad(0, 0, float(kWidth), float(kHeight), 0xFFFFFFFF);
    for (ScreenVertex& vertex : quad) vertex.u *= 2;
    IDirect3DVertexBuffer9* buffer = Buffer(quad.data(), UINT(quad.size() * sizeof(ScreenVertex)));
    ASSERT_NE(buffer, nullptr);
    UseTextureOnly();
    device->SetTexture(0, texture);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    // At u = 1.25 the clamp reads the second texel, the wrap the first.
    const UINT x = kWidth * 5 / 8;
    const auto frame = [&](const char* when) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
        Draw(buffer, kScreenFvf, sizeof(ScreenVertex), D3DPT_TRIANGLELIST, 2);
        EXPECT_EQ(Pixel(Pixels(), x, kHeight / 2), kSecond) << when;
    };
    frame("before the loss");
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(platform::d3d9::TakeContextAway(device));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_TRUE(platform::d3d9::GiveContextBack(device));
    frame("after the context came back");
}

INSTANTIATE_TEST_SUITE_P(Device, ContextLossTest, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.name; });

}  // namespace
}  // namespace device_tests
