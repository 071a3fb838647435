// Bombs drawn through the real layer: a window with an OpenGL-backed device,
// the sprite texture loaded from Resource/particle.bmp, the frame read back.
#include "particles/CBomb.h"
#include "particles/Random.h"
#include "platform/d3dx.h"
#include "platform/direct3d9.h"
#include "platform/testing/RealDeviceTest.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Square, so the projection's aspect ratio of 1 draws circles round.
constexpr UINT kSize = 256;
constexpr int kCentre = int(kSize) / 2;

struct Rgb {
    int r, g, b;
};

Rgb At(const std::vector<std::uint32_t>& pixels, int x, int y)
{
    const std::uint32_t argb = pixels[std::size_t(y) * kSize + std::size_t(x)];
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

bool Lit(const Rgb& c) { return c.r + c.g + c.b > 0; }

// A window, a real device on it with the game's projection, and one bomb at
// the origin whose Init loads the real sprite.
class ParticlePixelTest : public platform::testing::RealDeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("ParticlePixelTests", kSize, kSize));
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.1f, 1000.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        LookFrom(30.0f);
    }

    void TearDown() override
    {
        if (bomb) {
            bomb->Release();
            bomb.reset();
        }
        SetRandomSource({});
        RealDeviceTest::TearDown();
    }

    // A camera at (0, 0, -distance) looking along +z.
    void LookFrom(float distance)
    {
        D3DXMATRIX view;
        D3DXMatrixIdentity(&view);
        view._43 = distance;
        device->SetTransform(D3DTS_VIEW, &view);
    }

    void MakeBomb(int count, float spriteSize)
    {
        bomb = std::make_unique<CBomb>(count, nullptr, spriteSize);
        ASSERT_TRUE(bomb->Init(device));
    }

    // Moves the bomb's particles to the given places, in one colour; the
    // particles left over are dead.
    void Place(const std::vector<D3DXVECTOR3>& places, const D3DXCOLOR& colour)
    {
        auto place = places.begin();
        for (Particle& particle : bomb->particles) {
            particle.alive = place != places.end();
            if (particle.alive) {
                particle.position = *place++;
                particle.colour = colour;
            }
        }
        ASSERT_TRUE(place == places.end()) << "more places than particles";
    }

    std::vector<std::uint32_t> Frame(D3DCOLOR background = 0)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_TRUE(bomb->Render());
        device->EndScene();
        return BackBufferPixels();
    }

    std::unique_ptr<CBomb> bomb;
};

TEST_F(ParticlePixelTest, BombTurnedSidewaysLeavesAnOrangeRedStreakAcrossTheScreen)
{
    // Random draws in the order RespawnParticle makes them (eight a particle);
    // the third, z of the direction, is kept away from 0 so that no particle
    // leaves at a wide angle and the streak has a known band.
    SetRandomSource([generator = std::minstd_rand(7), draw = 0]() mutable {
        int k = int(generator() % 32768);
        if (draw++ % 8 == 2) k = k < 16384 ? k / 4 : 32767 - (32767 - k) / 4;
        return k;
    });
    MakeBomb(40, 0.9f);
    // The bomb's z axis turned onto the screen's x axis.
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, 1.5707964f);
    device->SetTransform(D3DTS_WORLD, &world);
    for (int frame = 0; frame < 30; ++frame) bomb->Update(0.1f);

    // After 3 s no particle is more than 9 units out: 38.4 pixels at 30 units
    // away, plus half a sprite (256 x 0.9 / 30 = 7.7 pixels wide).
    const int reach = 38 + 5;
    const auto pixels = Frame();
    int left = kCentre;
    int right = kCentre;
    int top = kCentre;
    int bottom = kCentre;
    long long green = 0;
    for (int y = 0; y < int(kSize); ++y) {
        for (int x = 0; x < int(kSize); ++x) {
            const Rgb c = At(pixels, x, y);
            if (!Lit(c)) continue;
            ASSERT_LE(std::abs(x - kCentre), reach) << "lit at " << x << "," << y;
            ASSERT_LE(std::abs(y - kCentre), 6) << "lit at " << x << "," << y;
            ASSERT_GT(c.r, c.g) << "at " << x << "," << y;
            ASSERT_GE(c.g, c.b) << "at " << x << "," << y;
            ASSERT_LE(c.b, 2) << "at " << x << "," << y;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            green += c.g;
        }
    }
    // Particles flew both ways along z, so the streak spans both sides.
    EXPECT_LT(left, kCentre - 25);
    EXPECT_GT(right, kCentre + 25);
    EXPECT_GT(right - left, 5 * (bottom - top));
    EXPECT_GT(green, 0) << "orange needs some green";
}

TEST_F(ParticlePixelTest, TwoSpritesOnOneSpotAddUp)
{
    LookFrom(10.0f);
    MakeBomb(2, 1.0f);
    const D3DXVECTOR3 spot(0.0f, 0.0f, 0.0f);
    const D3DXCOLOR colour(0.4f, 0.12f, 0.0f, 1.0f);  // doubled, still below saturation

    Place({spot}, colour);
    const Rgb one = At(Frame(), kCentre, kCentre);
    Place({spot, spot}, colour);
    const Rgb two = At(Frame(), kCentre, kCentre);

    ASSERT_GT(one.r, 60);
    EXPECT_NEAR(two.r, 2 * one.r, 2);
    EXPECT_NEAR(two.g, 2 * one.g, 2);
    EXPECT_EQ(two.b, 0);
}

// Lit pixels in the row through the brightest pixel.
int LitWidth(const std::vector<std::uint32_t>& pixels)
{
    int brightestRow = 0;
    int brightest = -1;
    for (int y = 0; y < int(kSize); ++y) {
        for (int x = 0; x < int(kSize); ++x) {
            if (At(pixels, x, y).r > brightest) {
                brightest = At(pixels, x, y).r;
                brightestRow = y;
            }
        }
    }
    int first = -1;
    int last = -1;
    for (int x = 0; x < int(kSize); ++x) {
        if (At(pixels, x, brightestRow).r > 16) {
            if (first < 0) first = x;
            last = x;
        }
    }
    EXPECT_GE(first, 1) << "sprite touches the left edge";
    EXPECT_LE(last, int(kSize) - 2) << "sprite touches the right edge";
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(ParticlePixelTest, SpriteTwiceAsFarFromTheEyeIsHalfAsWide)
{
    LookFrom(10.0f);
    MakeBomb(1, 1.0f);
    const D3DXCOLOR colour(1.0f, 0.3f, 0.0f, 1.0f);
    // The near sprite sits 35 degrees off the axis, so its depth (3.28) is
    // not its distance (4): size must follow the distance from the eye.
    const float angle = 35.0f * 3.14159265f / 180.0f;
    const D3DXVECTOR3 nearSpot(4.0f * std::sin(angle), 0.0f, 4.0f * std::cos(angle) - 10.0f);
    const D3DXVECTOR3 farSpot(0.0f, 0.0f, 8.0f - 10.0f);

    Place({nearSpot}, colour);
    const int nearWidth = LitWidth(Frame());
    Place({farSpot}, colour);
    const int farWidth = LitWidth(Frame());

    // 256 x 1.0 / 4 = 64 and 32 pixel sprites; about 0.78 of each is lit.
    ASSERT_GT(farWidth, 15);
    const double ratio = double(nearWidth) / farWidth;
    EXPECT_GT(ratio, 1.8) << nearWidth << " vs " << farWidth;
    EXPECT_LT(ratio, 2.2) << nearWidth << " vs " << farWidth;
}

TEST_F(ParticlePixelTest, BlackOfTheSpriteLeavesTheBackgroundUnchanged)
{
    LookFrom(10.0f);
    MakeBomb(1, 1.0f);
    Place({D3DXVECTOR3(0.0f, 0.0f, 0.0f)}, D3DXCOLOR(1.0f, 0.3f, 0.0f, 1.0f));
    const Rgb background{0x30, 0x50, 0x70};
    const auto pixels = Frame(D3DCOLOR_XRGB(background.r, background.g, background.b));

    // The sprite square is 256 x 1.0 / 10 = 25.6 pixels wide; its texture is
    // black beyond the inscribed circle, so the square's corners add nothing.
    const Rgb centre = At(pixels, kCentre, kCentre);
    EXPECT_GT(centre.r, background.r + 100);
    EXPECT_GT(centre.g, background.g);
    int blueChanged = 0;
    int cornersChanged = 0;
    for (int y = kCentre - 12; y <= kCentre + 12; ++y) {
        for (int x = kCentre - 12; x <= kCentre + 12; ++x) {
            const Rgb c = At(pixels, x, y);
            blueChanged += c.b != background.b;  // the sprites carry no blue
            if (std::hypot(x - kCentre, y - kCentre) >= 13.5)
                cornersChanged += c.r != background.r || c.g != background.g;
        }
    }
    EXPECT_EQ(blueChanged, 0);
    EXPECT_EQ(cornersChanged, 0);
}

}  // namespace
