#include "O_CParticle.h"

#include "platform/win32.h"

#include <cstring>

static_assert(sizeof(ParticleVertex) == 16, "the vertex buffer holds 16-byte vertices");

namespace {

constexpr DWORD kParticleFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Clamp to 0..1, then round half up; written as min/max so the hot vertex
// loop has no branches (and a NaN channel becomes 0).
inline DWORD ChannelByte(float x)
{
    x = x > 0.0f ? x : 0.0f;
    x = x < 1.0f ? x : 1.0f;
    return static_cast<DWORD>(x * 255.0f + 0.5f);
}

}  // namespace

D3DCOLOR ToPackedColour(const D3DXCOLOR& colour)
{
    return (ChannelByte(colour.a) << 24) | (ChannelByte(colour.r) << 16) | (ChannelByte(colour.g) << 8) |
           ChannelByte(colour.b);
}

O_CParticle::O_CParticle(const std::string& file, float size) : textureFile(file), spriteSize(size) {}

bool O_CParticle::Init(IDirect3DDevice9* newDevice)
{
    CObject::Init(newDevice);

    HRESULT hr = device->CreateVertexBuffer(bufferCapacity * sizeof(ParticleVertex),
                                            D3DUSAGE_DYNAMIC | D3DUSAGE_POINTS | D3DUSAGE_WRITEONLY, kParticleFvf,
                                            D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) {
        vertexBuffer = nullptr;
        MessageBoxA(nullptr, "CreateVertexBuffer() - FAILED", "PSystem", MB_OK);
        return false;
    }

    hr = D3DXCreateTextureFromFileA(device, textureFile.c_str(), &texture);
    if (FAILED(hr)) {
        texture = nullptr;
        MessageBoxA(nullptr, "D3DXCreateTextureFromFile() - FAILED", "PSystem", MB_OK);
        return false;
    }
    return true;
}

void O_CParticle::Release()
{
    if (vertexBuffer) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
}

void O_CParticle::ResetAll()
{
    for (Particle& particle : particles) RespawnParticle(particle);
}

void O_CParticle::RespawnParticle(Particle&) {}

void O_CParticle::AddParticle()
{
    Particle particle;
    particle.alive = true;
    RespawnParticle(particle);
    particles.push_back(particle);
}

bool O_CParticle::IsEmpty() { return particles.empty(); }

bool O_CParticle::AllDead()
{
    for (const Particle& particle : particles)
        if (particle.alive) return false;
    return true;
}

void O_CParticle::PurgeDead()
{
    for (auto it = particles.begin(); it != particles.end();) {
        if (it->alive) ++it;
        else it = particles.erase(it);
    }
}

// Locks the current segment: with discard at vertex 0, so the driver can hand
// out fresh memory while earlier draws are in flight, and with no-overwrite
// elsewhere. A failed lock gives null.
ParticleVertex* O_CParticle::LockCurrentSegment()
{
    void* data = nullptr;
    const DWORD flags = segmentStart == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    if (FAILED(vertexBuffer->Lock(segmentStart * sizeof(ParticleVertex), segmentLength * sizeof(ParticleVertex), &data,
                                  flags)))
        return nullptr;
    return static_cast<ParticleVertex*>(data);
}

// When a segment cannot be locked, its particles are skipped for this frame:
// no vertex is written, the segment is neither unlocked nor drawn, and the
// ring moves on as if it had been filled, so the result stays true.
bool O_CParticle::Render()
{
    if (particles.empty()) return false;

    BeginRenderStates();
    device->SetTexture(0, texture);
    device->SetFVF(kParticleFvf);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(ParticleVertex));

    if (segmentStart >= bufferCapacity) segmentStart = 0;
    ParticleVertex* out = LockCurrentSegment();

    UINT count = 0;
    for (const Particle& particle : particles) {
        if (!particle.alive) continue;
        if (out) {
            out->position = particle.position;
            out->diffuse = ToPackedColour(particle.colour);
            ++out;
        }
        if (++count == segmentLength) {
            if (out) {
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_POINTLIST, segmentStart, segmentLength);
            }
            segmentStart += segmentLength;
            if (segmentStart >= bufferCapacity) segmentStart = 0;
            out = LockCurrentSegment();
            count = 0;
        }
    }
    if (out) {
        vertexBuffer->Unlock();
        if (count > 0) device->DrawPrimitive(D3DPT_POINTLIST, segmentStart, count);
    }
    segmentStart += segmentLength;

    EndRenderStates();
    return true;
}

void O_CParticle::BeginRenderStates()
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(spriteSize));
    device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void O_CParticle::EndRenderStates()
{
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
