// Direct3DCreate9 and the IDirect3D9 object: capabilities, format checks and
// device creation.
#include "device.h"
#include "formats.h"

#include "../test_access.h"

#include <functional>

namespace platform::d3d9 {

namespace {

// Limits of the GL implementation, learnt from the first device's context.
// Before that, values every GL 3.3 implementation meets.
struct GlLimits {
    // These defaults stand until LearnLimits overwrites them, so Caps reports a 2048 by 2048
    // texture limit up to that call and the learnt one afterwards.
    DWORD maxTextureSize = 2048;
    float maxPointSize = 64.0f;
};

GlLimits& Limits()
{
    // One instance for the whole process, built on first use. Limits learnt through LearnLimits
    // therefore show in the caps of every Direct3D9 object, also of those created earlier.
    static GlLimits limits;
    return limits;
}

std::function<IDirect3D9*(UINT)>& CreateSeam()
{
    // Empty until SetDirect3DCreate9 fills it. An empty std::function tests false, which sends
    // Direct3DCreate9 on to the real object; setting an empty one restores that.
    static std::function<IDirect3D9*(UINT)> seam;
    return seam;
}

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

}  // namespace

ULONG Direct3D9::Release()
{
    // The count is copied to a local because refs_ is gone once the object has deleted itself. The
    // object must come from new, as in Direct3DCreate9.
    const ULONG left = refs_ > 0 ? --refs_ : 0;
    if (left == 0) {
        delete this;
    }
    return left;
}

D3DCAPS9 Direct3D9::Caps(D3DDEVTYPE deviceType)
{
    // Value-initialised, so each capability not set below reads as zero, that is, not supported.
    D3DCAPS9 caps{};
    caps.DeviceType = deviceType;
    caps.AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.MaxTextureWidth = Limits().maxTextureSize;
    caps.MaxTextureHeight = Limits().maxTextureSize;
    caps.MaxPointSize = Limits().maxPointSize;
    return caps;
}

void Direct3D9::LearnLimits(DWORD maxTextureSize, float maxPointSize)
{
    Limits().maxTextureSize = maxTextureSize;
    Limits().maxPointSize = maxPointSize;
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps)
{
    // The adapter and pointer are checked before the device type, and *caps is written only on
    // success.
    if (!caps || adapter != D3DADAPTER_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    if (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) {
        return D3DERR_NOTAVAILABLE;
    }
    *caps = Caps(deviceType);
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                     D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    if (adapter != D3DADAPTER_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    if ((deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) || !IsDisplayFormat(adapterFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    // Depth comes first: a usage with both the depth and the render target bit ends here and is
    // refused. D24S8 passes as a surface but not as a texture.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        const bool depth = checkFormat == D3DFMT_D24S8 || checkFormat == D3DFMT_D24X8 || checkFormat == D3DFMT_D16;
        return depth && resourceType == D3DRTYPE_SURFACE && !(usage & D3DUSAGE_RENDERTARGET) ? D3D_OK
                                                                                             : D3DERR_NOTAVAILABLE;
    }
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)) {
        // Only the back buffer is a render target.
        return IsDisplayFormat(checkFormat) && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) {
        return FindTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviourFlags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    // The out pointer is cleared before the remaining checks, so a call they refuse leaves null in
    // *device.
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (!parameters || adapter != D3DADAPTER_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD processing = behaviourFlags &
                             (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Exactly one of the two flags must be set. Software with hardware is refused, and so is
    // neither; other behaviour flags are masked off and do not affect the check.
    if (processing == 0 || processing == (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING)) {
        return D3DERR_INVALIDCALL;
    }
    if (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) {
        return D3DERR_NOTAVAILABLE;
    }
    // The window in the parameters wins over the focus window; one of the two must be given.
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    if (!window) {
        return D3DERR_INVALIDCALL;
    }
    // Device::Create reports failure through this variable, which stays D3D_OK unless it is
    // written.
    HRESULT result = D3D_OK;
    *device = Device::Create(*this, deviceType, window, *parameters, &result);
    return result;
}

}  // namespace platform::d3d9

namespace platform::seams {

void SetDirect3DCreate9(std::function<IDirect3D9*(UINT sdkVersion)> create) { d3d9::CreateSeam() = std::move(create); }

}  // namespace platform::seams

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion)
{
    // The seam is asked before the version check, so a replacement sees the caller's sdkVersion
    // unchanged, debug bit included.
    if (auto& seam = platform::d3d9::CreateSeam()) {
        return seam(sdkVersion);
    }
    // Versions of the headers this layer answers to, with or without the
    // debug bit.
    const UINT version = sdkVersion & 0x7FFFFFFFu;
    if (version != 31 && version != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new platform::d3d9::Direct3D9();
}
