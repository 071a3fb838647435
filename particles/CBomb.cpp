#include "CBomb.h"

#include "Random.h"

namespace {

// A uniform value from 0 to 1 inclusive.
float UnitRandom() { return static_cast<float>(NextRandom()) / 32767.0f; }

}  // namespace

void RandomVector(D3DXVECTOR3* out, const D3DXVECTOR3* min, const D3DXVECTOR3* max)
{
    out->x = min->x + UnitRandom() * (max->x - min->x);
    out->y = min->y + UnitRandom() * (max->y - min->y);
    out->z = min->z + UnitRandom() * (max->z - min->z);
}

CBomb::CBomb(int count, const D3DXVECTOR3* at, float size)
    : O_CParticle("Resource\\particle.bmp", size),
      origin(at ? *at : D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      particleCount(count)
{
}

bool CBomb::Init(IDirect3DDevice9* newDevice)
{
    if (!O_CParticle::Init(newDevice)) return false;
    for (int i = 0; i < particleCount; ++i) AddParticle();
    return true;
}

void CBomb::Update(float elapsedSeconds)
{
    for (Particle& particle : particles) {
        if (!particle.alive) continue;
        particle.position.x += particle.velocity.x * elapsedSeconds;
        particle.position.y += particle.velocity.y * elapsedSeconds;
        particle.position.z += particle.velocity.z * elapsedSeconds;
        particle.age += elapsedSeconds;
        if (particle.age > particle.lifetime) RespawnParticle(particle);
    }
}

void CBomb::RespawnParticle(Particle& particle)
{
    const D3DXVECTOR3 minDirection(-0.01f, -0.01f, -1.0f);
    const D3DXVECTOR3 maxDirection(0.01f, 0.01f, 1.0f);

    particle.alive = true;
    particle.position = origin;

    // Nearly along +z or -z; no draw makes a component exactly 0, so the
    // vector can always be normalised.
    RandomVector(&particle.velocity, &minDirection, &maxDirection);
    D3DXVec3Normalize(&particle.velocity, &particle.velocity);
    const float speed = 1.0f + 2.0f * UnitRandom();
    particle.velocity.x *= speed;
    particle.velocity.y *= speed;
    particle.velocity.z *= speed;

    particle.colour.r = 0.5f + 0.5f * UnitRandom();
    particle.colour.g = UnitRandom() * 0.3f;
    particle.colour.b = UnitRandom() * 0.0f + 0.0f;  // drawn to keep the sequence of eight draws
    particle.colour.a = 1.0f;

    particle.age = 0.0f;
    particle.lifetime = 20.0f * UnitRandom();
}

void CBomb::BeginRenderStates()
{
    O_CParticle::BeginRenderStates();
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

void CBomb::EndRenderStates()
{
    O_CParticle::EndRenderStates();
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}
