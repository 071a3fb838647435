// Back buffer access, offscreen plain surfaces and reading a render target
// back into one, with the argument checks Direct3D 9 documents.
#include "surfaces.h"

#include "formats.h"

#include <cstring>

namespace platform::d3d9 {

OffscreenPlainSurface::OffscreenPlainSurface(Device& device, UINT width, UINT height, D3DFORMAT format,
                                             UINT bytesPerTexel, D3DPOOL pool)
    : DeviceResource<IDirect3DSurface9>(device),
      width_(width),
      height_(height),
      format_(format),
      bytesPerTexel_(bytesPerTexel),
      pool_(pool),
      bytes_(std::size_t(width) * height * bytesPerTexel, 0)
{
}

HRESULT OffscreenPlainSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{};
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = 0;
    desc->Pool = pool_;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

HRESULT OffscreenPlainSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    // Offscreen plain surfaces are lockable in every pool, once at a time.
    if (!lockedRect || locked_) {
        return D3DERR_INVALIDCALL;
    }
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width_) || rect->bottom > LONG(height_) ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        offset = std::size_t(rect->top) * std::size_t(Pitch()) + std::size_t(rect->left) * bytesPerTexel_;
    }
    locked_ = true;
    lockedRect->Pitch = Pitch();
    lockedRect->pBits = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT OffscreenPlainSurface::UnlockRect()
{
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return D3D_OK;
}

// The back buffer is lockable only when the device was asked for a lockable
// one, which this layer never offers: it is read through GetRenderTargetData.
HRESULT BackBufferSurface::LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) { return D3DERR_INVALIDCALL; }

HRESULT BackBufferSurface::UnlockRect() { return D3DERR_INVALIDCALL; }

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    // One swap chain; no stereo in Direct3D 9. Every back buffer of the chain
    // is the one this device draws into.
    if (swapChain != 0 || backBuffer >= parameters_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    backBuffer_.AddRef();
    *surface = &backBuffer_;
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    // Managed offscreen plain surfaces do not exist; shared handles need Direct3D 9Ex.
    if (pool == D3DPOOL_MANAGED || sharedHandle || width == 0 || height == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    const TextureFormat* texel = FindTextureFormat(format);
    if (!texel) {
        return D3DERR_INVALIDCALL;
    }
    // A pitch that overflows INT cannot be handed out.
    if (std::uint64_t(width) * texel->bytesPerTexel > 0x7FFFFFFFu ||
        std::uint64_t(width) * height * texel->bytesPerTexel > (std::uint64_t(1) << 31)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = new OffscreenPlainSurface(*this, width, height, format, texel->bytesPerTexel, pool);
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    // The source must be a render target of this device (here: the back
    // buffer), the destination a system-memory surface of this device with
    // the same size and format, not locked.
    if (!renderTarget || !destination || renderTarget != &backBuffer_) {
        return D3DERR_INVALIDCALL;
    }
    auto* target = dynamic_cast<OffscreenPlainSurface*>(destination);
    if (!target || &target->OwnerDevice() != this || target->Pool() != D3DPOOL_SYSTEMMEM || target->Locked()) {
        return D3DERR_INVALIDCALL;
    }
    const D3DSURFACE_DESC source = BackBufferDesc();
    if (target->Width() != source.Width || target->Height() != source.Height || target->Format() != source.Format) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<std::uint32_t> pixels;
    UINT width = 0;
    UINT height = 0;
    if (!ReadBackBuffer(pixels, &width, &height)) {
        return D3DERR_DEVICELOST;
    }
    if (width != source.Width || height != source.Height) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    // Both back buffer formats are 32-bit ARGB words.
    for (UINT y = 0; y < height; ++y) {
        std::memcpy(target->Row(y), pixels.data() + std::size_t(y) * width, std::size_t(width) * 4);
    }
    return D3D_OK;
}

}  // namespace platform::d3d9
