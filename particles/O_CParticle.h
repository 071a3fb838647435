#pragma once

#include "platform/d3dx.h"
#include "scene/CObject.h"

#include <list>
#include <string>

struct Particle {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
    float lifetime = 0.0f;
    float age = 0.0f;
    D3DXCOLOR colour{0.0f, 0.0f, 0.0f, 0.0f};
    bool alive = false;
};

// One vertex of the particle vertex buffer (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct ParticleVertex {
    D3DXVECTOR3 position;
    D3DCOLOR diffuse;
};

// Packs a float colour into ARGB bytes, each channel clamped to 0..1 and
// rounded half up.
D3DCOLOR ToPackedColour(const D3DXCOLOR& colour);

// A list of particles drawn as point sprites through a ring of four
// 512-vertex segments in one dynamic vertex buffer. Emitters derive from it
// and supply RespawnParticle and Update.
class O_CParticle : public CObject {
public:
    O_CParticle(const std::string& textureFile, float spriteSize);

    bool Init(IDirect3DDevice9* device) override;
    void Release() override;
    bool Render() override;

    virtual void ResetAll();
    virtual void RespawnParticle(Particle& particle);
    virtual void AddParticle();
    virtual void BeginRenderStates();
    virtual void EndRenderStates();
    virtual bool IsEmpty();
    virtual bool AllDead();
    virtual void PurgeDead();

    std::string textureFile;
    float spriteSize;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    std::list<Particle> particles;
    UINT bufferCapacity = 2048;
    UINT segmentStart = 0;
    UINT segmentLength = 512;

private:
    ParticleVertex* LockCurrentSegment();
};
