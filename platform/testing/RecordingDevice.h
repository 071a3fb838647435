// A Direct3D 9 device for tests: it draws nothing, logs every call with its
// arguments in order, keeps the state it was given (so state blocks capture
// and apply for real) and hands out resources backed by plain memory.
//
// Log format, one string per call: Direct3D's values by their names (flags
// joined by " | ", a value without a name in decimal), counts and sizes in
// decimal, floats as %.9g, float-valued states as the shortest float that
// reads back the same, colours as 0xAARRGGBB, resources by name (vb1, tex1,
// sb1, rt1, d3d1; null for none):
//   SetRenderState(D3DRS_LIGHTING, FALSE)
//   SetRenderState(D3DRS_POINTSIZE, 0.9f)
//   SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE)
//   SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR)
//   SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE)
//   SetTexture(0, tex1)
//   SetStreamSource(0, vb1, 0, 16)
//   DrawPrimitive(D3DPT_POINTLIST, 0, 500)
//   SetTransform(D3DTS_VIEW, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 30 1)
//   SetViewport(0, 0, 800, 600, 0, 1)
//   Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1, 0)     count, flags, colour, z, stencil
//   CreateVertexBuffer(32768, D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC,
//                      D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT)   length, usage, fvf, pool
//   CreateTexture(128, 128, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED)    width, height, levels, usage, format, pool
//   vb1.Lock(0, 8192, D3DLOCK_DISCARD)                                 offset, size, flags
//   vb1.Unlock()
//   tex1.LockRect(0, 0)                                                level, flags
//   sb1.Capture()   sb1.Apply()
// Calls that Direct3D 9 refuses fail here too (and are still logged): a
// nested BeginScene or BeginStateBlock, EndScene outside a scene, Present
// inside one, DrawPrimitive outside one (no draw is kept).
// Objects are owned by the device (or FakeDirect3D); Release only counts, so
// a test can read a resource's reference count after the code released it.
#pragma once

#include "../direct3d9.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class RecordingDevice;
class FakeDirect3D;

template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++refCount; }
    ULONG Release() override { return refCount > 0 ? --refCount : 0; }
    ULONG refCount = 1;
    std::string name;
};

class RecordingVertexBuffer : public Counted<IDirect3DVertexBuffer9> {
public:
    RecordingVertexBuffer(RecordingDevice& device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    RecordingDevice& device;
    UINT length;
    DWORD usage;
    DWORD fvf;
    D3DPOOL pool;
    std::vector<BYTE> bytes;
    bool locked = false;
    bool lockFails = false;  // Lock returns D3DERR_INVALIDCALL and no pointer
};

class RecordingTexture : public Counted<IDirect3DTexture9> {
public:
    RecordingTexture(RecordingDevice& device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    UINT BytesPerTexel() const;

    RecordingDevice& device;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    INT pitch;
    std::vector<BYTE> bytes;  // level 0, rows pitch bytes apart
    // Levels 1 and on, each half the one above (never below 1), rows packed.
    struct Level {
        UINT width, height;
        std::vector<BYTE> bytes;
    };
    std::vector<Level> lowerLevels;
    bool locked = false;
    bool lockFails = false;
};

class RecordingSurface : public Counted<IDirect3DSurface9> {
public:
    explicit RecordingSurface(D3DSURFACE_DESC d) : desc(d) {}
    HRESULT GetDesc(D3DSURFACE_DESC* out) override;
    // Nothing is drawn, so there are no pixels to lock: both fail.
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    D3DSURFACE_DESC desc;
};

// The states a device keeps; a state block holds the subset it recorded.
struct DeviceState {
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;    // (stage, type)
    std::map<std::pair<DWORD, DWORD>, DWORD> samplerStates;  // (sampler, type)
    std::map<DWORD, IDirect3DBaseTexture9*> textures;        // stage
};

class RecordingStateBlock : public Counted<IDirect3DStateBlock9> {
public:
    explicit RecordingStateBlock(RecordingDevice& d) : device(d) {}
    HRESULT Capture() override;
    HRESULT Apply() override;
    RecordingDevice& device;
    DeviceState recorded;  // the recorded keys, with the values last captured or recorded
};

class RecordingDevice : public Counted<IDirect3DDevice9> {
public:
    RecordingDevice();
    ~RecordingDevice() override;

    // IDirect3DDevice9
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    // The back buffer is described like the render target; creating a
    // surface to read it into and reading it are logged and not available.
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** vertexBuffer,
                               HANDLE* sharedHandle) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vertexBuffer, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** stateBlock) override;

    // The log
    std::vector<std::string> log;
    // Benchmarks turn this off: the per-frame calls (states, texture, FVF,
    // stream source, draws, vertex-buffer locks) then keep their state but
    // build no log entry and copy no vertices into draws.
    bool logging = true;
    void Log(std::string entry)
    {
        if (logging) log.push_back(std::move(entry));
    }
    void ClearLog() { log.clear(); }
    // Entries whose text starts with prefix, in order.
    std::vector<std::string> Filter(const std::string& prefix) const;
    // Name of a resource in the log ("null" for none, "?" if not ours).
    std::string NameOf(const void* object) const;

    // What the device was given
    DeviceState state;
    std::map<DWORD, D3DMATRIX> transforms;
    std::map<DWORD, D3DLIGHT9> lights;
    std::map<DWORD, BOOL> lightEnabled;
    D3DVIEWPORT9 viewport{0, 0, 800, 600, 0.0f, 1.0f};
    DWORD fvf = 0;
    IDirect3DVertexBuffer9* streamSource = nullptr;
    UINT streamOffset = 0;
    UINT streamStride = 0;
    bool inScene = false;
    // Vertices of each draw, copied from the stream source when it was made:
    // (primitive type, start vertex, primitive count, bytes of the vertices drawn).
    struct Draw {
        D3DPRIMITIVETYPE type;
        UINT startVertex;
        UINT primitiveCount;
        std::vector<BYTE> vertices;
    };
    std::vector<Draw> draws;

    // What it answers, and the failures it is told to give
    D3DCAPS9 caps{};
    D3DDISPLAYMODE displayMode{800, 600, 60, D3DFMT_X8R8G8B8};
    D3DFORMAT renderTargetFormat = D3DFMT_A8R8G8B8;
    HRESULT createVertexBufferResult = S_OK;
    HRESULT createTextureResult = S_OK;
    HRESULT getDirect3DResult = S_OK;
    HRESULT getRenderTargetResult = S_OK;
    HRESULT checkDeviceFormatResult = S_OK;  // answered by the IDirect3D9 that GetDirect3D returns
    // Bytes added to each row of the textures it makes from now on: drivers
    // may pad rows, so a locked row is Pitch bytes long, not width x texel.
    UINT texturePitchPadding = 0;

    // Resources it made, in creation order
    std::vector<std::unique_ptr<RecordingVertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<RecordingTexture>> textures;
    std::vector<std::unique_ptr<RecordingStateBlock>> stateBlocks;
    std::vector<std::unique_ptr<RecordingSurface>> surfaces;

    // The state block being recorded, if any
    RecordingStateBlock* recording = nullptr;

private:
    // A render-target-sized surface, kept in surfaces and named prefix + number.
    IDirect3DSurface9* NewTargetSurface(const char* prefix);

    std::unique_ptr<FakeDirect3D> direct3d_;
};

// An IDirect3D9 that hands out RecordingDevices.
class FakeDirect3D : public Counted<IDirect3D9> {
public:
    FakeDirect3D();
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device) override;

    std::vector<std::string> log;  // GetDeviceCaps(0, 1), CreateDevice(0, 1, flags, depthFormat), ...
    D3DCAPS9 caps{};
    HRESULT checkDeviceFormatResult = S_OK;
    int createDeviceFailures = 0;  // how many CreateDevice calls fail before one succeeds (-1: all)
    std::vector<D3DPRESENT_PARAMETERS> presentationParameters;  // as given to each CreateDevice
    std::vector<std::unique_ptr<RecordingDevice>> devices;
};

// Formats a float as the log does.
std::string FormatFloat(float value);

}  // namespace platform::testing
