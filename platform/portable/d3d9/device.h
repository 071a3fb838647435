// Direct3D 9 over OpenGL 3.3 core: the interface objects of the device room.
//
// When the back buffer has the window's size, the window's framebuffer has
// the formats asked for and GL can put the clip origin at the upper left, the
// device draws straight into the window (rows bottom-up: GL mirrors the
// window; viewport, scissor, read-back and sprite coordinates follow) and
// Present only swaps. A window the flavour shows mirrored (a page's canvas)
// is drawn top row first instead, as the object is. Otherwise it draws into its own framebuffer object, top
// row first (row 0 of the GL attachment is the top of the back buffer), and
// Present blits that to the window upside down.
// Set* calls only write DeviceStates; DrawPrimitive turns what changed into
// GL state and a generated program.
//
// A context the flavour reports lost (a page's WebGL context) makes the
// device lost, as Direct3D's is: Present returns D3DERR_DEVICELOST and shows
// nothing, drawing succeeds and draws nothing. When the context is given
// back the device makes its GL objects again by itself: every texture level
// and vertex buffer keeps a CPU copy (as the managed pool does), programs
// come from their keys and GL state from the Direct3D state. The caller
// needs no Reset, which the browser gives it no reason to call.
//
// Implemented: the calls of d3d9_api.h; unlit drawing of XYZ and XYZRHW
// vertices with a diffuse colour and one texture coordinate set; stage 0 of
// the texture blend (stage 1 and later are kept but not drawn); alpha test,
// blending, depth, culling, colour write mask, fill mode, point sprites with
// Direct3D's point scaling. Not drawn (values kept): lighting (lit vertices
// take their diffuse colour as it is), fog, stencil, clip planes, vertex
// blending.
//
// Where Device is defined: device.cpp (creation, context, queries, scenes),
// back_buffer.cpp (the window or framebuffer object drawn into, Clear,
// Present, read-back), state_setters.cpp (Set*), state_block.cpp,
// resources.cpp (CreateTexture, CreateVertexBuffer), draw_states.cpp and
// draw_primitive.cpp (the draw call). What differs between OpenGL flavours
// is behind gl_flavour.h.
#pragma once

#include "d3d9_api.h"
#include "fixed_function.h"
#include "gl_flavour.h"
#include "gl_functions.h"
#include "render_states.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::d3d9 {

class Device;

// The IDirect3D9 object: adapter 0, capabilities and device creation.
class Direct3D9 final : public IDirect3D9 {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device) override;

    // The capabilities: known limits of the GL implementation once a device
    // has read them, safe values before.
    static D3DCAPS9 Caps(D3DDEVTYPE deviceType);
    // Records the limits read from a live context.
    static void LearnLimits(DWORD maxTextureSize, float maxPointSize);

private:
    ~Direct3D9() override = default;
    ULONG refs_ = 1;
};

// A resource of the device: the caller's references keep the device alive;
// bindings inside the device (current state, state blocks) keep the object
// alive without a reference on the device, so nothing forms a cycle.
template <class Interface>
class DeviceResource : public Interface {
public:
    explicit DeviceResource(Device& device);
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    void Bind() { ++binds_; }
    void Unbind();
    Device& OwnerDevice() const { return device_; }

protected:
    Device& device_;

private:
    ULONG refs_ = 1;
    ULONG binds_ = 0;
};

class Texture final : public DeviceResource<IDirect3DTexture9> {
public:
    // With `makeObject` false (the device is lost) the GL texture is made
    // when the context comes back.
    Texture(Device& device, UINT width, UINT height, UINT levels, D3DFORMAT format, bool makeObject);
    ~Texture() override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    GLuint Name() const { return name_; }
    bool Created() const { return name_ != 0; }
    // A GL texture with every level's copy, forgetting the old one (a lost
    // context's). The context must be current; false if GL refused it.
    bool MakeObject();

private:
    struct Level {
        UINT width;
        UINT height;
        std::vector<BYTE> bytes;
        bool locked = false;
        DWORD lockFlags = 0;
    };
    void Upload(UINT level);
    // An X format's alpha, where no texture swizzle makes it read as one.
    bool WritesOpaqueAlpha() const;

    const struct TextureFormat* format_;
    std::vector<Level> levels_;
    GLuint name_ = 0;
};

class VertexBuffer final : public DeviceResource<IDirect3DVertexBuffer9> {
public:
    VertexBuffer(Device& device, UINT length, DWORD usage, bool makeObject);  // as Texture's
    ~VertexBuffer() override;
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    GLuint Name() const { return name_; }
    UINT Length() const { return static_cast<UINT>(shadow_.size()); }
    bool MakeObject();  // as Texture's, with the whole copy

private:
    std::vector<BYTE> shadow_;  // what the caller wrote; uploaded range by range
    GLenum usage_;
    GLuint name_ = 0;
    bool locked_ = false;
    UINT lockOffset_ = 0;
    UINT lockSize_ = 0;
    DWORD lockFlags_ = 0;
};

class StateBlock final : public DeviceResource<IDirect3DStateBlock9> {
public:
    explicit StateBlock(Device& device);
    ~StateBlock() override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    StateMask mask;
    DeviceStates values;
};

// The back buffer as render target 0; its references are the device's.
class BackBufferSurface final : public IDirect3DSurface9 {
public:
    explicit BackBufferSurface(Device& device) : device_(device) {}
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;  // surfaces.cpp
    HRESULT UnlockRect() override;

private:
    Device& device_;
};

class Device final : public IDirect3DDevice9 {
public:
    // A device for the window, or null with the failure in *result.
    static Device* Create(Direct3D9& direct3d, D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS& parameters,
                          HRESULT* result);

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    // surfaces.cpp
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

    // For the resources and state blocks of this device.
    enum class ContextState {
        Ready,  // current, with its objects (made again if it was given back)
        Lost,   // lost for now: draw nothing, keep the copies
        Gone,   // never usable again (its window has gone, or remaking failed)
    };
    ContextState Acquire();
    bool MakeCurrent() { return Acquire() == ContextState::Ready; }
    // The resources made again when a lost context comes back.
    void Track(Texture* texture) { textures_.push_back(texture); }
    void Track(VertexBuffer* buffer) { vertexBuffers_.push_back(buffer); }
    void Untrack(Texture* texture);
    void Untrack(VertexBuffer* buffer);
    void TextureUploadBinding(GLuint texture);
    // A deleted texture's name may come back for a new texture: forget it.
    void TextureDeleted(GLuint texture);
    const DeviceStates& States() const { return current_; }
    void ApplyStates(const StateBlock& block);
    bool Recording() const { return recording_ != nullptr; }
    void CaptureStates(StateBlock& block) const;
    D3DSURFACE_DESC BackBufferDesc() const;
    float MaxPointSize() const { return maxPointSize_; }
    DWORD MaxTextureSize() const { return maxTextureSize_; }

    // For tests: the back buffer as ARGB pixels, rows top-down.
    bool ReadBackBuffer(std::vector<std::uint32_t>& pixels, UINT* width, UINT* height);
    bool DrawsIntoWindow() const { return windowTarget_; }
    void* FlavourContext() const { return context_; }
    HWND Window() const { return window_; }
    std::size_t CompiledProgramCount() const { return programs_ ? programs_->Size() : 0; }

private:
    Device(Direct3D9& direct3d, D3DDEVTYPE type, HWND window, const D3DPRESENT_PARAMETERS& parameters);
    ~Device() override;
    HRESULT Initialise();
    // Present's work; Present adds the test's hook (test_access.h).
    HRESULT PresentBackBuffer();
    // Writes alpha one over the window's frame (flavour::kOpaqueFrameOnPresent).
    void MakeFrameOpaque();
    // The device's own GL objects and fixed settings, on a new context or
    // one given back.
    bool MakeContextObjects();
    // After a loss: forgets every GL object of the old context and makes
    // them again, with the state marked for applying anew.
    bool Restore();
    // Whether the window's own framebuffer has the colour, depth and stencil
    // bits the presentation parameters ask for.
    bool WindowFramebufferFits();
    bool CreateFramebuffer();
    // Draws from now on into the window (true) or the framebuffer object.
    void UseTarget(bool window);
    // GL's bottom row of a span of rows given top-down.
    GLint TargetRow(LONG top, LONG height) const;
    // GL's row 0 holds the back buffer's top row: in the object, and in a
    // window the flavour shows mirrored.
    bool TopRowFirst() const { return !windowTarget_ || flavour::kWindowShownMirrored; }

    // Writers of the current state (or of the block being recorded).
    DeviceStates& Target();
    StateMask* TargetMask();
    void RenderStateChanged(DWORD state);
    template <class Resource>
    static void Rebind(Resource*& slot, Resource* value);

    // Draw-time translation of the state into GL.
    bool PrepareDraw(bool points);
    void ApplyFixedState();
    void ApplyVertexInput();
    void ApplySamplers();
    void UploadUniforms(FixedFunctionProgram& program);

    // Where a draw rasterises. Direct3D draws a point as a square around it,
    // so a point whose centre is just outside the viewport still shows the
    // part of its square inside; GL may drop such a point whole (desktop GL
    // clips points by their centre, GLES at most at near and far). Points are
    // therefore drawn into a GL viewport widened on each side by at least
    // half the largest point size, with positions scaled to match, and the
    // scissor cuts them back to the Direct3D viewport. Whole multiples of
    // the viewport's size keep the scale a power of two, so the window
    // positions GL computes are bit for bit those of the plain viewport.
    struct PointGuardBand {
        LONG x, y, width, height;  // the GL viewport, top-down like Direct3D's
        float scaleX, scaleY;      // applied to clip-space x and y
    };
    PointGuardBand PointGuard() const;
    void ApplyDrawRegion(bool points);

    // GL state as last set, so unchanged state costs no GL call.
    struct AppliedState {
        bool blend = false;
        GLenum blendSource = GL_ONE;
        GLenum blendDestination = GL_ZERO;
        GLenum blendEquation = GL_FUNC_ADD;
        bool depthTest = false;
        GLenum depthFunc = GL_LESS;
        bool depthMask = true;
        GLenum cullFace = 0;  // 0: culling off
        DWORD colourMask = 0xF;
        GLenum polygonMode = GL_FILL;
        bool scissor = false;
        GLint scissorBox[4] = {0, 0, 0, 0};  // as given to glScissor (Clear changes it)
        GLint viewport[4] = {0, 0, 0, 0};    // as given to glViewport
        bool regionForPoints = false;        // the draw region was set for points
        GLuint program = 0;
        GLuint texture0 = 0;
    };

    enum Dirty : std::uint32_t {
        kDirtyFixed = 1u << 0,
        kDirtyShader = 1u << 1,
        kDirtyViewport = 1u << 2,
        kDirtyVertexInput = 1u << 3,
        kDirtyTextures = 1u << 4,
        kDirtySamplers = 1u << 5,
        kDirtyMatrices = 1u << 6,
        kDirtyRegion = 1u << 7,  // GL viewport and scissor (Clear and Present use the scissor too)
        kDirtyAll = 0xFFFFFFFFu,
    };

    ULONG refs_ = 1;
    Direct3D9& direct3d_;
    D3DDEVTYPE type_;
    HWND window_;
    D3DPRESENT_PARAMETERS parameters_;
    BackBufferSurface backBuffer_;

    void* context_ = nullptr;  // the flavour's context
    bool contextUsable_ = false;
    unsigned restorations_ = 0;  // the context's restorations the objects were made after
    std::vector<Texture*> textures_;
    std::vector<VertexBuffer*> vertexBuffers_;
    bool windowFits_ = false;    // the window's framebuffer can be the back buffer
    bool windowTarget_ = false;  // drawing into it now
    GLuint framebuffer_ = 0;
    GLuint colourBuffer_ = 0;
    GLuint depthBuffer_ = 0;
    bool hasDepth_ = false;
    bool hasStencil_ = false;
    GLuint vertexArray_ = 0;
    GLuint samplers_[kSamplerCount] = {};
    std::unique_ptr<ProgramCache> programs_;
    DWORD maxTextureSize_ = 2048;
    float maxPointSize_ = 64.0f;
    GLint maxViewport_[2] = {4096, 4096};

    DeviceStates current_{};  // no bindings until Initialise sets the defaults
    std::vector<D3DLIGHT9> lights_;
    std::vector<BOOL> lightEnabled_;
    StateBlock* recording_ = nullptr;
    bool inScene_ = false;

    std::uint32_t dirty_ = kDirtyAll;
    std::uint64_t uniformVersion_ = 1;
    AppliedState applied_;
    D3DMATRIX worldViewProjection_{};
    D3DMATRIX worldView_{};
    FixedFunctionProgram* program_ = nullptr;
    ShaderKey programKey_ = 0;
    bool programForPoints_ = false;
    VertexLayout layout_;
};

template <class Interface>
DeviceResource<Interface>::DeviceResource(Device& device) : device_(device)
{
    device_.AddRef();
}

template <class Interface>
ULONG DeviceResource<Interface>::Release()
{
    if (refs_ == 0) {
        return 0;
    }
    const ULONG left = --refs_;
    if (left == 0) {
        Device& device = device_;
        if (binds_ == 0) {
            delete this;
        }
        device.Release();
    }
    return left;
}

template <class Interface>
void DeviceResource<Interface>::Unbind()
{
    if (binds_ > 0 && --binds_ == 0 && refs_ == 0) {
        delete this;
    }
}

template <class Resource>
void Device::Rebind(Resource*& slot, Resource* value)
{
    if (slot == value) {
        return;
    }
    if (value) {
        value->Bind();
    }
    Resource* old = slot;
    slot = value;
    if (old) {
        old->Unbind();
    }
}

}  // namespace platform::d3d9
