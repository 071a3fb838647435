// State blocks: recording between BeginStateBlock and EndStateBlock, Capture and Apply.
// Not here: the Set* calls an applied block goes through (state_setters.cpp).
#include "device.h"

namespace platform::d3d9 {

HRESULT Device::BeginStateBlock()
{
    if (recording_) {
        return D3DERR_INVALIDCALL;
    }
    recording_ = new StateBlock(*this);
    recording_->values = current_;
    // The copy holds pointers without bindings; recorded slots take theirs.
    for (Texture*& texture : recording_->values.textures) {
        texture = nullptr;
    }
    recording_->values.streamSource = nullptr;
    return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    if (!stateBlock || !recording_) {
        return D3DERR_INVALIDCALL;
    }
    *stateBlock = recording_;
    recording_ = nullptr;
    return D3D_OK;
}

void Device::CaptureStates(StateBlock& block) const
{
    const StateMask& mask = block.mask;
    DeviceStates& values = block.values;
    for (DWORD i = 0; i < kRenderStateCount; ++i) {
        if (mask.render.test(i)) {
            values.render[i] = current_.render[i];
        }
    }
    for (DWORD s = 0; s < kStageCount; ++s) {
        for (DWORD t = 0; t < kStageStateCount; ++t) {
            if (mask.stage.test(s * kStageStateCount + t)) {
                values.stage[s][t] = current_.stage[s][t];
            }
        }
        if (mask.textures.test(s)) {
            Rebind(values.textures[s], current_.textures[s]);
        }
    }
    for (DWORD s = 0; s < kSamplerCount; ++s) {
        for (DWORD t = 0; t < kSamplerStateCount; ++t) {
            if (mask.sampler.test(s * kSamplerStateCount + t)) {
                values.sampler[s][t] = current_.sampler[s][t];
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (mask.transforms.test(static_cast<std::size_t>(i))) {
            TransformAt(values.transforms, i) = TransformAt(const_cast<TransformSet&>(current_.transforms), i);
        }
    }
    if (mask.viewport) {
        values.viewport = current_.viewport;
    }
    if (mask.fvf) {
        values.fvf = current_.fvf;
    }
    if (mask.streamSource) {
        Rebind(values.streamSource, current_.streamSource);
        values.streamOffset = current_.streamOffset;
        values.streamStride = current_.streamStride;
    }
}

void Device::ApplyStates(const StateBlock& block)
{
    const StateMask& mask = block.mask;
    const DeviceStates& values = block.values;
    for (DWORD i = 0; i < kRenderStateCount; ++i) {
        if (mask.render.test(i)) {
            SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), values.render[i]);
        }
    }
    for (DWORD s = 0; s < kStageCount; ++s) {
        for (DWORD t = 0; t < kStageStateCount; ++t) {
            if (mask.stage.test(s * kStageStateCount + t)) {
                SetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t), values.stage[s][t]);
            }
        }
        if (mask.textures.test(s)) {
            SetTexture(s, values.textures[s]);
        }
    }
    for (DWORD s = 0; s < kSamplerCount; ++s) {
        for (DWORD t = 0; t < kSamplerStateCount; ++t) {
            if (mask.sampler.test(s * kSamplerStateCount + t)) {
                SetSamplerState(s, static_cast<D3DSAMPLERSTATETYPE>(t), values.sampler[s][t]);
            }
        }
    }
    static constexpr D3DTRANSFORMSTATETYPE kTransforms[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    for (int i = 0; i < 3; ++i) {
        if (mask.transforms.test(static_cast<std::size_t>(i))) {
            SetTransform(kTransforms[i], &TransformAt(const_cast<TransformSet&>(values.transforms), i));
        }
    }
    if (mask.viewport) {
        SetViewport(&values.viewport);
    }
    if (mask.fvf) {
        SetFVF(values.fvf);
    }
    if (mask.streamSource) {
        SetStreamSource(0, values.streamSource, values.streamOffset, values.streamStride);
    }
}

StateBlock::StateBlock(Device& device) : DeviceResource<IDirect3DStateBlock9>(device)
{
    for (Texture*& texture : values.textures) {
        texture = nullptr;
    }
    values.streamSource = nullptr;
}

StateBlock::~StateBlock()
{
    for (Texture* texture : values.textures) {
        if (texture) {
            texture->Unbind();
        }
    }
    if (values.streamSource) {
        values.streamSource->Unbind();
    }
}

HRESULT StateBlock::Capture()
{
    device_.CaptureStates(*this);
    return D3D_OK;
}

HRESULT StateBlock::Apply()
{
    // Direct3D 9 refuses an Apply while a block records; the program never
    // does it, so no recording has to hold an applied block's states.
    if (device_.Recording()) {
        return D3DERR_INVALIDCALL;
    }
    device_.ApplyStates(*this);
    return D3D_OK;
}

}  // namespace platform::d3d9
