#pragma once

#include "O_CParticle.h"

// Sets each component of out to a uniform random value between the same
// components of min and max (one draw per component, x, y, z).
void RandomVector(D3DXVECTOR3* out, const D3DXVECTOR3* min, const D3DXVECTOR3* max);

// Keeps particleCount particles streaming from origin along +z / -z, drawn
// additively without depth writes.
class CBomb final : public O_CParticle {
public:
    // A null origin places the bomb at (0, 0, 0).
    CBomb(int particleCount, const D3DXVECTOR3* origin, float spriteSize);

    bool Init(IDirect3DDevice9* device) override;
    void Update(float elapsedSeconds) override;
    void RespawnParticle(Particle& particle) override;
    void BeginRenderStates() override;
    void EndRenderStates() override;

    D3DXVECTOR3 origin;
    int particleCount;
};
