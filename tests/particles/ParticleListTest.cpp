/*
 * Checks how O_CParticle manages its particle list, with no device involved: emptiness, the
 * all-dead query, purging, adding and resetting. Particles carry their index in the lifetime
 * field, so a test can read back which ones remain and in what order. A recording subclass shows
 * that adding and resetting go through the overridden respawn method.
 */
#include "particles/O_CParticle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Particles tagged by their lifetime so a test can follow them through the list.
std::list<Particle> Tagged(const std::vector<bool>& alive)
{
    std::list<Particle> out;
    for (size_t i = 0; i < alive.size(); ++i) {
        Particle p;
        // Small indices are exact in a float, so tags can be compared for equality.
        p.lifetime = static_cast<float>(i);
        p.alive = alive[i];
        out.push_back(p);
    }
    return out;
}

std::vector<float> Tags(const std::list<Particle>& particles)
{
    std::vector<float> out;
    for (const Particle& p : particles) out.push_back(p.lifetime);
    return out;
}

// Records every RespawnParticle call by the particle's tag.
class RespawnRecorder : public O_CParticle {
public:
    RespawnRecorder() : O_CParticle("unused.bmp", 1.0f) {}
    // Leaves the lifetime alone so the tag survives. The velocity of 7 shows that the particle in
    // the list was changed, not a copy of it.
    void RespawnParticle(Particle& particle) override
    {
        respawned.push_back(particle.lifetime);
        particle.velocity.x = 7.0f;
    }
    std::vector<float> respawned;
};

TEST(ParticleList, NewSystemIsEmptyAndAllDead)
{
    O_CParticle system("a.bmp", 0.5f);
    EXPECT_TRUE(system.IsEmpty());
    // An empty list also counts as all dead, so AllDead alone cannot tell a burnt-out system from
    // one that never had particles.
    EXPECT_TRUE(system.AllDead());
    EXPECT_EQ(system.segmentStart, 0u);
    EXPECT_EQ(system.texture, nullptr);
    EXPECT_EQ(system.vertexBuffer, nullptr);
}

TEST(ParticleList, AllDead)
{
    struct Case {
        std::vector<bool> alive;
        bool allDead;
    };
    const Case cases[] = {
        {{false}, true},
        {{false, false, false}, true},
        {{false, false, true}, false},  // only the last one alive
        {{true, false}, false},
    };
    for (const Case& c : cases) {
        O_CParticle system("a.bmp", 0.5f);
        system.particles = Tagged(c.alive);
        // Dead particles still occupy the list, so IsEmpty stays false until they are purged.
        EXPECT_FALSE(system.IsEmpty());
        EXPECT_EQ(system.AllDead(), c.allDead) << "list of " << c.alive.size();
    }
}

TEST(ParticleList, PurgeDeadKeepsSurvivorsInOrder)
{
    struct Case {
        std::vector<bool> alive;
        std::vector<float> survivors;
    };
    // Dead entries at the front, at the back and side by side cover the spots where removing
    // during iteration easily skips an element or uses an erased iterator.
    const Case cases[] = {
        {{false, false, false}, {}},
        {{true, true, true}, {0, 1, 2}},
        {{true, false, true, false}, {0, 2}},
        {{false, true, false, true}, {1, 3}},
    };
    for (const Case& c : cases) {
        O_CParticle system("a.bmp", 0.5f);
        system.particles = Tagged(c.alive);
        system.PurgeDead();
        EXPECT_EQ(Tags(system.particles), c.survivors);
    }
}

TEST(ParticleList, AddParticleOnBaseAppendsZeroedLiveParticle)
{
    O_CParticle system("a.bmp", 0.5f);
    // The dead particle placed first shows that AddParticle appends a new entry and does not reuse
    // a dead one.
    system.particles = Tagged({false});
    system.AddParticle();
    ASSERT_EQ(system.particles.size(), 2u);
    const Particle& p = system.particles.back();
    EXPECT_TRUE(p.alive);
    for (float v : {p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.lifetime,
                    p.age, p.colour.r, p.colour.g, p.colour.b, p.colour.a})
        EXPECT_EQ(v, 0.0f);
}

TEST(ParticleList, AddParticleUsesDerivedRespawn)
{
    RespawnRecorder system;
    system.AddParticle();
    ASSERT_EQ(system.particles.size(), 1u);
    // The single recorded tag is 0, the lifetime a new particle has when it is handed to
    // RespawnParticle.
    EXPECT_EQ(system.respawned, std::vector<float>{0.0f});
    EXPECT_EQ(system.particles.back().velocity.x, 7.0f);
    EXPECT_TRUE(system.particles.back().alive);
}

TEST(ParticleList, ResetAllRespawnsEveryParticleInOrder)
{
    RespawnRecorder system;
    system.particles = Tagged({true, false, true, false});
    system.ResetAll();
    // Dead particles 1 and 3 are respawned as well; a reset does not filter by the alive flag.
    EXPECT_EQ(system.respawned, (std::vector<float>{0, 1, 2, 3}));
    for (const Particle& p : system.particles) EXPECT_EQ(p.velocity.x, 7.0f);
}

}  // namespace
