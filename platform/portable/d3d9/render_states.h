// The device's settable state as plain arrays indexed by the Direct3D 9
// enums, with Direct3D 9's default values. Set* calls write here; the draw
// call turns what changed into OpenGL state.
#pragma once

#include "d3d9_api.h"

#include <bitset>
#include <cstring>

namespace platform::d3d9 {

class Texture;
class VertexBuffer;

constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kStageCount = 8;
constexpr DWORD kStageStateCount = 33;
constexpr DWORD kSamplerCount = 8;
constexpr DWORD kSamplerStateCount = 14;

inline DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float BitsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct TransformSet {
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
};

// Everything a state block can hold.
struct DeviceStates {
    DWORD render[kRenderStateCount];
    DWORD stage[kStageCount][kStageStateCount];
    DWORD sampler[kSamplerCount][kSamplerStateCount];
    Texture* textures[kStageCount];
    TransformSet transforms;
    D3DVIEWPORT9 viewport;
    DWORD fvf;
    VertexBuffer* streamSource;
    UINT streamOffset;
    UINT streamStride;

    // Direct3D 9's values after device creation.
    void SetDefaults(bool autoDepthStencil, const D3DVIEWPORT9& fullViewport);
};

// Which parts of DeviceStates a state block recorded.
struct StateMask {
    std::bitset<kRenderStateCount> render;
    std::bitset<kStageCount * kStageStateCount> stage;
    std::bitset<kSamplerCount * kSamplerStateCount> sampler;
    std::bitset<kStageCount> textures;
    std::bitset<3> transforms;  // world, view, projection
    bool viewport = false;
    bool fvf = false;
    bool streamSource = false;
};

// Index of a transform in TransformSet / StateMask::transforms, or -1.
int TransformIndex(D3DTRANSFORMSTATETYPE type);
D3DMATRIX& TransformAt(TransformSet& set, int index);

}  // namespace platform::d3d9
