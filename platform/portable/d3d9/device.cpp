// The device object: creation with its context, lifetime, making the context current,
// the queries and the scene brackets. Not here: the back buffer, the states, drawing.
#include "device.h"
#include "gl_flavour.h"

#include <algorithm>
#include <cstdio>

namespace platform::d3d9 {

using namespace gl;

// Builds, keeps alive and tears down a Direct3D device on top of one GL context. Create settles
// the presentation parameters, constructs the object and runs Initialise, which makes the context,
// reads its limits and has MakeContextObjects build the GL objects. Acquire makes that context
// current and compares its restoration count; when the count has moved, Restore builds the objects
// again and has the tracked textures and vertex buffers remake theirs. Once Acquire clears
// contextUsable_, the device stays Gone. The destructor runs on the last reference and deletes GL
// names only if the context can still be made current.
Device::Device(Direct3D9& direct3d, D3DDEVTYPE type, HWND window, const D3DPRESENT_PARAMETERS& parameters)
    : direct3d_(direct3d), type_(type), window_(window), parameters_(parameters), backBuffer_(*this)
{
    direct3d_.AddRef();
}

Device* Device::Create(Direct3D9& direct3d, D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS& parameters,
                       HRESULT* result)
{
    int w = 0;
    int h = 0;
    *result = flavour::CheckWindow(window, &w, &h);
    if (FAILED(*result)) {
        return nullptr;
    }
    // A windowed back buffer of size 0 takes the window's size.
    if (parameters.BackBufferWidth == 0) {
        parameters.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
    }
    if (parameters.BackBufferHeight == 0) {
        parameters.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
    }
    // Only a windowed device may leave the format open; a full-screen one with D3DFMT_UNKNOWN
    // fails the next check.
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN && parameters.Windowed) {
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (parameters.BackBufferFormat != D3DFMT_A8R8G8B8 && parameters.BackBufferFormat != D3DFMT_X8R8G8B8) {
        *result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    if (parameters.EnableAutoDepthStencil && parameters.AutoDepthStencilFormat != D3DFMT_D24S8 &&
        parameters.AutoDepthStencilFormat != D3DFMT_D24X8 && parameters.AutoDepthStencilFormat != D3DFMT_D16) {
        *result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    if (parameters.BackBufferCount == 0) {
        parameters.BackBufferCount = 1;
    }
    // The constructor copies the parameters, so every adjustment has to come before it. The caller
    // sees the adjusted values too, since they arrive by reference.
    Device* device = new Device(direct3d, type, window, parameters);
    *result = device->Initialise();
    if (FAILED(*result)) {
        // Drops the one reference the device starts with, so the destructor cleans up whatever
        // Initialise had got done.
        device->Release();
        return nullptr;
    }
    return device;
}

HRESULT Device::Initialise()
{
    context_ = flavour::CreateContext(window_);
    if (!context_ || !LoadFunctions()) {
        return D3DERR_NOTAVAILABLE;
    }
    // Set only once the functions are loaded: after an earlier failure the destructor finds the
    // device Gone, skips its GL calls and just deletes the context, if there is one.
    contextUsable_ = true;
    // The starting count, so that the first Acquire does not take the new context for a restored
    // one.
    restorations_ = flavour::ContextRestorations(context_);

    GLint textureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    GLfloat pointRange[2] = {1.0f, 1.0f};
    glGetFloatv(flavour::kPointSizeRangeName, pointRange);
    maxTextureSize_ = static_cast<DWORD>(std::max(textureSize, 64));
    maxPointSize_ = std::max(pointRange[1], 1.0f);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport_);
    Direct3D9::LearnLimits(maxTextureSize_, maxPointSize_);

    if (parameters_.BackBufferWidth > maxTextureSize_ || parameters_.BackBufferHeight > maxTextureSize_) {
        return D3DERR_NOTAVAILABLE;
    }
    hasDepth_ = parameters_.EnableAutoDepthStencil != 0;
    // D24X8 and D16 give depth without stencil.
    hasStencil_ = hasDepth_ && parameters_.AutoDepthStencilFormat == D3DFMT_D24S8;
    // Only GL itself can mirror the window the right way round (an upper-left
    // clip origin): mirrored in the shader, edges through pixel centres would
    // break Direct3D's top-left rule. Without clip control the device draws
    // into its object and flips the frame at Present, unless the window is
    // shown mirrored anyway.
    windowFits_ = (glClipControl != nullptr || flavour::kWindowShownMirrored) && WindowFramebufferFits();
    if (!MakeContextObjects()) {
        return D3DERR_NOTAVAILABLE;
    }

    const bool immediate = parameters_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    flavour::SetSwapInterval(!immediate);

    const D3DVIEWPORT9 full{0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    current_.SetDefaults(parameters_.EnableAutoDepthStencil != 0, full);
    CheckErrors("CreateDevice");
    return D3D_OK;
}

bool Device::MakeContextObjects()
{
    int drawableWidth = 0;
    int drawableHeight = 0;
    flavour::DrawableSize(window_, &drawableWidth, &drawableHeight);
    // Sizes must match exactly: an 800x600 back buffer in a 1600x1200 drawable goes into the
    // framebuffer object. A restored context decides this anew.
    const bool intoWindow = windowFits_ && drawableWidth == static_cast<int>(parameters_.BackBufferWidth) &&
                            drawableHeight == static_cast<int>(parameters_.BackBufferHeight);
    if (!intoWindow && !CreateFramebuffer()) {
        std::fprintf(stderr, "Direct3D 9 over OpenGL: the back buffer is not complete\n");
        return false;
    }

    glGenVertexArrays(1, &vertexArray_);
    // A core profile draws only with a vertex array bound.
    glBindVertexArray(vertexArray_);
    glGenSamplers(static_cast<GLsizei>(kSamplerCount), samplers_);
    // A bound sampler object overrides the texture's own sampling parameters, so filtering and
    // addressing belong to the unit, as Direct3D's sampler states do.
    for (DWORD unit = 0; unit < kSamplerCount; ++unit) {
        glBindSampler(unit, samplers_[unit]);
    }
    programs_ = std::make_unique<ProgramCache>();

    // Fixed GL settings: byte-packed uploads, sizes from the shader.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With GL's default alignment of 4, a row of three 16-bit pixels would take 8 bytes instead of
    // 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (flavour::kProgramPointSize) {
        glEnable(GL_PROGRAM_POINT_SIZE);
    }
    glDisable(GL_DITHER);
    // Chosen before the clear below, which would otherwise miss the buffer that is drawn into.
    UseTarget(intoWindow);

    // The back buffer starts black, the depth buffer far.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    flavour::ClearDepth(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0u) | (hasStencil_ ? GL_STENCIL_BUFFER_BIT : 0u));
    return true;
}

bool Device::Restore()
{
    // The old names belong to the lost context: deleting them in the new
    // one would be an error, so they are only forgotten.
    DiscardErrors("restoring the device");
    if (programs_) {
        // MakeContextObjects replaces this cache and so destroys it while the new context is
        // current; it must have let go of its names by then.
        programs_->Abandon();
    }
    program_ = nullptr;
    programKey_ = 0;
    framebuffer_ = colourBuffer_ = depthBuffer_ = 0;
    vertexArray_ = 0;
    std::fill(std::begin(samplers_), std::end(samplers_), 0u);
    // A new context's state is GL's defaults, which AppliedState starts as.
    applied_ = AppliedState{};
    dirty_ = kDirtyAll;
    ++uniformVersion_;
    if (!MakeContextObjects()) {
        return false;
    }
    bool whole = true;
    for (Texture* texture : textures_) {
        // MakeObject stands left of && so that it still runs for the remaining resources after one
        // has failed.
        whole = texture->MakeObject() && whole;
    }
    for (VertexBuffer* buffer : vertexBuffers_) {
        whole = buffer->MakeObject() && whole;
    }
    if (!whole) {
        std::fprintf(stderr, "Direct3D 9 over OpenGL: resources could not be made again after a lost context\n");
    }
    CheckErrors("restoring the device");
    return whole;
}

Device::~Device()
{
    // Asked once, up front: without a current context the GL names are left to go with the context
    // itself.
    const bool current = MakeCurrent();
    // Bindings may be the last holders of released resources.
    for (Texture*& texture : current_.textures) {
        // Unbinding may delete the resource, so this comes while the context and the tracking
        // lists still exist.
        Rebind(texture, static_cast<Texture*>(nullptr));
    }
    Rebind(current_.streamSource, static_cast<VertexBuffer*>(nullptr));
    if (programs_ && !current) {
        programs_->Abandon();
    }
    programs_.reset();
    if (current) {
        // GL ignores the name 0, so objects that were never made need no test here or below.
        glDeleteSamplers(static_cast<GLsizei>(kSamplerCount), samplers_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteRenderbuffers(1, &colourBuffer_);
        glDeleteRenderbuffers(1, &depthBuffer_);
        glDeleteFramebuffers(1, &framebuffer_);
    }
    if (context_) {
        flavour::DeleteContext(context_);
    }
    direct3d_.Release();
}

// Each resource holds a reference from its constructor until its own last Release, so a device
// released before its textures lives on until they are released.
ULONG Device::Release()
{
    const ULONG left = refs_ > 0 ? --refs_ : 0;
    if (left == 0) {
        delete this;
    }
    return left;
}

Device::ContextState Device::Acquire()
{
    if (!contextUsable_) {
        return ContextState::Gone;
    }
    // Lost leaves contextUsable_ set, so a later call can still find the context given back.
    if (flavour::ContextLost(context_)) {
        return ContextState::Lost;
    }
    if (!flavour::MakeCurrent(window_, context_)) {
        contextUsable_ = false;
        return ContextState::Gone;
    }
    const unsigned restorations = flavour::ContextRestorations(context_);
    // Comparing counts also catches a loss and return that both happened between two calls.
    if (restorations != restorations_) {
        // Stored before Restore, so an Acquire reached from within it does not start another.
        restorations_ = restorations;
        if (!Restore()) {
            contextUsable_ = false;
            return ContextState::Gone;
        }
    }
    return ContextState::Ready;
}

void Device::Untrack(Texture* texture)
{
    // Restore dereferences every tracked pointer, so a destroyed resource must not stay listed. A
    // pointer that is not listed changes nothing.
    textures_.erase(std::remove(textures_.begin(), textures_.end(), texture), textures_.end());
}

void Device::Untrack(VertexBuffer* buffer)
{
    vertexBuffers_.erase(std::remove(vertexBuffers_.begin(), vertexBuffers_.end(), buffer), vertexBuffers_.end());
}

// ---------------------------------------------------------------- queries

HRESULT Device::GetDirect3D(IDirect3D9** direct3d)
{
    if (!direct3d) {
        return D3DERR_INVALIDCALL;
    }
    direct3d_.AddRef();
    *direct3d = &direct3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    *caps = Direct3D9::Caps(type_);
    // The shared capabilities hold the limits recorded last, perhaps by another device; these are
    // this context's own.
    caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureSize_;
    caps->MaxPointSize = maxPointSize_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (!mode || swapChain != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Filled in first, so that any field the flavour leaves alone still has a value.
    mode->Width = parameters_.BackBufferWidth;
    mode->Height = parameters_.BackBufferHeight;
    mode->RefreshRate = 0;
    mode->Format = D3DFMT_X8R8G8B8;
    flavour::DisplayMode(window_, mode);
    return D3D_OK;
}

// ---------------------------------------------------------------- scene

HRESULT Device::BeginScene()
{
    // The brackets only keep a flag and make no GL call; a nested BeginScene fails and leaves the
    // open scene as it is.
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return D3D_OK;
}

}  // namespace platform::d3d9
