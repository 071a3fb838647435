// The back buffer: the window's framebuffer or a framebuffer object, its surface,
// Clear, Present and read-back. Not here: creating the device and its context.
#include "../test_access.h"
#include "device.h"
#include "gl_flavour.h"

#include <algorithm>
#include <functional>

namespace platform::d3d9 {

using namespace gl;

// ---------------------------------------------------------------- where it is drawn

bool Device::WindowFramebufferFits()
{
    // Windows are asked for double buffering; a surface that is single
    // buffered anyway (an off-screen pbuffer) shows nothing to tear.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto bits = [](GLenum attachment, GLenum size) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        GLint value = 0;
        if (type != GL_NONE) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &value);
        }
        return value;
    };
    // Exactly 8 bits a colour channel, so blending rounds as in the object.
    for (GLenum channel : {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE}) {
        if (bits(flavour::kWindowColourAttachment, channel) != 8) {
            return false;
        }
    }
    // Destination alpha is part of an A8R8G8B8 back buffer.
    if (parameters_.BackBufferFormat == D3DFMT_A8R8G8B8 &&
        bits(flavour::kWindowColourAttachment, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) != 8) {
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
    // object; the sprite's first texel row follows from that. The window is
    // drawn only where GL mirrors it itself, with an upper-left clip origin,
    // which also rasterises edges through pixel centres by Direct3D's
    // top-left rule and keeps the winding; mirrored in the shader, bottom
    // edges would win those.
    const bool mirror = !TopRowFirst();
    if (glClipControl) {
        glClipControl(mirror ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    if (flavour::kSpriteOriginSettable) {
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, mirror ? GL_UPPER_LEFT : GL_LOWER_LEFT);
    }
    dirty_ |= kDirtyViewport | kDirtyShader;
}

GLint Device::TargetRow(LONG top, LONG height) const
{
    return TopRowFirst() ? static_cast<GLint>(top)
                         : static_cast<GLint>(LONG(parameters_.BackBufferHeight) - (top + height));
}

// ---------------------------------------------------------------- its surface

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

// ---------------------------------------------------------------- clear, present, read back

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    if ((count > 0 && !rects) || (flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (((flags & D3DCLEAR_ZBUFFER) && !hasDepth_) || ((flags & D3DCLEAR_STENCIL) && !hasStencil_)) {
        return D3DERR_INVALIDCALL;
    }
    switch (Acquire()) {
    case ContextState::Ready: break;
    case ContextState::Lost: return D3D_OK;  // a lost device clears nothing, and says so only at Present
    case ContextState::Gone: return D3DERR_DEVICELOST;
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
        flavour::ClearDepth(std::clamp(z, 0.0f, 1.0f));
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
    dirty_ |= kDirtyFixed | kDirtyRegion;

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
        const GLint box[4] = {static_cast<GLint>(x1), TargetRow(y1, y2 - y1), static_cast<GLint>(x2 - x1),
                              static_cast<GLint>(y2 - y1)};
        glScissor(box[0], box[1], box[2], box[3]);
        std::copy(box, box + 4, applied_.scissorBox);
        glClear(mask);
    }
    CheckErrors("Clear");
    return D3D_OK;
}

namespace {

std::function<void(IDirect3DDevice9*, HRESULT)>& PresentHook()
{
    static std::function<void(IDirect3DDevice9*, HRESULT)> hook;
    return hook;
}

}  // namespace

HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    const HRESULT result = PresentBackBuffer();
    if (const auto& hook = PresentHook()) {
        hook(this, result);
    }
    return result;
}

HRESULT Device::PresentBackBuffer()
{
    // Direct3D 9 refuses to present the back buffer while a scene draws into it.
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    switch (Acquire()) {
    case ContextState::Ready: break;
    case ContextState::Lost: flavour::PresentWhileLost(window_, false); return D3DERR_DEVICELOST;
    case ContextState::Gone: flavour::PresentWhileLost(window_, true); return D3DERR_DEVICELOST;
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
            dirty_ |= kDirtyRegion;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The window's framebuffer is bottom-up: the top row goes up there,
        // unless the window is shown mirrored.
        const GLint top = flavour::kWindowShownMirrored ? 0 : drawableHeight;
        glBlitFramebuffer(0, 0, width, height, 0, top, drawableWidth, drawableHeight - top, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    }
    if (flavour::kOpaqueFrameOnPresent) {
        MakeFrameOpaque();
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

void Device::MakeFrameOpaque()
{
    // Alpha one over the whole window, in the device's own state put back
    // after. Presenting discards the back buffer, so nothing reads this
    // alpha afterwards; every colour Clear sets its own clear colour.
    if (applied_.scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const DWORD mask = applied_.colourMask;
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    if (applied_.scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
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
    flavour::ReadTexels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), pixels.data());
    CheckErrors("ReadBackBuffer");
    if (!TopRowFirst()) {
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

namespace platform::seams {

void SetPresentHook(std::function<void(IDirect3DDevice9* device, HRESULT result)> hook)
{
    d3d9::PresentHook() = std::move(hook);
}

}  // namespace platform::seams
