// The desktop flavour: an OpenGL 3.3 core context in an SDL window, GLSL 3.30,
// no-overwrite uploads through an unsynchronised mapping. Its GL has what
// the device asks for (GL_BGRA, texture swizzles, fill modes, the sprite
// origin), so most of its seams are the plain GL call. Not here: what
// flavours share.
#include "platform/portable/d3d9/gl_flavour.h"

#include "platform/portable/d3d9/device.h"
#include "platform/portable/test_access.h"

#include "platform/desktop/window/sdl_native_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::d3d9::flavour {

using namespace gl;

// ---------------------------------------------------------------- context and presentation

HRESULT CheckWindow(HWND window, int* width, int* height)
{
    if (!platform::window::EnsureVideo()) {
        return D3DERR_NOTAVAILABLE;
    }
    SDL_Window* native = platform::window::NativeWindow(window);
    if (!native) {
        return D3DERR_INVALIDCALL;
    }
    SDL_GetWindowSize(native, width, height);
    return D3D_OK;
}

namespace {

// The flavour's context. The native tests can take it away and give a new
// one back (test_access.h), as a browser does with a page's.
struct Context {
    SDL_GLContext gl = nullptr;
    bool lost = false;
    unsigned restorations = 0;
};

Context& Of(void* context) { return *static_cast<Context*>(context); }

SDL_GLContext NewContext(SDL_Window* native)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(native);
    if (!context) {
        std::fprintf(stderr, "Direct3D 9 over OpenGL: no OpenGL 3.3 core context: %s\n", SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(native, context) != 0) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

}  // namespace

void* CreateContext(HWND window)
{
    SDL_GLContext gl = NewContext(platform::window::NativeWindow(window));
    return gl ? new Context{gl} : nullptr;
}

bool MakeCurrent(HWND window, void* context)
{
    if (SDL_GL_GetCurrentContext() == Of(context).gl) {
        return true;
    }
    SDL_Window* native = platform::window::NativeWindow(window);
    // Without its window the context can still be used where GL allows a
    // context without a surface (EGL); otherwise its objects go with it.
    return SDL_GL_MakeCurrent(native, Of(context).gl) == 0;
}

void DeleteContext(void* context)
{
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(Of(context).gl);
    delete &Of(context);
}

// Lost only when a test takes it away.
bool ContextLost(void* context) { return Of(context).lost; }
unsigned ContextRestorations(void* context) { return Of(context).restorations; }
void PresentWhileLost(HWND, bool) {}

bool DrawableSize(HWND window, int* width, int* height)
{
    SDL_Window* native = platform::window::NativeWindow(window);
    if (!native) {
        return false;
    }
    SDL_GL_GetDrawableSize(native, width, height);
    return true;
}

void SetSwapInterval(bool waitForRefresh)
{
    SDL_GL_SetSwapInterval(waitForRefresh ? 1 : 0);  // refused under some X servers: harmless
}

void PresentWindow(HWND window) { SDL_GL_SwapWindow(platform::window::NativeWindow(window)); }

const bool kOpaqueFrameOnPresent = false;

bool DisplayMode(HWND window, D3DDISPLAYMODE* mode)
{
    SDL_Window* native = platform::window::NativeWindow(window);
    const int display = native ? SDL_GetWindowDisplayIndex(native) : 0;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(std::max(display, 0), &desktop) != 0) {
        return false;
    }
    mode->Width = static_cast<UINT>(desktop.w);
    mode->Height = static_cast<UINT>(desktop.h);
    mode->RefreshRate = static_cast<UINT>(std::max(desktop.refresh_rate, 0));
    return true;
}

// ---------------------------------------------------------------- entry points

void* ProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

const bool kOpenGLES = false;

// ---------------------------------------------------------------- shader dialect

const char kVertexShaderPreamble[] = "#version 330 core\n";
const char kFragmentShaderPreamble[] = "#version 330 core\n";
const GLint kDiffuseComponents = GL_BGRA;
const bool kPolygonModes = true;
const char kDiffuseSwizzle[] = "";
const bool kSpriteOriginSettable = true;
const bool kWindowShownMirrored = false;

// ---------------------------------------------------------------- fixed state

void ClearDepth(GLfloat depth) { glClearDepth(depth); }
void DepthRange(GLfloat nearZ, GLfloat farZ) { glDepthRange(nearZ, farZ); }
const bool kProgramPointSize = true;
const GLenum kPointSizeRangeName = GL_POINT_SIZE_RANGE;
const GLenum kWindowColourAttachment = GL_BACK_LEFT;

// ---------------------------------------------------------------- texels

// With the swizzle, `opaque` is never asked for.
const bool kTextureSwizzle = true;

void DefineTexels(GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  const void* texels, bool)
{
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, format, type, texels);
}

void UploadTexels(GLint level, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* texels, bool)
{
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, format, type, texels);
}

void ReadTexels(GLint x, GLint y, GLsizei width, GLsizei height, std::uint32_t* pixels)
{
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}

// ---------------------------------------------------------------- buffer upload

void UploadVertices(const BYTE* copy, UINT length, UINT offset, UINT size, DWORD lockFlags, GLenum usage)
{
    const BYTE* bytes = copy + offset;
    if (lockFlags & D3DLOCK_DISCARD) {
        // Fresh storage: draws still reading the old contents keep them.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(length), nullptr, usage);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes);
    } else if (lockFlags & D3DLOCK_NOOVERWRITE) {
        // The caller promises not to touch what earlier draws read: no wait.
        void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (target) {
            std::memcpy(target, bytes, size);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes);
        }
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes);
    }
}

}  // namespace platform::d3d9::flavour

namespace platform::d3d9 {

bool TakeContextAway(IDirect3DDevice9* device)
{
    auto* ours = dynamic_cast<Device*>(device);
    if (!ours || !ours->FlavourContext()) {
        return false;
    }
    flavour::Of(ours->FlavourContext()).lost = true;
    return true;
}

bool GiveContextBack(IDirect3DDevice9* device)
{
    auto* ours = dynamic_cast<Device*>(device);
    if (!ours || !ours->FlavourContext()) {
        return false;
    }
    flavour::Context& context = flavour::Of(ours->FlavourContext());
    if (!context.lost) {
        return false;
    }
    // The old context goes first, so that the new one's names start where
    // the old ones did: a name the device kept would find a wrong object.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context.gl);
    context.gl = flavour::NewContext(platform::window::NativeWindow(ours->Window()));
    if (!context.gl) {
        return false;
    }
    context.lost = false;
    ++context.restorations;
    return true;
}

}  // namespace platform::d3d9
