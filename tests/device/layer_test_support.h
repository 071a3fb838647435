// Helpers of the tables that check each enumeration value the device maps
// against Direct3D 9's documented formula: a cleared back buffer, screen
// quads, textures from ARGB texels and colour arithmetic in 0..255.
#pragma once

#include "device_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace device_tests {

inline int Channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

inline std::uint32_t Argb(int a, int r, int g, int b)
{
    const auto c = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Every channel within the tolerance (8-bit rounding of the GL).
inline ::testing::AssertionResult ColourNear(std::uint32_t actual, std::uint32_t expected, int tolerance = 1,
                                             bool withAlpha = true)
{
    for (int shift : {0, 8, 16, 24}) {
        if (shift == 24 && !withAlpha) {
            continue;
        }
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "got %08X, expected %08X (+-%d)", unsigned(actual), unsigned(expected),
                          tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// gtest's name of a table row.
template <class Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.name);
}

// What LayerTest clears the back buffer to.
constexpr D3DCOLOR kBackground = 0xFF102030;

class LayerTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    }

    // A screen quad whose texture coordinates run from (u0, v0) to (u1, v1).
    std::vector<ScreenVertex> Quad(float x, float y, float w, float h, D3DCOLOR colour, float u0 = 0, float v0 = 0,
                                   float u1 = 1, float v1 = 1, float z = 0.5f)
    {
        auto quad = ScreenQuad(x, y, w, h, colour, z);
        for (ScreenVertex& v : quad) {
            v.u = v.u == 0 ? u0 : u1;
            v.v = v.v == 0 ? v0 : v1;
        }
        return quad;
    }

    // A texture (released by TearDown) of one level per entry, each level's
    // texels written by `fill(level, x, y)` as ARGB, stored in the format
    // by `pack`.
    template <class Fill>
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, UINT levels, Fill fill, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        if (!texture) {
            return nullptr;
        }
        resources.push_back(texture);
        for (UINT level = 0; level < levels; ++level) {
            const UINT w = std::max(width >> level, 1u);
            const UINT h = std::max(height >> level, 1u);
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < h; ++y) {
                auto* row = static_cast<BYTE*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
                for (UINT x = 0; x < w; ++x) {
                    const std::uint32_t argb = fill(level, x, y);
                    std::memcpy(row + 4 * x, &argb, 4);
                }
            }
            texture->UnlockRect(level);
        }
        return texture;
    }

    IDirect3DTexture9* SolidTexture(std::uint32_t argb)
    {
        return MakeTexture(1, 1, 1, [argb](UINT, UINT, UINT) { return argb; });
    }
};

}  // namespace device_tests
