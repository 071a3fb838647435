// Surfaces that are not the back buffer: offscreen plain surfaces, the CPU
// side of reading a render target back (GetRenderTargetData).
#pragma once

#include "device.h"

#include <vector>

namespace platform::d3d9 {

// An offscreen plain surface. Every pool keeps its texels in memory here:
// nothing draws into these surfaces, they are only locked and filled from a
// render target, so a GL object would buy nothing.
class OffscreenPlainSurface final : public DeviceResource<IDirect3DSurface9> {
public:
    OffscreenPlainSurface(Device& device, UINT width, UINT height, D3DFORMAT format, UINT bytesPerTexel, D3DPOOL pool);
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    D3DFORMAT Format() const { return format_; }
    D3DPOOL Pool() const { return pool_; }
    bool Locked() const { return locked_; }
    INT Pitch() const { return static_cast<INT>(width_ * bytesPerTexel_); }
    BYTE* Row(UINT y) { return bytes_.data() + std::size_t(y) * std::size_t(Pitch()); }

private:
    UINT width_;
    UINT height_;
    D3DFORMAT format_;
    UINT bytesPerTexel_;
    D3DPOOL pool_;
    std::vector<BYTE> bytes_;
    bool locked_ = false;
};

}  // namespace platform::d3d9
