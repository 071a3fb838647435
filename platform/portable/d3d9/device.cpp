// The device: creation of the GL context and back buffer, the state cache,
// clearing, drawing and presenting.
#include "device.h"
#include "gl_flavour.h"

#include <algorithm>
#include <cstdio>

namespace platform::d3d9 {

using namespace gl;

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

}  // namespace platform::d3d9
