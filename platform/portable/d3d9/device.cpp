// The device: creation of the GL context and back buffer, the state cache,
// clearing, drawing and presenting.
#include "device.h"
#include "formats.h"
#include "gl_flavour.h"

#include <algorithm>
#include <cstdio>

namespace platform::d3d9 {

using namespace gl;

namespace {

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:  // source alpha saturated
        return GL_SRC_ALPHA_SATURATE;
    case 14:  // blend factor
        return GL_CONSTANT_COLOR;
    case 15:  // inverse blend factor
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op)
{
    switch (op) {
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case 5:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum CompareFunction(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum AddressMode(DWORD mode)
{
    switch (mode) {
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
    case 5:  // mirror once: clamp is the nearest GL 3.3 core has
        return GL_CLAMP_TO_EDGE;
    case 4:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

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
    case extra::kTextureFactor:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- creation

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
    Device* device = new Device(direct3d, type, window, parameters);
    *result = device->Initialise();
    if (FAILED(*result)) {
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
    contextUsable_ = true;

    GLint textureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    GLfloat pointRange[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    maxTextureSize_ = static_cast<DWORD>(std::max(textureSize, 64));
    maxPointSize_ = std::max(pointRange[1], 1.0f);
    Direct3D9::LearnLimits(maxTextureSize_, maxPointSize_);

    const GLsizei width = static_cast<GLsizei>(parameters_.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(parameters_.BackBufferHeight);
    if (parameters_.BackBufferWidth > maxTextureSize_ || parameters_.BackBufferHeight > maxTextureSize_) {
        return D3DERR_NOTAVAILABLE;
    }
    hasDepth_ = parameters_.EnableAutoDepthStencil != 0;
    hasStencil_ = hasDepth_ && parameters_.AutoDepthStencilFormat == D3DFMT_D24S8;
    windowFits_ = WindowFramebufferFits();
    int drawableWidth = 0;
    int drawableHeight = 0;
    flavour::DrawableSize(window_, &drawableWidth, &drawableHeight);
    const bool intoWindow = windowFits_ && drawableWidth == width && drawableHeight == height;
    if (!intoWindow && !CreateFramebuffer()) {
        std::fprintf(stderr, "Direct3D 9 over OpenGL: the back buffer is not complete\n");
        return D3DERR_NOTAVAILABLE;
    }

    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenSamplers(static_cast<GLsizei>(kSamplerCount), samplers_);
    for (DWORD unit = 0; unit < kSamplerCount; ++unit) {
        glBindSampler(unit, samplers_[unit]);
    }
    programs_ = std::make_unique<ProgramCache>();

    // Fixed GL settings: byte-packed uploads, sizes from the shader.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_DITHER);
    UseTarget(intoWindow);

    const bool immediate = parameters_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    flavour::SetSwapInterval(!immediate);

    const D3DVIEWPORT9 full{0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    current_.SetDefaults(parameters_.EnableAutoDepthStencil != 0, maxPointSize_, full);

    // The back buffer starts black, the depth buffer far.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (hasDepth_ ? GL_DEPTH_BUFFER_BIT : 0u) |
            (hasStencil_ ? GL_STENCIL_BUFFER_BIT : 0u));
    CheckErrors("CreateDevice");
    return D3D_OK;
}

bool Device::WindowFramebufferFits()
{
    // Windows are asked for double buffering; a surface that is single
    // buffered anyway (an off-screen pbuffer) shows nothing to tear.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto bits = [](GLenum attachment, GLenum size) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &type);
        GLint value = 0;
        if (type != GL_NONE) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &value);
        }
        return value;
    };
    // Exactly 8 bits a colour channel, so blending rounds as in the object.
    for (GLenum channel : {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE}) {
        if (bits(GL_BACK_LEFT, channel) != 8) {
            return false;
        }
    }
    // Destination alpha is part of an A8R8G8B8 back buffer.
    if (parameters_.BackBufferFormat == D3DFMT_A8R8G8B8 &&
        bits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) != 8) {
        return false;
    }
    if (hasDepth_) {
        // A 16-bit request may get 24 bits: more precision only.
        const GLint depthWanted = parameters_.AutoDepthStencilFormat == D3DFMT_D16 ? 16 : 24;
        if (bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) < depthWanted) {
            return false;
        }
        if (hasStencil_ && bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) < 8) {
            return false;
        }
    }
    return true;
}

bool Device::CreateFramebuffer()
{
    const GLsizei width = static_cast<GLsizei>(parameters_.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(parameters_.BackBufferHeight);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colourBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer_);
    if (hasDepth_) {
        GLenum storage = GL_DEPTH24_STENCIL8;
        GLenum attachment = GL_DEPTH_STENCIL_ATTACHMENT;
        if (parameters_.AutoDepthStencilFormat == D3DFMT_D16) {
            storage = GL_DEPTH_COMPONENT16;
            attachment = GL_DEPTH_ATTACHMENT;
        } else if (parameters_.AutoDepthStencilFormat == D3DFMT_D24X8) {
            storage = GL_DEPTH_COMPONENT24;
            attachment = GL_DEPTH_ATTACHMENT;
        }
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthBuffer_);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        glDeleteRenderbuffers(1, &colourBuffer_);
        glDeleteRenderbuffers(1, &depthBuffer_);
        glDeleteFramebuffers(1, &framebuffer_);
        colourBuffer_ = depthBuffer_ = framebuffer_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, windowTarget_ ? 0 : framebuffer_);
    return complete;
}

void Device::UseTarget(bool window)
{
    windowTarget_ = window;
    glBindFramebuffer(GL_FRAMEBUFFER, window ? 0 : framebuffer_);
    // Direct3D's top row is GL's top row in the window and GL's row 0 in the
    // object; the winding seen on screen and the sprite's first texel row
    // follow from that.
    glFrontFace(window ? GL_CW : GL_CCW);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, window ? GL_UPPER_LEFT : GL_LOWER_LEFT);
    dirty_ |= kDirtyViewport | kDirtyShader;
}

GLint Device::TargetRow(LONG top, LONG height) const
{
    return windowTarget_ ? static_cast<GLint>(LONG(parameters_.BackBufferHeight) - (top + height))
                         : static_cast<GLint>(top);
}

Device::~Device()
{
    const bool current = MakeCurrent();
    // Bindings may be the last holders of released resources.
    for (Texture*& texture : current_.textures) {
        Rebind(texture, static_cast<Texture*>(nullptr));
    }
    Rebind(current_.streamSource, static_cast<VertexBuffer*>(nullptr));
    if (programs_ && !current) {
        programs_->Abandon();
    }
    programs_.reset();
    if (current) {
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

ULONG Device::Release()
{
    const ULONG left = refs_ > 0 ? --refs_ : 0;
    if (left == 0) {
        delete this;
    }
    return left;
}

bool Device::MakeCurrent()
{
    if (!contextUsable_) {
        return false;
    }
    if (!flavour::MakeCurrent(window_, context_)) {
        contextUsable_ = false;
        return false;
    }
    return true;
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
    caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureSize_;
    caps->MaxPointSize = maxPointSize_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (!mode || swapChain != 0) {
        return D3DERR_INVALIDCALL;
    }
    mode->Width = parameters_.BackBufferWidth;
    mode->Height = parameters_.BackBufferHeight;
    mode->RefreshRate = 0;
    mode->Format = D3DFMT_X8R8G8B8;
    flavour::DisplayMode(window_, mode);
    return D3D_OK;
}

D3DSURFACE_DESC Device::BackBufferDesc() const
{
    D3DSURFACE_DESC desc{};
    desc.Format = parameters_.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.Width = parameters_.BackBufferWidth;
    desc.Height = parameters_.BackBufferHeight;
    return desc;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (index != 0) {
        return D3DERR_NOTFOUND;
    }
    backBuffer_.AddRef();
    *surface = &backBuffer_;
    return D3D_OK;
}

ULONG BackBufferSurface::AddRef() { return device_.AddRef(); }
ULONG BackBufferSurface::Release() { return device_.Release(); }

HRESULT BackBufferSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = device_.BackBufferDesc();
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

// ---------------------------------------------------------------- setting state

DeviceStates& Device::Target() { return recording_ ? recording_->values : current_; }
StateMask* Device::TargetMask() { return recording_ ? &recording_->mask : nullptr; }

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
    if (index >= kRenderStateCount) {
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
    if (stage >= kStageCount || index >= kStageStateCount) {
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
    if (sampler >= kSamplerCount || index >= kSamplerStateCount) {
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

// ---------------------------------------------------------------- state blocks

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
    // Applied straight to the device, also while another block records.
    StateBlock* recording = recording_;
    recording_ = nullptr;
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
    recording_ = recording;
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
    device_.ApplyStates(*this);
    return D3D_OK;
}

// ---------------------------------------------------------------- resources

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD /*usage*/, D3DFORMAT format,
                              D3DPOOL /*pool*/, IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    if (sharedHandle || width == 0 || height == 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        return D3DERR_INVALIDCALL;
    }
    if (!FindTextureFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    UINT chain = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) {
        ++chain;
    }
    if (levels == 0 || levels > chain) {
        levels = chain;
    }
    if (!MakeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    auto* created = new Texture(*this, width, height, levels, format);
    if (!created->Created()) {
        created->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = created;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD /*fvf*/, D3DPOOL /*pool*/,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle)
{
    if (!vertexBuffer) {
        return D3DERR_INVALIDCALL;
    }
    *vertexBuffer = nullptr;
    if (sharedHandle || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (!MakeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    auto* created = new VertexBuffer(*this, length, usage);
    if (created->Name() == 0) {
        created->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *vertexBuffer = created;
    return D3D_OK;
}

void Device::TextureUploadBinding(GLuint texture)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    applied_.texture0 = texture;
    dirty_ |= kDirtyTextures;
}

void Device::TextureDeleted(GLuint texture)
{
    if (applied_.texture0 == texture) {
        applied_.texture0 = 0;
        dirty_ |= kDirtyTextures;
    }
}

// ---------------------------------------------------------------- frame

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    if ((count > 0 && !rects) || (flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (((flags & D3DCLEAR_ZBUFFER) && !hasDepth_) || ((flags & D3DCLEAR_STENCIL) && !hasStencil_)) {
        return D3DERR_INVALIDCALL;
    }
    if (!MakeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                     ((colour >> 24) & 0xFF) / 255.0f);
        if (applied_.colourMask != 0xF) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            applied_.colourMask = 0xF;
        }
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        if (!applied_.depthMask) {
            glDepthMask(GL_TRUE);
            applied_.depthMask = true;
        }
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
    }
    dirty_ |= kDirtyFixed;

    // Only the viewport is cleared, and of the rectangles only their part in it.
    const D3DVIEWPORT9& vp = current_.viewport;
    const LONG left = static_cast<LONG>(vp.X);
    const LONG top = static_cast<LONG>(vp.Y);
    const LONG right = static_cast<LONG>(vp.X + vp.Width);
    const LONG bottom = static_cast<LONG>(vp.Y + vp.Height);
    if (!applied_.scissor) {
        glEnable(GL_SCISSOR_TEST);
        applied_.scissor = true;
    }
    const D3DRECT whole{left, top, right, bottom};
    const DWORD n = count > 0 ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        const D3DRECT& r = count > 0 ? rects[i] : whole;
        const LONG x1 = std::max(r.x1, left);
        const LONG y1 = std::max(r.y1, top);
        const LONG x2 = std::min(r.x2, right);
        const LONG y2 = std::min(r.y2, bottom);
        if (x2 <= x1 || y2 <= y1) {
            continue;
        }
        glScissor(x1, TargetRow(y1, y2 - y1), x2 - x1, y2 - y1);
        glClear(mask);
    }
    CheckErrors("Clear");
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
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

HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    if (!MakeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    int drawableWidth = 0;
    int drawableHeight = 0;
    if (!flavour::DrawableSize(window_, &drawableWidth, &drawableHeight)) {
        return D3DERR_DEVICELOST;
    }
    const GLint width = static_cast<GLint>(parameters_.BackBufferWidth);
    const GLint height = static_cast<GLint>(parameters_.BackBufferHeight);
    const bool sameSize = drawableWidth == width && drawableHeight == height;
    if (!windowTarget_) {
        if (applied_.scissor) {
            glDisable(GL_SCISSOR_TEST);  // the blit obeys the scissor
            applied_.scissor = false;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The window's framebuffer is bottom-up: the top row goes up there.
        glBlitFramebuffer(0, 0, width, height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    }
    flavour::PresentWindow(window_);
    // A window resized since the last frame: the next frame goes where it
    // can be shown whole.
    const bool intoWindow = windowFits_ && sameSize;
    if (intoWindow != windowTarget_ && (intoWindow || framebuffer_ != 0 || CreateFramebuffer())) {
        UseTarget(intoWindow);
    } else if (!windowTarget_) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    CheckErrors("Present");
    return D3D_OK;
}

bool Device::ReadBackBuffer(std::vector<std::uint32_t>& pixels, UINT* width, UINT* height)
{
    if (!MakeCurrent()) {
        return false;
    }
    const UINT w = parameters_.BackBufferWidth;
    const UINT h = parameters_.BackBufferHeight;
    pixels.assign(std::size_t(w) * h, 0);
    // The bound framebuffer: the window's back buffer before its swap, or the object.
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    CheckErrors("ReadBackBuffer");
    if (windowTarget_) {
        for (UINT top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(pixels.begin() + std::ptrdiff_t(top) * w, pixels.begin() + std::ptrdiff_t(top + 1) * w,
                             pixels.begin() + std::ptrdiff_t(bottom) * w);
        }
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return true;
}

// ---------------------------------------------------------------- drawing

void Device::ApplyFixedState()
{
    const DWORD* rs = current_.render;
    AppliedState& a = applied_;

    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (blend != a.blend) {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        a.blend = blend;
    }
    if (blend) {
        const GLenum source = BlendFactor(rs[D3DRS_SRCBLEND]);
        const GLenum destination = BlendFactor(rs[D3DRS_DESTBLEND]);
        if (source != a.blendSource || destination != a.blendDestination) {
            glBlendFunc(source, destination);
            a.blendSource = source;
            a.blendDestination = destination;
        }
        const GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]);
        if (equation != a.blendEquation) {
            glBlendEquation(equation);
            a.blendEquation = equation;
        }
    }

    const bool depthTest = hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    if (depthTest != a.depthTest) {
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        a.depthTest = depthTest;
    }
    const GLenum depthFunc = CompareFunction(rs[D3DRS_ZFUNC]);
    if (depthFunc != a.depthFunc) {
        glDepthFunc(depthFunc);
        a.depthFunc = depthFunc;
    }
    const bool depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
    if (depthMask != a.depthMask) {
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        a.depthMask = depthMask;
    }

    // Front faces are Direct3D's clockwise ones (glFrontFace per target).
    GLenum cull = 0;
    if (rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        cull = GL_BACK;
    } else if (rs[D3DRS_CULLMODE] == D3DCULL_CW) {
        cull = GL_FRONT;
    }
    if (cull != a.cullFace) {
        if (cull == 0) {
            glDisable(GL_CULL_FACE);
        } else {
            if (a.cullFace == 0) {
                glEnable(GL_CULL_FACE);
            }
            glCullFace(cull);
        }
        a.cullFace = cull;
    }

    const DWORD colourMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    if (colourMask != a.colourMask) {
        glColorMask((colourMask & 1) != 0, (colourMask & 2) != 0, (colourMask & 4) != 0, (colourMask & 8) != 0);
        a.colourMask = colourMask;
    }

    GLenum polygonMode = GL_FILL;
    if (rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME) {
        polygonMode = GL_LINE;
    } else if (rs[D3DRS_FILLMODE] == D3DFILL_POINT) {
        polygonMode = GL_POINT;
    }
    if (polygonMode != a.polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
        a.polygonMode = polygonMode;
    }

    if (a.scissor) {
        glDisable(GL_SCISSOR_TEST);
        a.scissor = false;
    }
}

void Device::ApplySamplers()
{
    for (DWORD unit = 0; unit < kSamplerCount; ++unit) {
        const DWORD* st = current_.sampler[unit];
        const bool linearMin = st[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        const bool linearMag = st[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (st[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (st[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(st[extra::kAddressU])));
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(st[extra::kAddressV])));
    }
}

void Device::ApplyVertexInput()
{
    layout_ = LayoutOf(current_.fvf);
    VertexBuffer* buffer = current_.streamSource;
    if (!layout_.valid || !buffer) {
        return;
    }
    const UINT stride = current_.streamStride ? current_.streamStride : layout_.size;
    const auto at = [&](int offset) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(current_.streamOffset + offset));
    };
    glBindBuffer(GL_ARRAY_BUFFER, buffer->Name());
    glEnableVertexAttribArray(kPositionAttribute);
    glVertexAttribPointer(kPositionAttribute, layout_.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(stride), at(0));
    if (layout_.diffuseOffset >= 0) {
        // D3DCOLOR is B, G, R, A in memory.
        glEnableVertexAttribArray(kDiffuseAttribute);
        glVertexAttribPointer(kDiffuseAttribute, flavour::kDiffuseComponents, GL_UNSIGNED_BYTE, GL_TRUE,
                              static_cast<GLsizei>(stride), at(layout_.diffuseOffset));
    } else {
        glDisableVertexAttribArray(kDiffuseAttribute);
        glVertexAttrib4f(kDiffuseAttribute, 1.0f, 1.0f, 1.0f, 1.0f);  // white when absent
    }
    if (layout_.texCoordOffset >= 0) {
        glEnableVertexAttribArray(kTexCoordAttribute);
        glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              at(layout_.texCoordOffset));
    } else {
        glDisableVertexAttribArray(kTexCoordAttribute);
        glVertexAttrib4f(kTexCoordAttribute, 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

void Device::UploadUniforms(FixedFunctionProgram& p)
{
    const DWORD* rs = current_.render;
    const D3DVIEWPORT9& vp = current_.viewport;
    glUniformMatrix4fv(p.worldViewProjection, 1, GL_FALSE, &worldViewProjection_.m[0][0]);
    glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView_.m[0][0]);
    glUniform4f(p.viewport, static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                static_cast<float>(vp.Height));
    glUniform2f(p.depthRange, vp.MinZ, vp.MaxZ);
    const float maxSize = std::min(BitsFloat(rs[D3DRS_POINTSIZE_MAX]), maxPointSize_);
    const float minSize = std::min(std::max(BitsFloat(rs[D3DRS_POINTSIZE_MIN]), 0.0f), maxSize);
    glUniform3f(p.pointSize, BitsFloat(rs[D3DRS_POINTSIZE]), minSize, maxSize);
    glUniform3f(p.pointScale, BitsFloat(rs[D3DRS_POINTSCALE_A]), BitsFloat(rs[D3DRS_POINTSCALE_B]),
                BitsFloat(rs[D3DRS_POINTSCALE_C]));
    glUniform1f(p.alphaReference, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    const DWORD factor = rs[extra::kTextureFactor];
    glUniform4f(p.textureFactor, ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                (factor & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f);
    p.uniformVersion = uniformVersion_;
}

bool Device::PrepareDraw(bool points)
{
    if (dirty_ & kDirtyMatrices) {
        worldView_ = Multiply(current_.transforms.world, current_.transforms.view);
        worldViewProjection_ = Multiply(worldView_, current_.transforms.projection);
    }
    if (dirty_ & kDirtyVertexInput) {
        ApplyVertexInput();
    }
    if (!layout_.valid || !current_.streamSource) {
        return false;
    }
    if (dirty_ & kDirtyFixed) {
        ApplyFixedState();
    }
    if (dirty_ & kDirtyViewport) {
        const D3DVIEWPORT9& vp = current_.viewport;
        glViewport(static_cast<GLint>(vp.X), TargetRow(static_cast<LONG>(vp.Y), static_cast<LONG>(vp.Height)),
                   static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
    }
    if (dirty_ & kDirtySamplers) {
        ApplySamplers();
    }
    Texture* texture = current_.textures[0];
    if (dirty_ & kDirtyTextures) {
        const GLuint name = texture ? texture->Name() : 0;
        if (name != applied_.texture0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, name);
            applied_.texture0 = name;
        }
    }
    if ((dirty_ & kDirtyShader) || !program_ || points != programForPoints_) {
        const ShaderKey key = MakeShaderKey(current_, layout_, points, texture != nullptr) |
                              (windowTarget_ ? kBottomUpTargetKey : 0);
        if (!program_ || key != programKey_) {
            program_ = programs_->Find(key);
            programKey_ = key;
        }
        programForPoints_ = points;
    }
    dirty_ = 0;
    if (!program_) {
        return false;
    }
    if (applied_.program != program_->program) {
        glUseProgram(program_->program);
        applied_.program = program_->program;
    }
    if (program_->uniformVersion != uniformVersion_) {
        UploadUniforms(*program_);
    }
    return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const UINT vertices = VertexCount(type, primitiveCount);
    if (!inScene_ || vertices == 0) {
        return D3DERR_INVALIDCALL;
    }
    const VertexLayout layout = LayoutOf(current_.fvf);
    VertexBuffer* buffer = current_.streamSource;
    if (!layout.valid || !buffer) {
        return D3DERR_INVALIDCALL;
    }
    const UINT stride = current_.streamStride ? current_.streamStride : layout.size;
    const std::uint64_t end = std::uint64_t(current_.streamOffset) + std::uint64_t(startVertex + vertices - 1) * stride +
                              layout.size;
    if (end > buffer->Length()) {
        return D3DERR_INVALIDCALL;
    }
    if (!MakeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    if (!PrepareDraw(type == D3DPT_POINTLIST)) {
        return D3DERR_INVALIDCALL;
    }
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
    CheckErrors("DrawPrimitive");
    return D3D_OK;
}

}  // namespace platform::d3d9
