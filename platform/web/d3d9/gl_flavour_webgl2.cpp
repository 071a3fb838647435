// The WebGL2 flavour: a WebGL2 context on the window's canvas (OpenGL ES 3.0,
// GLSL ES 3.00), uploads without mapping, and the page shows each frame when
// the program next gives the browser its turn.
//
// ProcAddress hands out WebGL2's own entry points only; where WebGL2 lacks
// what the device would ask of desktop OpenGL, gl_flavour.h names the
// difference and the device calls it:
//   - BGRA texel uploads (A8R8G8B8, X8R8G8B8, A4R4G4B4, A1R5G5B5, X1R5G5B5)
//     are converted to RGBA bytes here, and an X format's alpha is written
//     opaque (no texture swizzle: kTextureSwizzle); BGRA read-backs are
//     converted back; BGR uploads (R8G8B8) go up as RGB bytes;
//   - depth clear and range take the float calls, the window's colour
//     buffer WebGL's name, the point-size range its aliased name;
//   - no buffer mapping (uploads copy; gl_functions.h does not load it);
//   - the canvas is composited by its alpha: the device makes the frame
//     opaque before PresentWindow (kOpaqueFrameOnPresent);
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
//     the shader when it draws into its object, kSpriteOriginSettable) and
//     program point size (always on, kProgramPointSize) are not set.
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

// Taking the event's default would keep the context lost for good: the
// browser gives a context back only to a page that waits for it.
EM_BOOL OnContextLost(int, const void*, void* user)
{
    static_cast<Context*>(user)->lost = true;
    web_picture_lost();
    return EM_TRUE;
}

// A context given back has a new context's state and none of its objects;
// the device makes its own again (ContextRestorations).
EM_BOOL OnContextRestored(int, const void*, void* user)
{
    Context& context = *static_cast<Context*>(user);
    context.lost = false;
    ++context.restorations;
    return EM_TRUE;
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

// Texels as WebGL2 takes them: Direct3D's BGR and BGRA orders become RGB and
// RGBA bytes, anything else goes up as it is.
struct WebGLTexels {
    GLenum format;
    GLenum type;
    const void* source;
    std::vector<uint8_t> converted;
    const void* Data() const { return converted.empty() ? source : converted.data(); }
};

WebGLTexels ForWebGL(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* texels, bool opaque)
{
    WebGLTexels out{format, type, texels, {}};
    if (format == GL_BGR && type == GL_UNSIGNED_BYTE) {
        out.format = GL_RGB;
        if (texels) out.converted = ToRgb(width, height, texels);
    } else if (format == GL_BGRA && BytesPerTexel(type) != 0) {
        out.format = GL_RGBA;
        out.type = GL_UNSIGNED_BYTE;
        if (texels) out.converted = ToRgba(type, width, height, texels, opaque);
    }
    return out;
}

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
    if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) {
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
    web_frame_shown();
    platform::web::FramePresented();
}

// The page composites the canvas by its alpha, where a desktop window
// ignores it.
const bool kOpaqueFrameOnPresent = true;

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

void* ProcAddress(const char* name) { return emscripten_webgl_get_proc_address(name); }

const bool kOpenGLES = true;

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

// ---------------------------------------------------------------- fixed state

void ClearDepth(GLfloat depth) { glClearDepthf(depth); }
void DepthRange(GLfloat nearZ, GLfloat farZ) { glDepthRangef(nearZ, farZ); }
const bool kProgramPointSize = false;
const GLenum kPointSizeRangeName = kAliasedPointSizeRange;
const GLenum kWindowColourAttachment = GL_BACK;

// ---------------------------------------------------------------- texels

const bool kTextureSwizzle = false;

void DefineTexels(GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  const void* texels, bool opaque)
{
    const WebGLTexels t = ForWebGL(width, height, format, type, texels, opaque);
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, t.format, t.type, t.Data());
}

void UploadTexels(GLint level, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* texels,
                  bool opaque)
{
    const WebGLTexels t = ForWebGL(width, height, format, type, texels, opaque);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, t.format, t.type, t.Data());
}

void ReadTexels(GLint x, GLint y, GLsizei width, GLsizei height, std::uint32_t* pixels)
{
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        std::swap(bytes[i * 4], bytes[i * 4 + 2]);
    }
}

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
