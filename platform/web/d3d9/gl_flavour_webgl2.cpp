// The WebGL2 flavour: a WebGL2 context on the window's canvas (OpenGL ES 3.0,
// GLSL ES 3.00), uploads without mapping, and the page shows each frame when
// the program next gives the browser its turn.
//
// WebGL2 lacks a few desktop calls the device makes; ProcAddress hands out
// translations for them, so the common code stays plain OpenGL:
//   - BGRA texel uploads (A8R8G8B8, X8R8G8B8, A4R4G4B4, A1R5G5B5, X1R5G5B5)
//     are converted to RGBA bytes, and an X format's alpha is written
//     opaque (no texture swizzle here); BGRA read-backs are converted back;
//     BGR uploads (R8G8B8) go up as RGB bytes;
//   - double-precision depth calls go to their float forms, the default
//     framebuffer's attachments take WebGL's names, the point-size range
//     its aliased name;
//   - buffer mapping is refused (uploads copy instead);
//   - colour mask, clear colour and scissor switch are followed as they are
//     set, for presenting;
//   - no glClipControl, though browsers may offer EXT_clip_control: ANGLE
//     mirrors the canvas with it, but ties on edges through pixel centres
//     still go to the bottom edges (the fill-rule device tests in the page,
//     on SwiftShader). Instead the page shows the canvas mirrored (CSS), and
//     the device draws into it top row at GL's row 0, where GL's own rule
//     gives Direct3D's top-left one: the compositor turns the picture the
//     right way up for nothing, where flipping it with a blit at each
//     Present cost the page about a third of its frames;
//   - polygon mode: only solid fill exists, and the device refuses the
//     other fill modes (kPolygonModes);
//   - point-sprite origin (always upper left: the device flips sprites in
//     the shader when it draws into its object) and program point size
//     (always on) are accepted and have no effect.
//
// The browser may take the context away at any time and give it back later
// (see ContextLost). The page is told both, so that it can say the picture
// is gone while it is.
#include "platform/portable/d3d9/gl_flavour.h"

#include "platform/web/window/html5_native_window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

// clang-format off
EM_JS(int, web_screen_size, (int* width, int* height), {
    HEAP32[width >> 2] = window.screen.width | 0;
    HEAP32[height >> 2] = window.screen.height | 0;
    return 1;
});
// How far the page has got, for people and scripts: frames shown and when
// the first one was. The first frame after a lost context is the picture
// back again.
EM_JS(void, web_frame_shown, (), {
    if (!Module.framesPresented) {
        Module.framesPresented = 0;
        Module.firstFrameAt = performance.now();
    }
    Module.framesPresented++;
    if (Module.pictureLost) {
        Module.pictureLost = false;
        if (Module.onPictureBack) Module.onPictureBack();
    }
});
// The context is lost: the canvas shows nothing until a frame is shown again.
EM_JS(void, web_picture_lost, (), {
    if (Module.pictureLost) return;
    Module.pictureLost = true;
    if (Module.onPictureLost) Module.onPictureLost();
});
// The device draws the canvas top row first (kWindowShownMirrored).
EM_JS(void, web_show_canvas_mirrored, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (canvas) canvas.style.transform = 'scaleY(-1)';
});
// The device could not make its objects again in a context given back: no
// picture will come.
EM_JS(void, web_picture_gone, (), {
    if (Module.pictureGone) return;
    Module.pictureGone = true;
    if (Module.onPictureGone) Module.onPictureGone();
});
// clang-format on

namespace platform::d3d9::flavour {
namespace {

using namespace gl;

// The flavour's context: the page's WebGL2 context and what its canvas's
// loss and restoration events said of it.
struct Context {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = 0;
    bool lost = false;
    unsigned restorations = 0;
};

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE HandleOf(void* context) { return static_cast<Context*>(context)->handle; }

// OpenGL ES's name for the point-size range (not in the core headers).
constexpr GLenum kAliasedPointSizeRange = 0x846D;

// The WebGL2 entry points behind the translations.
struct Native {
    PFNGLCLEARDEPTHFPROC clearDepthf;
    PFNGLDEPTHRANGEFPROC depthRangef;
    PFNGLENABLEPROC enable;
    PFNGLDISABLEPROC disable;
    PFNGLGETFLOATVPROC getFloatv;
    PFNGLGETINTEGERVPROC getIntegerv;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC getFramebufferAttachmentParameteriv;
    PFNGLTEXPARAMETERIPROC texParameteri;
    PFNGLTEXIMAGE2DPROC texImage2D;
    PFNGLTEXSUBIMAGE2DPROC texSubImage2D;
    PFNGLDELETETEXTURESPROC deleteTextures;
    PFNGLREADPIXELSPROC readPixels;
    PFNGLSAMPLERPARAMETERIPROC samplerParameteri;
    PFNGLSAMPLERPARAMETERFVPROC samplerParameterfv;
    PFNGLCOLORMASKPROC colorMask;
    PFNGLCLEARCOLORPROC clearColor;
    PFNGLCLEARPROC clear;
};
Native native;

template <class Function>
bool Load(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(emscripten_webgl_get_proc_address(name));
    return function != nullptr;
}

bool LoadNative()
{
    return Load(native.clearDepthf, "glClearDepthf") && Load(native.depthRangef, "glDepthRangef") &&
           Load(native.enable, "glEnable") && Load(native.disable, "glDisable") &&
           Load(native.getFloatv, "glGetFloatv") && Load(native.getIntegerv, "glGetIntegerv") &&
           Load(native.getFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv") &&
           Load(native.texParameteri, "glTexParameteri") && Load(native.texImage2D, "glTexImage2D") &&
           Load(native.texSubImage2D, "glTexSubImage2D") && Load(native.deleteTextures, "glDeleteTextures") &&
           Load(native.readPixels, "glReadPixels") && Load(native.samplerParameteri, "glSamplerParameteri") &&
           Load(native.samplerParameterfv, "glSamplerParameterfv") && Load(native.colorMask, "glColorMask") &&
           Load(native.clearColor, "glClearColor") && Load(native.clear, "glClear");
}

// The state PresentWindow changes and puts back, followed as it is set, so
// presenting asks the browser nothing (a query can wait for its GPU process).
struct Tracked {
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool scissor = false;
};
Tracked tracked;

// Textures whose alpha reads as one (X formats), by name.
std::set<GLuint> opaqueTextures;

// Taking the event's default would keep the context lost for good: the
// browser gives a context back only to a page that waits for it.
EM_BOOL OnContextLost(int, const void*, void* user)
{
    static_cast<Context*>(user)->lost = true;
    web_picture_lost();
    return EM_TRUE;
}

// A context given back has a new context's state and none of its objects;
// the device makes its own again (ContextRestorations), this file forgets
// what it followed.
EM_BOOL OnContextRestored(int, const void*, void* user)
{
    Context& context = *static_cast<Context*>(user);
    context.lost = false;
    ++context.restorations;
    tracked = Tracked{};
    opaqueTextures.clear();
    return EM_TRUE;
}

GLuint BoundTexture()
{
    GLint name = 0;
    native.getIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

// Bytes per texel of a BGRA upload type; 0 for a type this flavour does not convert.
int BytesPerTexel(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_INT_8_8_8_8_REV: return 4;
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return 2;
    default: return 0;
    }
}

uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// Direct3D's texels (BGRA packed into a little-endian word) as RGBA bytes.
std::vector<uint8_t> ToRgba(GLenum type, GLsizei width, GLsizei height, const void* pixels, bool opaque)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgba(count * 4);
    const auto* source = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = &rgba[i * 4];
        if (type == GL_UNSIGNED_INT_8_8_8_8_REV) {
            const uint8_t* in = source + i * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        } else {
            const unsigned v = source[i * 2] | source[i * 2 + 1] << 8;
            if (type == GL_UNSIGNED_SHORT_4_4_4_4_REV) {
                out[0] = static_cast<uint8_t>(((v >> 8) & 0xF) * 17);
                out[1] = static_cast<uint8_t>(((v >> 4) & 0xF) * 17);
                out[2] = static_cast<uint8_t>((v & 0xF) * 17);
                out[3] = static_cast<uint8_t>((v >> 12) * 17);
            } else {
                out[0] = Expand5((v >> 10) & 0x1F);
                out[1] = Expand5((v >> 5) & 0x1F);
                out[2] = Expand5(v & 0x1F);
                out[3] = (v & 0x8000) ? 255 : 0;
            }
        }
        if (opaque) out[3] = 255;
    }
    return rgba;
}

// BGR bytes to RGB bytes (the device unpacks with alignment 1).
std::vector<uint8_t> ToRgb(GLsizei width, GLsizei height, const void* pixels)
{
    const auto* in = static_cast<const uint8_t*>(pixels);
    std::vector<uint8_t> rgb(in, in + std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    return rgb;
}

// ---------------------------------------------------------------- translations

void ClearDepth(GLdouble depth) { native.clearDepthf(static_cast<GLfloat>(depth)); }

void DepthRange(GLdouble nearZ, GLdouble farZ)
{
    native.depthRangef(static_cast<GLfloat>(nearZ), static_cast<GLfloat>(farZ));
}

void PolygonMode(GLenum, GLenum) {}

void PointParameteri(GLenum, GLint) {}

void Enable(GLenum capability)
{
    if (capability == GL_SCISSOR_TEST) tracked.scissor = true;
    if (capability != GL_PROGRAM_POINT_SIZE) native.enable(capability);
}

void Disable(GLenum capability)
{
    if (capability == GL_SCISSOR_TEST) tracked.scissor = false;
    if (capability != GL_PROGRAM_POINT_SIZE) native.disable(capability);
}

void ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    tracked.mask[0] = red;
    tracked.mask[1] = green;
    tracked.mask[2] = blue;
    tracked.mask[3] = alpha;
    native.colorMask(red, green, blue, alpha);
}

void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    tracked.clear[0] = red;
    tracked.clear[1] = green;
    tracked.clear[2] = blue;
    tracked.clear[3] = alpha;
    native.clearColor(red, green, blue, alpha);
}

void GetFloatv(GLenum name, GLfloat* values)
{
    native.getFloatv(name == GL_POINT_SIZE_RANGE ? kAliasedPointSizeRange : name, values);
}

void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum name, GLint* value)
{
    GLint bound = 0;
    native.getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound == 0 && (attachment == GL_BACK_LEFT || attachment == GL_COLOR_ATTACHMENT0)) attachment = GL_BACK;
    native.getFramebufferAttachmentParameteriv(target, attachment, name, value);
}

void TexParameteri(GLenum target, GLenum name, GLint value)
{
    if (name == GL_TEXTURE_SWIZZLE_A) {
        if (value == GL_ONE) opaqueTextures.insert(BoundTexture());
        return;
    }
    native.texParameteri(target, name, value);
}

void DeleteTextures(GLsizei count, const GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i) opaqueTextures.erase(names[i]);
    native.deleteTextures(count, names);
}

void TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels)
{
    if (format == GL_BGR && type == GL_UNSIGNED_BYTE) {
        std::vector<uint8_t> rgb;
        if (pixels) rgb = ToRgb(width, height, pixels);
        native.texImage2D(target, level, internalFormat, width, height, border, GL_RGB, type,
                          pixels ? rgb.data() : nullptr);
        return;
    }
    if (format != GL_BGRA || BytesPerTexel(type) == 0) {
        native.texImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
        return;
    }
    const bool opaque = opaqueTextures.count(BoundTexture()) != 0;
    std::vector<uint8_t> rgba;
    if (pixels) rgba = ToRgba(type, width, height, pixels, opaque);
    native.texImage2D(target, level, internalFormat, width, height, border, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels ? rgba.data() : nullptr);
}

void TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                   GLenum type, const void* pixels)
{
    if (format == GL_BGR && type == GL_UNSIGNED_BYTE && pixels != nullptr) {
        const std::vector<uint8_t> rgb = ToRgb(width, height, pixels);
        native.texSubImage2D(target, level, x, y, width, height, GL_RGB, type, rgb.data());
        return;
    }
    if (format != GL_BGRA || BytesPerTexel(type) == 0 || pixels == nullptr) {
        native.texSubImage2D(target, level, x, y, width, height, format, type, pixels);
        return;
    }
    const std::vector<uint8_t> rgba = ToRgba(type, width, height, pixels, opaqueTextures.count(BoundTexture()) != 0);
    native.texSubImage2D(target, level, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    if (format != GL_BGRA || type != GL_UNSIGNED_INT_8_8_8_8_REV) {
        native.readPixels(x, y, width, height, format, type, pixels);
        return;
    }
    native.readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    auto* bytes = static_cast<uint8_t*>(pixels);
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        std::swap(bytes[i * 4], bytes[i * 4 + 2]);
    }
}

// No border colour in WebGL2: a border address mode clamps to the edge.
void SamplerParameteri(GLuint sampler, GLenum name, GLint value)
{
    native.samplerParameteri(sampler, name, value == GL_CLAMP_TO_BORDER ? GL_CLAMP_TO_EDGE : value);
}

void SamplerParameterfv(GLuint sampler, GLenum name, const GLfloat* values)
{
    if (name != GL_TEXTURE_BORDER_COLOR) native.samplerParameterfv(sampler, name, values);
}

// WebGL2 cannot map buffers; nothing here asks it to (UploadVertices copies).
void* MapBufferRange(GLenum, GLintptr, GLsizeiptr, GLbitfield) { return nullptr; }
GLboolean UnmapBuffer(GLenum) { return GL_FALSE; }

struct Translation {
    const char* name;
    void* function;
};

const Translation kTranslations[] = {
    {"glClearDepth", reinterpret_cast<void*>(&ClearDepth)},
    {"glDepthRange", reinterpret_cast<void*>(&DepthRange)},
    {"glPolygonMode", reinterpret_cast<void*>(&PolygonMode)},
    {"glPointParameteri", reinterpret_cast<void*>(&PointParameteri)},
    {"glEnable", reinterpret_cast<void*>(&Enable)},
    {"glDisable", reinterpret_cast<void*>(&Disable)},
    {"glColorMask", reinterpret_cast<void*>(&ColorMask)},
    {"glClearColor", reinterpret_cast<void*>(&ClearColor)},
    {"glGetFloatv", reinterpret_cast<void*>(&GetFloatv)},
    {"glGetFramebufferAttachmentParameteriv", reinterpret_cast<void*>(&GetFramebufferAttachmentParameteriv)},
    {"glTexParameteri", reinterpret_cast<void*>(&TexParameteri)},
    {"glDeleteTextures", reinterpret_cast<void*>(&DeleteTextures)},
    {"glTexImage2D", reinterpret_cast<void*>(&TexImage2D)},
    {"glTexSubImage2D", reinterpret_cast<void*>(&TexSubImage2D)},
    {"glReadPixels", reinterpret_cast<void*>(&ReadPixels)},
    {"glSamplerParameteri", reinterpret_cast<void*>(&SamplerParameteri)},
    {"glSamplerParameterfv", reinterpret_cast<void*>(&SamplerParameterfv)},
    {"glMapBufferRange", reinterpret_cast<void*>(&MapBufferRange)},
    {"glUnmapBuffer", reinterpret_cast<void*>(&UnmapBuffer)},
};

}  // namespace

// ---------------------------------------------------------------- context and presentation

HRESULT CheckWindow(HWND window, int* width, int* height)
{
    const char* canvas = platform::web::CanvasSelector(window);
    if (canvas == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return emscripten_get_canvas_element_size(canvas, width, height) == EMSCRIPTEN_RESULT_SUCCESS ? D3D_OK
                                                                                                  : D3DERR_INVALIDCALL;
}

void* CreateContext(HWND window)
{
    const char* canvas = platform::web::CanvasSelector(window);
    if (canvas == nullptr) return nullptr;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_TRUE;  // an A8R8G8B8 back buffer has destination alpha
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;  // a discarded back buffer, as the device is asked for
    attributes.enableExtensionsByDefault = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context(canvas, &attributes);
    if (handle <= 0) {
        std::fprintf(stderr, "Direct3D 9 over WebGL2: no WebGL2 context (%d)\n", static_cast<int>(handle));
        return nullptr;
    }
    if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS || !LoadNative()) {
        emscripten_webgl_destroy_context(handle);
        return nullptr;
    }
    auto* context = new Context;
    context->handle = handle;
    // Destroying the context takes these handlers off the canvas again.
    emscripten_set_webglcontextlost_callback(canvas, context, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(canvas, context, EM_FALSE, OnContextRestored);
    web_show_canvas_mirrored(canvas);
    return context;
}

bool MakeCurrent(HWND, void* context)
{
    if (emscripten_webgl_get_current_context() == HandleOf(context)) {
        return true;
    }
    return emscripten_webgl_make_context_current(HandleOf(context)) == EMSCRIPTEN_RESULT_SUCCESS;
}

void DeleteContext(void* context)
{
    opaqueTextures.clear();
    tracked = Tracked{};
    emscripten_webgl_destroy_context(HandleOf(context));
    delete static_cast<Context*>(context);
}

bool ContextLost(void* context)
{
    // The browser can find the context lost before its event arrives.
    return static_cast<Context*>(context)->lost || emscripten_is_webgl_context_lost(HandleOf(context));
}

unsigned ContextRestorations(void* context) { return static_cast<Context*>(context)->restorations; }

void PresentWhileLost(HWND, bool forGood)
{
    if (forGood) web_picture_gone();
    // Wait for the display as a shown frame does: a loop presenting into a
    // lost context would otherwise take every turn the page has.
    platform::web::FramePresented();
}

bool DrawableSize(HWND window, int* width, int* height)
{
    const char* canvas = platform::web::CanvasSelector(window);
    return canvas != nullptr && emscripten_get_canvas_element_size(canvas, width, height) == EMSCRIPTEN_RESULT_SUCCESS;
}

// The page always presents with the display (see platform/web/window/
// html5_turns.cpp): an immediate interval has nothing to change here.
void SetSwapInterval(bool) {}

void PresentWindow(HWND)
{
    // The page composites the canvas by its alpha, where a window on the
    // desktop ignores it: make the finished frame opaque. The back buffer
    // is discarded by presenting, so nothing reads this alpha afterwards.
    if (tracked.scissor) native.disable(GL_SCISSOR_TEST);
    native.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    native.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    native.clear(GL_COLOR_BUFFER_BIT);
    native.colorMask(tracked.mask[0], tracked.mask[1], tracked.mask[2], tracked.mask[3]);
    native.clearColor(tracked.clear[0], tracked.clear[1], tracked.clear[2], tracked.clear[3]);
    if (tracked.scissor) native.enable(GL_SCISSOR_TEST);

    web_frame_shown();
    platform::web::FramePresented();
}

bool DisplayMode(HWND, D3DDISPLAYMODE* mode)
{
    int width = 0;
    int height = 0;
    web_screen_size(&width, &height);
    if (width <= 0 || height <= 0) return false;
    mode->Width = static_cast<UINT>(width);
    mode->Height = static_cast<UINT>(height);
    mode->RefreshRate = 0;  // the page is not told
    return true;
}

// ---------------------------------------------------------------- entry points

void* ProcAddress(const char* name)
{
    if (std::strcmp(name, "glClipControl") == 0) return nullptr;  // see the top of this file
    for (const Translation& translation : kTranslations) {
        if (std::strcmp(translation.name, name) == 0) return translation.function;
    }
    return emscripten_webgl_get_proc_address(name);
}

// ---------------------------------------------------------------- shader dialect

const char kVertexShaderPreamble[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n";
const char kFragmentShaderPreamble[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n";

// No GL_BGRA component count in WebGL2: the shader reorders.
const GLint kDiffuseComponents = 4;
const bool kPolygonModes = false;
const char kDiffuseSwizzle[] = ".bgra";
const bool kSpriteOriginSettable = false;
const bool kWindowShownMirrored = true;

// ---------------------------------------------------------------- buffer upload

void UploadVertices(const BYTE* copy, UINT length, UINT offset, UINT size, DWORD lockFlags, GLenum usage)
{
    // WebGL2 cannot map a buffer: every write is a copy into it.
    if (lockFlags & D3DLOCK_DISCARD) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(length), nullptr, usage);
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), copy + offset);
}

}  // namespace platform::d3d9::flavour
