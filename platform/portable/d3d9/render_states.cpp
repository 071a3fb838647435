#include "render_states.h"

namespace platform::d3d9 {

namespace {

constexpr DWORD kAllColourChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                                     D3DCOLORWRITEENABLE_ALPHA;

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
    render[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    render[D3DRS_ZWRITEENABLE] = TRUE;
    render[D3DRS_LASTPIXEL] = TRUE;
    render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render[D3DRS_CULLMODE] = D3DCULL_CCW;
    render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    render[D3DRS_FOGEND] = FloatBits(1.0f);
    render[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    render[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    render[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    render[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    render[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    render[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    render[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    render[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    render[D3DRS_CLIPPING] = TRUE;
    render[D3DRS_LIGHTING] = TRUE;
    render[D3DRS_COLORVERTEX] = TRUE;
    render[D3DRS_LOCALVIEWER] = TRUE;
    render[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    render[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    render[D3DRS_POINTSIZE] = FloatBits(1.0f);
    render[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    render[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    render[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    render[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    render[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);  // draws still clamp to the device's largest
    render[D3DRS_COLORWRITEENABLE] = kAllColourChannels;
    render[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    render[D3DRS_POSITIONDEGREE] = D3DDEGREE_CUBIC;
    render[D3DRS_NORMALDEGREE] = D3DDEGREE_LINEAR;
    render[D3DRS_MINTESSELLATIONLEVEL] = FloatBits(1.0f);
    render[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
    render[D3DRS_ADAPTIVETESS_Z] = FloatBits(1.0f);
    render[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    render[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    render[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    render[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    render[D3DRS_COLORWRITEENABLE1] = kAllColourChannels;
    render[D3DRS_COLORWRITEENABLE2] = kAllColourChannels;
    render[D3DRS_COLORWRITEENABLE3] = kAllColourChannels;
    render[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    render[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    render[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    render[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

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
        st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    std::memset(sampler, 0, sizeof sampler);
    for (DWORD s = 0; s < kSamplerCount; ++s) {
        DWORD* sa = sampler[s];
        sa[D3DSAMP_ADDRESSU] = sa[D3DSAMP_ADDRESSV] = sa[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sa[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sa[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sa[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sa[D3DSAMP_MAXANISOTROPY] = 1;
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
    case D3DTS_WORLD: return 0;
    case D3DTS_VIEW: return 1;
    case D3DTS_PROJECTION: return 2;
    }
    return -1;
}

D3DMATRIX& TransformAt(TransformSet& set, int index)
{
    return index == 0 ? set.world : index == 1 ? set.view : set.projection;
}

}  // namespace platform::d3d9
