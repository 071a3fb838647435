/*
 * Pins down how CBomb spawns, moves, revives, initialises and releases its particles, and checks
 * the range and repeatability of the random generator. The fixture installs two global hooks, one
 * for random draws and one for message boxes, so a test can dictate every draw and inspect the
 * boxes that a failure would show. Device calls go to a RecordingDevice, whose log, resources and
 * reference counts the tests read afterwards. The hooks capture the fixture object, so they have
 * to be removed before it is destroyed.
 */
#include "particles/CBomb.h"
#include "particles/Random.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using platform::testing::RecordingDevice;

namespace {

// One captured message box call. Text and caption are copied into strings, so they can be checked
// after the call has returned.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Replaces the random generator and the message box for one test.
class Bomb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Null text or caption becomes an empty string, because building a std::string from a null
        // pointer is undefined.
        platform::seams::SetMessageBox([this](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
            boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both hooks are replaced by empty ones here; a lambda left in place would reach into a
        // destroyed fixture at the next draw or message box.
        SetRandomSource({});
        platform::seams::SetMessageBox({});
    }

    // Feeds the given draws in order, then fails the test if more are asked for.
    void Script(std::vector<int> values)
    {
        script = std::move(values);
        drawn = 0;
        // The lambda reads script and drawn through this, so a later Script call starts again at
        // the first value. With an empty script the very first draw fails the test.
        SetRandomSource([this] {
            if (drawn >= script.size()) {
                ADD_FAILURE() << "more than " << script.size() << " draws";
                // ADD_FAILURE does not stop the test, so a value must still be returned; 0 avoids
                // indexing past the end of script.
                return 0;
            }
            return script[drawn++];
        });
    }

    RecordingDevice device;
    std::vector<Box> boxes;
    std::vector<int> script;
    // Serves both as the index of the next scripted value and as the number of draws used so far.
    size_t drawn = 0;
};

// The expected values map a draw k linearly onto a range as k / 32767. For example, 16384 gives a
// lifetime of 20 * 16384 / 32767, about 10.0003, while 0 and 32767 give the two ends.
TEST_F(Bomb, RespawnMakesEightDrawsInOrder)
{
    struct Case {
        std::vector<int> draws;  // x, y, z, speed, red, green, blue, lifetime
        // At these extremes x and y reach only 0.01 against 1 for z, so the particle flies almost
        // straight along z.
        D3DXVECTOR3 direction;   // before normalising
        double speed;
        D3DXCOLOR colour;
        float lifetime;
    };
    const Case cases[] = {
        {{32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767},
         {0.01f, 0.01f, 1.0f},
         3.0,
         {1.0f, 0.3f, 0.0f, 1.0f},
         20.0f},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {-0.01f, -0.01f, -1.0f}, 1.0, {0.5f, 0.0f, 0.0f, 1.0f}, 0.0f},
        // Distinct draws catch a swapped order.
        {{32767, 0, 32767, 0, 32767, 0, 32767, 16384},
         {0.01f, -0.01f, 1.0f},
         1.0,
         {1.0f, 0.0f, 0.0f, 1.0f},
         20.0f * 16384.0f / 32767.0f},
        {{0, 32767, 0, 32767, 0, 32767, 0, 0}, {-0.01f, 0.01f, -1.0f}, 3.0, {0.5f, 0.3f, 0.0f, 1.0f}, 0.0f},
    };
    const D3DXVECTOR3 origin(1.0f, -2.0f, 10.0f);
    CBomb bomb(1, &origin, 0.9f);
    for (const Case& c : cases) {
        Script(c.draws);
        Particle p;
        // Stale position and age values prove that a respawn overwrites both.
        p.position = D3DXVECTOR3(5.0f, 5.0f, 5.0f);
        p.age = 3.0f;
        bomb.RespawnParticle(p);
        EXPECT_EQ(drawn, 8u);
        EXPECT_TRUE(p.alive);
        EXPECT_EQ(p.position, origin);
        // The direction is scaled to unit length before the speed is applied. For (0.01, 0.01, 1)
        // the length is about 1.0001, so speed 3 gives a z velocity of about 2.9997.
        const double length = std::sqrt(double(c.direction.x) * c.direction.x + double(c.direction.y) * c.direction.y +
                                        double(c.direction.z) * c.direction.z);
        EXPECT_NEAR(p.velocity.x, c.direction.x / length * c.speed, 1e-6);
        EXPECT_NEAR(p.velocity.y, c.direction.y / length * c.speed, 1e-6);
        EXPECT_NEAR(p.velocity.z, c.direction.z / length * c.speed, 1e-6);
        EXPECT_FLOAT_EQ(p.colour.r, c.colour.r);
        EXPECT_FLOAT_EQ(p.colour.g, c.colour.g);
        // Blue stays 0 even when its draw is 32767, but the draw still has to be consumed, or the
        // lifetime would take blue's value.
        EXPECT_EQ(p.colour.b, 0.0f);
        EXPECT_EQ(p.colour.a, 1.0f);
        EXPECT_EQ(p.age, 0.0f);
        EXPECT_FLOAT_EQ(p.lifetime, c.lifetime);
    }
}

TEST_F(Bomb, RespawnStaysInItsRanges)
{
    // A fixed seed keeps the 2000 samples the same on each run, so a failure can be reproduced.
    SeedRandom(12345);
    CBomb bomb(1, nullptr, 0.9f);
    for (int i = 0; i < 2000; ++i) {
        Particle p;
        bomb.RespawnParticle(p);
        const float speed = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y +
                                      p.velocity.z * p.velocity.z);
        // The small slack covers float rounding in normalising and in the square root; colour and
        // lifetime are held to their exact bounds.
        ASSERT_GE(speed, 1.0f - 1e-5f);
        ASSERT_LE(speed, 3.0f + 1e-5f);
        ASSERT_GE(p.colour.r, 0.5f);
        ASSERT_LE(p.colour.r, 1.0f);
        ASSERT_GE(p.colour.g, 0.0f);
        ASSERT_LE(p.colour.g, 0.3f);
        ASSERT_EQ(p.colour.b, 0.0f);
        ASSERT_EQ(p.colour.a, 1.0f);
        ASSERT_GE(p.lifetime, 0.0f);
        ASSERT_LE(p.lifetime, 20.0f);
        ASSERT_EQ(p.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }
}

// The constructor only stores the particle count. The list stays empty until Init fills it, and a
// null origin means the zero point.
TEST_F(Bomb, ConstructedWithoutOriginSitsAtZero)
{
    CBomb bomb(500, nullptr, 0.9f);
    EXPECT_EQ(bomb.origin, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bomb.particleCount, 500);
    EXPECT_EQ(bomb.textureFile, "Resource\\particle.bmp");
    EXPECT_TRUE(bomb.IsEmpty());
}

// Rebirth needs the new age to be strictly greater than the lifetime: 1.5 + 0.5 = 2.0 survives a
// lifetime of 2, while 1.75 + 0.5 = 2.25 does not.
TEST_F(Bomb, UpdateMovesAgesAndRebirths)
{
    struct Case {
        const char* name;
        float age, lifetime, dt;
        bool alive;
        bool reborn;
    };
    const Case cases[] = {
        {"dt zero", 1.0f, 5.0f, 0.0f, true, false},
        {"age reaches lifetime exactly", 1.5f, 2.0f, 0.5f, true, false},
        {"lifetime zero", 0.0f, 0.0f, 0.001f, true, true},
        {"age passes lifetime", 1.75f, 2.0f, 0.5f, true, true},
        {"dead particle untouched", 1.75f, 2.0f, 0.5f, false, false},
    };
    const D3DXVECTOR3 origin(10.0f, 0.0f, 0.0f);
    CBomb bomb(1, &origin, 0.9f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bomb.particles.clear();
        Particle p;
        p.position = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
        p.velocity = D3DXVECTOR3(2.0f, -4.0f, 8.0f);
        p.age = c.age;
        p.lifetime = c.lifetime;
        p.alive = c.alive;
        bomb.particles.push_back(p);
        // Eight draws are supplied only where a rebirth is due, so an unwanted respawn in another
        // case fails on its first draw.
        Script(std::vector<int>(c.reborn ? 8 : 0, 16384));
        bomb.Update(c.dt);

        const Particle& after = bomb.particles.front();
        ASSERT_EQ(bomb.particles.size(), 1u);
        EXPECT_EQ(after.alive, c.alive);
        if (c.reborn) {
            EXPECT_EQ(after.position, origin);
            EXPECT_EQ(after.age, 0.0f);
            EXPECT_FLOAT_EQ(after.lifetime, 20.0f * 16384.0f / 32767.0f);
        } else if (c.alive) {
            // With dt 0.5 the position goes from (1, 2, 3) to (2, 0, 7); velocity is left
            // unchanged.
            EXPECT_EQ(after.position, D3DXVECTOR3(1.0f + 2.0f * c.dt, 2.0f - 4.0f * c.dt, 3.0f + 8.0f * c.dt));
            EXPECT_EQ(after.age, c.age + c.dt);
            EXPECT_EQ(after.velocity, p.velocity);
        } else {
            EXPECT_EQ(after.position, p.position);
            EXPECT_EQ(after.age, p.age);
        }
    }
}

TEST_F(Bomb, InitAddsParticleCountLiveParticlesThatStay)
{
    const D3DXVECTOR3 origin(0.0f, 10.0f, 0.0f);
    CBomb bomb(500, &origin, 0.9f);
    ASSERT_TRUE(bomb.Init(&device));
    EXPECT_TRUE(boxes.empty());
    // The buffer has to be the first thing created. Its 32768 bytes hold 2048 vertices of 16
    // bytes.
    EXPECT_EQ(device.log.front(),
              "CreateVertexBuffer(32768, D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC, "
              "D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT)");
    ASSERT_EQ(device.vertexBuffers.size(), 1u);
    ASSERT_EQ(device.textures.size(), 1u);
    EXPECT_EQ(bomb.vertexBuffer, device.vertexBuffers[0].get());
    EXPECT_EQ(bomb.texture, device.textures[0].get());
    EXPECT_EQ(bomb.particles.size(), 500u);
    for (const Particle& p : bomb.particles) {
        ASSERT_TRUE(p.alive);
        ASSERT_EQ(p.position, origin);
    }
    // This runs 50 seconds, more than twice the longest lifetime of 20, so each particle is reborn
    // at least once without the list growing or shrinking.
    for (int frame = 0; frame < 200; ++frame) bomb.Update(0.25f);
    EXPECT_EQ(bomb.particles.size(), 500u);
    EXPECT_FALSE(bomb.AllDead());

    bomb.Release();
    EXPECT_EQ(device.vertexBuffers[0]->refCount, 0u);
    EXPECT_EQ(device.textures[0]->refCount, 0u);
    EXPECT_EQ(bomb.vertexBuffer, nullptr);
    EXPECT_EQ(bomb.texture, nullptr);
    bomb.Release();  // a second release finds nothing to drop
    EXPECT_EQ(device.vertexBuffers[0]->refCount, 0u);
}

TEST_F(Bomb, NoParticlesForZeroOrNegativeCount)
{
    for (int count : {0, -3}) {
        CBomb bomb(count, nullptr, 0.9f);
        ASSERT_TRUE(bomb.Init(&device));
        EXPECT_TRUE(bomb.IsEmpty());
        // Dropping the calls made by Init lets the empty log below prove that Render returned
        // before touching the device.
        device.ClearLog();
        EXPECT_FALSE(bomb.Render());
        EXPECT_TRUE(device.log.empty());
        bomb.Release();
    }
}

// Init creates the buffer before the texture and stops at the first failure, so neither a texture
// nor a particle may exist afterwards.
TEST_F(Bomb, VertexBufferFailureShowsBoxAndSkipsTexture)
{
    device.createVertexBufferResult = D3DERR_OUTOFVIDEOMEMORY;
    CBomb bomb(500, nullptr, 0.9f);
    EXPECT_FALSE(bomb.Init(&device));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, "CreateVertexBuffer() - FAILED");
    EXPECT_EQ(boxes[0].caption, "PSystem");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(device.Filter("CreateTexture").empty());
    EXPECT_TRUE(device.textures.empty());
    EXPECT_EQ(bomb.vertexBuffer, nullptr);
    EXPECT_TRUE(bomb.IsEmpty());
    bomb.Release();
}

// A texture failure comes after the buffer was created, and Init leaves that buffer with its one
// reference. The caller therefore has to call Release even when Init returned false.
TEST_F(Bomb, MissingTextureShowsBoxAndKeepsVertexBufferUntilRelease)
{
    CBomb bomb(500, nullptr, 0.9f);
    bomb.textureFile = "Resource\\no-such-sprite.bmp";
    EXPECT_FALSE(bomb.Init(&device));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, "D3DXCreateTextureFromFile() - FAILED");
    EXPECT_EQ(boxes[0].caption, "PSystem");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(bomb.IsEmpty());
    EXPECT_EQ(bomb.texture, nullptr);
    ASSERT_EQ(device.vertexBuffers.size(), 1u);
    EXPECT_EQ(device.vertexBuffers[0]->refCount, 1u);

    bomb.Release();
    EXPECT_EQ(device.vertexBuffers[0]->refCount, 0u);
    EXPECT_EQ(bomb.vertexBuffer, nullptr);
}

TEST(RandomGenerator, SameSeedSameSequenceWithinRange)
{
    SeedRandom(7);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) first.push_back(NextRandom());
    SeedRandom(7);
    // The range checks alone would also pass for a generator stuck below 16384; one value in the
    // upper half rules that out.
    bool sawHighHalf = false;
    for (int i = 0; i < 1000; ++i) {
        const int k = NextRandom();
        ASSERT_EQ(k, first[i]);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 32767);
        sawHighHalf = sawHighHalf || k >= 16384;
    }
    EXPECT_TRUE(sawHighHalf);
}

}  // namespace
