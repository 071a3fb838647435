#include "gl_functions.h"

#include "gl_flavour.h"

#include <cstdio>

namespace platform::d3d9::gl {

#define D3D9_GL_DEFINE(type, name) type name = nullptr;
D3D9_GL_FUNCTIONS(D3D9_GL_DEFINE)
#undef D3D9_GL_DEFINE

bool LoadFunctions()
{
    bool complete = true;
#define D3D9_GL_LOAD(type, name)                                            \
    name = reinterpret_cast<type>(flavour::ProcAddress(#name));            \
    if (!name) {                                                            \
        std::fprintf(stderr, "Direct3D 9 over OpenGL: no %s\n", #name);     \
        complete = false;                                                   \
    }
    D3D9_GL_FUNCTIONS(D3D9_GL_LOAD)
#undef D3D9_GL_LOAD
    return complete;
}

void CheckErrors([[maybe_unused]] const char* operation)
{
#ifndef NDEBUG
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        std::fprintf(stderr, "OpenGL error 0x%04X after %s\n", error, operation);
    }
#endif
}

}  // namespace platform::d3d9::gl
