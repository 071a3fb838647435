#include "RecordingDevice.h"

#include <cstdio>
#include <cstring>

namespace platform::testing {

std::string FormatFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

namespace {

std::string Join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

std::string Call(const std::string& name, std::initializer_list<std::string> args)
{
    return name + "(" + Join(args) + ")";
}

std::string N(unsigned long long value) { return std::to_string(value); }
std::string F(float value) { return FormatFloat(value); }

}  // namespace

// --- vertex buffer ---

RecordingVertexBuffer::RecordingVertexBuffer(RecordingDevice& d, UINT len, DWORD u, DWORD f, D3DPOOL p)
    : device(d), length(len), usage(u), fvf(f), pool(p), bytes(len, 0)
{
}

HRESULT RecordingVertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags)
{
    if (device.logging) device.Log(name + ".Lock(" + Join({N(offsetToLock), N(sizeToLock), N(flags)}) + ")");
    if (lockFails || offsetToLock > length || sizeToLock > length - offsetToLock) {
        if (data) *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *data = bytes.data() + offsetToLock;
    return S_OK;
}

HRESULT RecordingVertexBuffer::Unlock()
{
    if (device.logging) device.Log(name + ".Unlock()");
    locked = false;
    return S_OK;
}

// --- texture ---

RecordingTexture::RecordingTexture(RecordingDevice& d, UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p)
    : device(d), width(w), height(h), levels(l), usage(u), format(f), pool(p)
{
    pitch = static_cast<INT>(width * BytesPerTexel() + d.texturePitchPadding);
    bytes.assign(static_cast<size_t>(pitch) * height, 0);
    // 0 levels: the whole chain, as Direct3D 9 makes it.
    UINT levelWidth = width;
    UINT levelHeight = height;
    for (UINT level = 1; levels == 0 ? (levelWidth > 1 || levelHeight > 1) : level < levels; ++level) {
        levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
        lowerLevels.push_back({levelWidth, levelHeight,
                               std::vector<BYTE>(static_cast<size_t>(levelWidth) * levelHeight * BytesPerTexel(), 0)});
    }
}

UINT RecordingTexture::BytesPerTexel() const
{
    switch (format) {
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_D16:
        return 2;
    case D3DFMT_R8G8B8:
        return 3;
    default:
        return 4;
    }
}

HRESULT RecordingTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT*, DWORD flags)
{
    device.Log(name + ".LockRect(" + Join({N(level), N(flags)}) + ")");
    if (lockFails || level > lowerLevels.size()) return D3DERR_INVALIDCALL;
    locked = true;
    if (level == 0) {
        lockedRect->Pitch = pitch;
        lockedRect->pBits = bytes.data();
    } else {
        Level& lower = lowerLevels[level - 1];
        lockedRect->Pitch = static_cast<INT>(lower.width * BytesPerTexel());
        lockedRect->pBits = lower.bytes.data();
    }
    return S_OK;
}

HRESULT RecordingTexture::UnlockRect(UINT level)
{
    device.Log(name + ".UnlockRect(" + N(level) + ")");
    locked = false;
    return S_OK;
}

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* out)
{
    *out = desc;
    return S_OK;
}

HRESULT RecordingSurface::LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) { return D3DERR_INVALIDCALL; }

HRESULT RecordingSurface::UnlockRect() { return D3DERR_INVALIDCALL; }

// --- state block ---

HRESULT RecordingStateBlock::Capture()
{
    device.Log(name + ".Capture()");
    for (auto& [key, value] : recorded.renderStates) value = device.state.renderStates[key];
    for (auto& [key, value] : recorded.stageStates) value = device.state.stageStates[key];
    for (auto& [key, value] : recorded.samplerStates) value = device.state.samplerStates[key];
    for (auto& [key, value] : recorded.textures) value = device.state.textures[key];
    return S_OK;
}

HRESULT RecordingStateBlock::Apply()
{
    device.Log(name + ".Apply()");
    for (const auto& [key, value] : recorded.renderStates) device.state.renderStates[key] = value;
    for (const auto& [key, value] : recorded.stageStates) device.state.stageStates[key] = value;
    for (const auto& [key, value] : recorded.samplerStates) device.state.samplerStates[key] = value;
    for (const auto& [key, value] : recorded.textures) device.state.textures[key] = value;
    return S_OK;
}

// --- device ---

RecordingDevice::RecordingDevice() : direct3d_(std::make_unique<FakeDirect3D>())
{
    name = "device";
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxPointSize = 255.0f;
    direct3d_->name = "d3d1";
    // Direct3D 9's initial values of the states the system saves and restores.
    state.renderStates = {{D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_FILLMODE, D3DFILL_SOLID},
                          {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_ALPHATESTENABLE, FALSE},
                          {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                          {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ALPHAREF, 0},
                          {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_ALPHABLENDENABLE, FALSE},
                          {D3DRS_LIGHTING, TRUE}, {D3DRS_COLORWRITEENABLE, 15}};
}

RecordingDevice::~RecordingDevice() = default;

std::vector<std::string> RecordingDevice::Filter(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const auto& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    return out;
}

std::string RecordingDevice::NameOf(const void* object) const
{
    if (!object) return "null";
    for (const auto& vb : vertexBuffers)
        if (static_cast<const IDirect3DVertexBuffer9*>(vb.get()) == object) return vb->name;
    for (const auto& tex : textures) {
        if (static_cast<const IDirect3DTexture9*>(tex.get()) == object ||
            static_cast<const IDirect3DBaseTexture9*>(tex.get()) == object)
            return tex->name;
    }
    for (const auto& sb : stateBlocks)
        if (static_cast<const IDirect3DStateBlock9*>(sb.get()) == object) return sb->name;
    return "?";
}

HRESULT RecordingDevice::GetDirect3D(IDirect3D9** direct3d)
{
    Log("GetDirect3D()");
    if (FAILED(getDirect3DResult)) {
        *direct3d = nullptr;
        return getDirect3DResult;
    }
    direct3d_->checkDeviceFormatResult = checkDeviceFormatResult;
    direct3d_->AddRef();
    *direct3d = direct3d_.get();
    return S_OK;
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* out)
{
    Log("GetDeviceCaps()");
    *out = caps;
    return S_OK;
}

HRESULT RecordingDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    Log(Call("GetDisplayMode", {N(swapChain)}));
    *mode = displayMode;
    return S_OK;
}

HRESULT RecordingDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    Log(Call("GetRenderTarget", {N(index)}));
    if (FAILED(getRenderTargetResult)) {
        *surface = nullptr;
        return getRenderTargetResult;
    }
    *surface = NewTargetSurface("rt");
    return S_OK;
}

HRESULT RecordingDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                       IDirect3DSurface9** surface)
{
    Log(Call("GetBackBuffer", {N(swapChain), N(backBuffer), N(type)}));
    *surface = NewTargetSurface("bb");
    return S_OK;
}

IDirect3DSurface9* RecordingDevice::NewTargetSurface(const char* prefix)
{
    D3DSURFACE_DESC desc{};
    desc.Format = renderTargetFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Width = viewport.Width;
    desc.Height = viewport.Height;
    surfaces.push_back(std::make_unique<RecordingSurface>(desc));
    surfaces.back()->name = prefix + N(surfaces.size());
    return surfaces.back().get();
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DSurface9** surface, HANDLE*)
{
    Log(Call("CreateOffscreenPlainSurface", {N(width), N(height), N(format), N(pool)}));
    *surface = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT RecordingDevice::GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*)
{
    Log("GetRenderTargetData()");
    return D3DERR_NOTAVAILABLE;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* out)
{
    Log("GetViewport()");
    *out = viewport;
    return S_OK;
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* v)
{
    Log(Call("SetViewport", {N(v->X), N(v->Y), N(v->Width), N(v->Height), F(v->MinZ), F(v->MaxZ)}));
    viewport = *v;
    return S_OK;
}

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*)
{
    Log(Call("CreateTexture", {N(width), N(height), N(levels), N(usage), N(format), N(pool)}));
    if (FAILED(createTextureResult)) {
        *texture = nullptr;
        return createTextureResult;
    }
    textures.push_back(std::make_unique<RecordingTexture>(*this, width, height, levels, usage, format, pool));
    textures.back()->name = "tex" + N(textures.size());
    *texture = textures.back().get();
    return S_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvfCode, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** vertexBuffer, HANDLE*)
{
    Log(Call("CreateVertexBuffer", {N(length), N(usage), N(fvfCode), N(pool)}));
    if (FAILED(createVertexBufferResult)) {
        *vertexBuffer = nullptr;
        return createVertexBufferResult;
    }
    vertexBuffers.push_back(std::make_unique<RecordingVertexBuffer>(*this, length, usage, fvfCode, pool));
    vertexBuffers.back()->name = "vb" + N(vertexBuffers.size());
    *vertexBuffer = vertexBuffers.back().get();
    return S_OK;
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    Log(Call("Clear", {N(count), N(flags), N(colour), F(z), N(stencil)}));
    return S_OK;
}

// Scenes refuse what Direct3D 9 refuses: nesting, ending none, presenting
// inside one and drawing outside one.
HRESULT RecordingDevice::BeginScene()
{
    Log("BeginScene()");
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return S_OK;
}

HRESULT RecordingDevice::EndScene()
{
    Log("EndScene()");
    if (!inScene) return D3DERR_INVALIDCALL;
    inScene = false;
    return S_OK;
}

HRESULT RecordingDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                                 const void* dirtyRegion)
{
    Log(Call("Present", {NameOf(sourceRect), NameOf(destRect), NameOf(destWindow), NameOf(dirtyRegion)}));
    return inScene ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix)
{
    std::string values;
    for (int i = 0; i < 16; ++i) {
        if (i) values += ' ';
        values += F(matrix->m[i / 4][i % 4]);
    }
    Log(Call("SetTransform", {N(which), values}));
    transforms[which] = *matrix;
    return S_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    Log(Call("SetLight", {N(index), N(light->Type)}));
    lights[index] = *light;
    return S_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable)
{
    Log(Call("LightEnable", {N(index), N(static_cast<unsigned>(enable))}));
    lightEnabled[index] = enable;
    return S_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE which, DWORD value)
{
    if (logging) Log(Call("SetRenderState", {N(which), N(value)}));
    if (recording) recording->recorded.renderStates[which] = value;
    else state.renderStates[which] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (logging) Log(Call("SetTextureStageState", {N(stage), N(type), N(value)}));
    if (recording) recording->recorded.stageStates[{stage, type}] = value;
    else state.stageStates[{stage, type}] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Log(Call("SetSamplerState", {N(sampler), N(type), N(value)}));
    if (recording) recording->recorded.samplerStates[{sampler, type}] = value;
    else state.samplerStates[{sampler, type}] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (logging) Log(Call("SetTexture", {N(stage), NameOf(texture)}));
    if (recording) recording->recorded.textures[stage] = texture;
    else state.textures[stage] = texture;
    return S_OK;
}

HRESULT RecordingDevice::SetFVF(DWORD fvfCode)
{
    if (logging) Log(Call("SetFVF", {N(fvfCode)}));
    fvf = fvfCode;
    return S_OK;
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vertexBuffer, UINT offsetInBytes,
                                         UINT stride)
{
    if (logging) Log(Call("SetStreamSource", {N(stream), NameOf(vertexBuffer), N(offsetInBytes), N(stride)}));
    streamSource = vertexBuffer;
    streamOffset = offsetInBytes;
    streamStride = stride;
    return S_OK;
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Log(Call("SetPixelShader", {NameOf(shader)}));
    return S_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (!logging) return inScene ? S_OK : D3DERR_INVALIDCALL;
    Log(Call("DrawPrimitive", {N(type), N(startVertex), N(primitiveCount)}));
    if (!inScene) return D3DERR_INVALIDCALL;  // logged, but nothing is drawn
    Draw draw{type, startVertex, primitiveCount, {}};
    UINT vertexCount = primitiveCount;
    if (type == D3DPT_TRIANGLELIST) vertexCount = primitiveCount * 3;
    else if (type == D3DPT_LINELIST) vertexCount = primitiveCount * 2;
    for (const auto& vb : vertexBuffers) {
        if (static_cast<IDirect3DVertexBuffer9*>(vb.get()) != streamSource || streamStride == 0) continue;
        const size_t begin = streamOffset + static_cast<size_t>(startVertex) * streamStride;
        const size_t end = begin + static_cast<size_t>(vertexCount) * streamStride;
        if (end <= vb->bytes.size()) draw.vertices.assign(vb->bytes.begin() + begin, vb->bytes.begin() + end);
    }
    draws.push_back(std::move(draw));
    return S_OK;
}

HRESULT RecordingDevice::BeginStateBlock()
{
    Log("BeginStateBlock()");
    if (recording) return D3DERR_INVALIDCALL;
    stateBlocks.push_back(std::make_unique<RecordingStateBlock>(*this));
    stateBlocks.back()->name = "sb" + N(stateBlocks.size());
    recording = stateBlocks.back().get();
    return S_OK;
}

HRESULT RecordingDevice::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    Log("EndStateBlock()");
    if (!recording) {
        *stateBlock = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *stateBlock = recording;
    recording = nullptr;
    return S_OK;
}

// --- Direct3D ---

FakeDirect3D::FakeDirect3D()
{
    name = "d3d";
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxPointSize = 255.0f;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* out)
{
    log.push_back(Call("GetDeviceCaps", {N(adapter), N(deviceType)}));
    *out = caps;
    out->DeviceType = deviceType;
    out->AdapterOrdinal = adapter;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    log.push_back(Call("CheckDeviceFormat",
                       {N(adapter), N(deviceType), N(adapterFormat), N(usage), N(resourceType), N(checkFormat)}));
    return checkDeviceFormatResult;
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND, DWORD behaviourFlags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    log.push_back(Call("CreateDevice", {N(adapter), N(deviceType), N(behaviourFlags),
                                        N(parameters->AutoDepthStencilFormat)}));
    presentationParameters.push_back(*parameters);
    if (createDeviceFailures != 0) {
        if (createDeviceFailures > 0) --createDeviceFailures;
        *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    devices.push_back(std::make_unique<RecordingDevice>());
    *device = devices.back().get();
    return S_OK;
}

}  // namespace platform::testing
