// The Set* calls (and GetViewport): they write the state cache or the block being
// recorded and mark what changed. No GL call here: the draw call applies what is dirty.
#include "device.h"
#include "gl_flavour.h"

#include <cstdint>

namespace platform::d3d9 {

namespace {

bool IsUniformRenderState(DWORD state)
{
    switch (state) {
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_ALPHAREF:
    case D3DRS_TEXTUREFACTOR: return true;
    default: return false;
    }
}

// Values of the enumerations this device draws as Direct3D 9 documents them.
// Others (the blend factor, the obsolete both-alpha factors, border and
// mirror-once addressing, anisotropic and higher filters, texture operations
// from blend-diffuse-alpha on, specular, temporary and constant arguments,
// blending in stage 1 and later) are refused rather than drawn as something else.
bool InRange(DWORD value, DWORD first, DWORD last) { return value >= first && value <= last; }

bool DrawableRenderState(DWORD state, DWORD value)
{
    switch (state) {
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: return InRange(value, D3DBLEND_ZERO, D3DBLEND_SRCALPHASAT);
    case D3DRS_BLENDOP: return InRange(value, D3DBLENDOP_ADD, D3DBLENDOP_MAX);
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC: return InRange(value, D3DCMP_NEVER, D3DCMP_ALWAYS);
    case D3DRS_FILLMODE:
        return flavour::kPolygonModes ? InRange(value, D3DFILL_POINT, D3DFILL_SOLID) : value == D3DFILL_SOLID;
    case D3DRS_CULLMODE: return InRange(value, D3DCULL_NONE, D3DCULL_CCW);
    default: return true;
    }
}

bool DrawableArgument(DWORD arg) { return (arg & ~DWORD(D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) <= D3DTA_TFACTOR; }

bool DrawableStageState(DWORD stage, DWORD type, DWORD value)
{
    switch (type) {
    case D3DTSS_COLOROP: return stage == 0 ? InRange(value, D3DTOP_DISABLE, D3DTOP_ADDSMOOTH) : value == D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
        // Stage 0's alpha runs while its colour does (undefined otherwise);
        // the colour operation disables both.
        return stage == 0 ? InRange(value, D3DTOP_SELECTARG1, D3DTOP_ADDSMOOTH) : value == D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2: return DrawableArgument(value);
    default: return true;
    }
}

bool DrawableSamplerState(DWORD type, DWORD value)
{
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV: return InRange(value, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP);
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER: return InRange(value, D3DTEXF_POINT, D3DTEXF_LINEAR);
    case D3DSAMP_MIPFILTER: return InRange(value, D3DTEXF_NONE, D3DTEXF_LINEAR);
    default: return true;
    }
}

}  // namespace

DeviceStates& Device::Target() { return recording_ ? recording_->values : current_; }
StateMask* Device::TargetMask() { return recording_ ? &recording_->mask : nullptr; }

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        std::uint64_t(viewport->X) + viewport->Width > parameters_.BackBufferWidth ||
        std::uint64_t(viewport->Y) + viewport->Height > parameters_.BackBufferHeight) {
        return D3DERR_INVALIDCALL;
    }
    Target().viewport = *viewport;
    if (StateMask* mask = TargetMask()) {
        mask->viewport = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyViewport;
    ++uniformVersion_;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = current_.viewport;
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const int index = TransformIndex(state);
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    if (index < 0) {
        return D3D_OK;  // texture transforms and the like: not drawn
    }
    TransformAt(Target().transforms, index) = *matrix;
    if (StateMask* mask = TargetMask()) {
        mask->transforms.set(static_cast<std::size_t>(index));
        return D3D_OK;
    }
    dirty_ |= kDirtyMatrices;
    ++uniformVersion_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (!light || index >= 0x10000) {
        return D3DERR_INVALIDCALL;
    }
    if (lights_.size() <= index) {
        lights_.resize(index + 1, D3DLIGHT9{});
        lightEnabled_.resize(index + 1, FALSE);
    }
    lights_[index] = *light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    if (index >= 0x10000) {
        return D3DERR_INVALIDCALL;
    }
    if (lights_.size() <= index) {
        // Enabling a light never set enables Direct3D's default white
        // directional light.
        D3DLIGHT9 standard{};
        standard.Type = D3DLIGHT_DIRECTIONAL;
        standard.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        standard.Direction = {0.0f, 0.0f, 1.0f};
        lights_.resize(index + 1, standard);
        lightEnabled_.resize(index + 1, FALSE);
    }
    lightEnabled_[index] = enable ? TRUE : FALSE;
    return D3D_OK;
}

void Device::RenderStateChanged(DWORD state)
{
    dirty_ |= kDirtyFixed | kDirtyShader;
    if (IsUniformRenderState(state)) {
        ++uniformVersion_;
    }
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    const DWORD index = static_cast<DWORD>(state);
    if (index >= kRenderStateCount || !DrawableRenderState(index, value)) {
        return D3DERR_INVALIDCALL;
    }
    DWORD& slot = Target().render[index];
    if (StateMask* mask = TargetMask()) {
        slot = value;
        mask->render.set(index);
        return D3D_OK;
    }
    if (slot != value) {
        slot = value;
        RenderStateChanged(index);
    }
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    const DWORD index = static_cast<DWORD>(type);
    if (stage >= kStageCount || index >= kStageStateCount || !DrawableStageState(stage, index, value)) {
        return D3DERR_INVALIDCALL;
    }
    DWORD& slot = Target().stage[stage][index];
    if (StateMask* mask = TargetMask()) {
        slot = value;
        mask->stage.set(stage * kStageStateCount + index);
        return D3D_OK;
    }
    if (slot != value) {
        slot = value;
        dirty_ |= kDirtyShader;
    }
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    const DWORD index = static_cast<DWORD>(type);
    if (sampler >= kSamplerCount || index >= kSamplerStateCount || !DrawableSamplerState(index, value)) {
        return D3DERR_INVALIDCALL;
    }
    DWORD& slot = Target().sampler[sampler][index];
    if (StateMask* mask = TargetMask()) {
        slot = value;
        mask->sampler.set(sampler * kSamplerStateCount + index);
        return D3D_OK;
    }
    if (slot != value) {
        slot = value;
        dirty_ |= kDirtySamplers;
    }
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= kStageCount) {
        return D3DERR_INVALIDCALL;
    }
    Texture* ours = nullptr;
    if (texture) {
        ours = dynamic_cast<Texture*>(texture);
        if (!ours || &ours->OwnerDevice() != this) {
            return D3DERR_INVALIDCALL;
        }
    }
    Rebind(Target().textures[stage], ours);
    if (StateMask* mask = TargetMask()) {
        mask->textures.set(stage);
        return D3D_OK;
    }
    dirty_ |= kDirtyTextures | kDirtyShader;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf)
{
    Target().fvf = fvf;
    if (StateMask* mask = TargetMask()) {
        mask->fvf = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyVertexInput | kDirtyShader;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vertexBuffer, UINT offsetInBytes, UINT stride)
{
    if (stream != 0) {
        return stream < 16 ? D3D_OK : D3DERR_INVALIDCALL;  // one stream is drawn
    }
    VertexBuffer* ours = nullptr;
    if (vertexBuffer) {
        ours = dynamic_cast<VertexBuffer*>(vertexBuffer);
        if (!ours || &ours->OwnerDevice() != this) {
            return D3DERR_INVALIDCALL;
        }
    }
    DeviceStates& target = Target();
    Rebind(target.streamSource, ours);
    target.streamOffset = offsetInBytes;
    target.streamStride = stride;
    if (StateMask* mask = TargetMask()) {
        mask->streamSource = true;
        return D3D_OK;
    }
    dirty_ |= kDirtyVertexInput;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    // Only the fixed-function pipeline exists here.
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

}  // namespace platform::d3d9
