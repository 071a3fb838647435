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

// Render, stage and sampler states that are not in the declared enums but
// have defaults the device keeps (and some the draw reads), by their
// documented numbers.
namespace extra {
constexpr DWORD kShadeMode = 9;
constexpr DWORD kLastPixel = 16;
constexpr DWORD kFogEnd = 37;
constexpr DWORD kFogDensity = 38;
constexpr DWORD kStencilFail = 53;
constexpr DWORD kStencilZFail = 54;
constexpr DWORD kStencilPass = 55;
constexpr DWORD kStencilFunc = 56;
constexpr DWORD kStencilRef = 57;
constexpr DWORD kStencilMask = 58;
constexpr DWORD kStencilWriteMask = 59;
constexpr DWORD kTextureFactor = 60;
constexpr DWORD kColorVertex = 141;
constexpr DWORD kLocalViewer = 142;
constexpr DWORD kDiffuseMaterialSource = 145;
constexpr DWORD kSpecularMaterialSource = 146;
constexpr DWORD kMultisampleAntialias = 161;
constexpr DWORD kMultisampleMask = 162;
constexpr DWORD kPositionDegree = 172;
constexpr DWORD kNormalDegree = 173;
constexpr DWORD kMinTessellationLevel = 178;
constexpr DWORD kMaxTessellationLevel = 179;
constexpr DWORD kAdaptiveTessZ = 182;
constexpr DWORD kCcwStencilFail = 186;
constexpr DWORD kCcwStencilZFail = 187;
constexpr DWORD kCcwStencilPass = 188;
constexpr DWORD kCcwStencilFunc = 189;
constexpr DWORD kColorWriteEnable1 = 190;
constexpr DWORD kColorWriteEnable2 = 191;
constexpr DWORD kColorWriteEnable3 = 192;
constexpr DWORD kBlendFactor = 193;
constexpr DWORD kSrcBlendAlpha = 207;
constexpr DWORD kDestBlendAlpha = 208;
constexpr DWORD kBlendOpAlpha = 209;

constexpr DWORD kColorArg0 = 26;
constexpr DWORD kAlphaArg0 = 27;
constexpr DWORD kResultArg = 28;

constexpr DWORD kAddressU = 1;
constexpr DWORD kAddressV = 2;
constexpr DWORD kAddressW = 3;
constexpr DWORD kMaxAnisotropy = 10;
}  // namespace extra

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
