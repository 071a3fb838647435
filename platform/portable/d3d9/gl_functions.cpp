/*
 * Defines the GL function pointers and fills them by name from the current context. They start
 * null, so LoadFunctions has to succeed before GL is called through them. It loads the common
 * list, then one dialect's own, and settles glClipControl last, because that decision itself calls
 * GL. The error helpers drain GL's error flags through the loaded glGetError.
 */
#include "gl_functions.h"

#include "gl_flavour.h"

#include <cstdio>
#include <cstring>

namespace platform::d3d9::gl {

#define D3D9_GL_DEFINE(type, name) type name = nullptr;
D3D9_GL_FUNCTIONS(D3D9_GL_DEFINE)
D3D9_GL_DESKTOP_FUNCTIONS(D3D9_GL_DEFINE)
D3D9_GL_ES_FUNCTIONS(D3D9_GL_DEFINE)
#undef D3D9_GL_DEFINE
PFNGLCLIPCONTROLPROC glClipControl = nullptr;

namespace {

// An entry point can resolve without the context supporting it: ask the context.
bool HasClipControl()
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Clip control is core from 4.5 on; a 3.3 or 4.4 context has to list the extension instead.
    if (major > 4 || (major == 4 && minor >= 5)) {
        return true;
    }
    // Fetched here because glGetStringi is in none of the lists. A core profile gives extension
    // names only one by one; if the lookup yields null, the loop is skipped and the answer is no.
    auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(flavour::ProcAddress("glGetStringi"));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; getStringi && i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_ARB_clip_control") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool LoadFunctions()
{
    bool complete = true;
// A missing name does not stop the load, so a single run reports all that are missing.
#define D3D9_GL_LOAD(type, name)                                        \
    name = reinterpret_cast<type>(flavour::ProcAddress(#name));         \
    if (!name) {                                                        \
        std::fprintf(stderr, "Direct3D 9 over OpenGL: no %s\n", #name); \
        complete = false;                                               \
    }
    D3D9_GL_FUNCTIONS(D3D9_GL_LOAD)
    if (flavour::kOpenGLES) {
        D3D9_GL_ES_FUNCTIONS(D3D9_GL_LOAD)
    } else {
        D3D9_GL_DESKTOP_FUNCTIONS(D3D9_GL_LOAD)
    }
#undef D3D9_GL_LOAD
    // The order of the tests matters: HasClipControl calls glGetIntegerv, which may be null when
    // the load is incomplete.
    glClipControl = complete && !flavour::kOpenGLES && HasClipControl()
                        ? reinterpret_cast<PFNGLCLIPCONTROLPROC>(flavour::ProcAddress("glClipControl"))
                        : nullptr;
    return complete;
}

void CheckErrors([[maybe_unused]] const char* operation)
{
#ifndef NDEBUG
    // Each glGetError call returns and clears one flag, so several can be pending after one
    // operation.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        std::fprintf(stderr, "OpenGL error 0x%04X after %s\n", error, operation);
    }
#endif
}

void DiscardErrors([[maybe_unused]] const char* operation)
{
    // One flag per kind of error: a few calls clear them all. The bound
    // keeps a lost context, which may report forever, from holding us here.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            break;
        }
#ifndef NDEBUG
        std::fprintf(stderr, "OpenGL error 0x%04X pending before %s\n", error, operation);
#endif
    }
}

}  // namespace platform::d3d9::gl
