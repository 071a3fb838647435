#include "render_states.h"

namespace platform::d3d9 {

namespace {

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

void DeviceStates::SetDefaults(bool autoDepthStencil, const D3DVIEWPORT9& fullViewport)
{
    std::memset(render, 0, sizeof render);
    render[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    render[D3DRS_FILLMODE] = D3DFILL_SOLID;
    render[extra::kShadeMode] = 2;  // Gouraud
    render[D3DRS_ZWRITEENABLE] = TRUE;
    render[extra::kLastPixel] = TRUE;
    render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render[D3DRS_CULLMODE] = D3DCULL_CCW;
    render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    render[extra::kFogEnd] = FloatBits(1.0f);
    render[extra::kFogDensity] = FloatBits(1.0f);
    render[extra::kStencilFail] = 1;  // keep
    render[extra::kStencilZFail] = 1;
    render[extra::kStencilPass] = 1;
    render[extra::kStencilFunc] = D3DCMP_ALWAYS;
    render[extra::kStencilMask] = 0xFFFFFFFF;
    render[extra::kStencilWriteMask] = 0xFFFFFFFF;
    render[extra::kTextureFactor] = 0xFFFFFFFF;
    render[D3DRS_CLIPPING] = TRUE;
    render[D3DRS_LIGHTING] = TRUE;
    render[extra::kColorVertex] = TRUE;
    render[extra::kLocalViewer] = TRUE;
    render[extra::kDiffuseMaterialSource] = 1;   // colour 1
    render[extra::kSpecularMaterialSource] = 2;  // colour 2
    render[D3DRS_POINTSIZE] = FloatBits(1.0f);
    render[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    render[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    render[extra::kMultisampleAntialias] = TRUE;
    render[extra::kMultisampleMask] = 0xFFFFFFFF;
    render[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);  // draws still clamp to the device's largest
    render[D3DRS_COLORWRITEENABLE] = 0xF;
    render[D3DRS_BLENDOP] = 1;  // add
    render[extra::kPositionDegree] = 3;  // cubic
    render[extra::kNormalDegree] = 1;    // linear
    render[extra::kMinTessellationLevel] = FloatBits(1.0f);
    render[extra::kMaxTessellationLevel] = FloatBits(1.0f);
    render[extra::kAdaptiveTessZ] = FloatBits(1.0f);
    render[extra::kCcwStencilFail] = 1;  // keep
    render[extra::kCcwStencilZFail] = 1;
    render[extra::kCcwStencilPass] = 1;
    render[extra::kCcwStencilFunc] = D3DCMP_ALWAYS;
    render[extra::kColorWriteEnable1] = 0xF;
    render[extra::kColorWriteEnable2] = 0xF;
    render[extra::kColorWriteEnable3] = 0xF;
    render[extra::kBlendFactor] = 0xFFFFFFFF;
    render[extra::kSrcBlendAlpha] = D3DBLEND_ONE;
    render[extra::kDestBlendAlpha] = D3DBLEND_ZERO;
    render[extra::kBlendOpAlpha] = 1;

    std::memset(stage, 0, sizeof stage);
    for (DWORD s = 0; s < kStageCount; ++s) {
        DWORD* st = stage[s];
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        st[D3DTSS_TEXCOORDINDEX] = s;
        st[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        st[extra::kColorArg0] = D3DTA_CURRENT;
        st[extra::kAlphaArg0] = D3DTA_CURRENT;
        st[extra::kResultArg] = D3DTA_CURRENT;
    }

    std::memset(sampler, 0, sizeof sampler);
    for (DWORD s = 0; s < kSamplerCount; ++s) {
        DWORD* sa = sampler[s];
        sa[extra::kAddressU] = sa[extra::kAddressV] = sa[extra::kAddressW] = 1;  // wrap
        sa[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sa[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sa[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sa[extra::kMaxAnisotropy] = 1;
    }

    for (Texture*& texture : textures) {
        texture = nullptr;
    }
    transforms.world = transforms.view = transforms.projection = Identity();
    viewport = fullViewport;
    fvf = 0;
    streamSource = nullptr;
    streamOffset = 0;
    streamStride = 0;
}

int TransformIndex(D3DTRANSFORMSTATETYPE type)
{
    switch (type) {
    case D3DTS_WORLD:
        return 0;
    case D3DTS_VIEW:
        return 1;
    case D3DTS_PROJECTION:
        return 2;
    }
    return -1;
}

D3DMATRIX& TransformAt(TransformSet& set, int index)
{
    return index == 0 ? set.world : index == 1 ? set.view : set.projection;
}

}  // namespace platform::d3d9
