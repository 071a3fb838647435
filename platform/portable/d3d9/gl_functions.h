// The GL entry points the device uses, loaded through the flavour
// (gl_flavour.h) once a context exists. Calls read like plain GL:
// glClear(...), glDrawArrays(...).
#pragma once

#include <GL/glcorearb.h>

// Both flavours' GL has these (OpenGL 3.3 core and OpenGL ES 3.0 alike).
#define D3D9_GL_FUNCTIONS(X)                                                               \
    X(PFNGLGETERRORPROC, glGetError)                                                       \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                 \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                                     \
    X(PFNGLGETSTRINGPROC, glGetString)                                                     \
    X(PFNGLENABLEPROC, glEnable)                                                           \
    X(PFNGLDISABLEPROC, glDisable)                                                         \
    X(PFNGLVIEWPORTPROC, glViewport)                                                       \
    X(PFNGLSCISSORPROC, glScissor)                                                         \
    X(PFNGLCLEARPROC, glClear)                                                             \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                   \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                               \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                     \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                     \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                                 \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                     \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                     \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                             \
    X(PFNGLCULLFACEPROC, glCullFace)                                                       \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                     \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                 \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                   \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv) \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                   \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                         \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                   \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                         \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                           \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                         \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                       \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                 \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                       \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                   \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                             \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                   \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                   \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                             \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                         \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                         \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                       \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                           \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                           \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                 \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                             \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                   \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                             \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                             \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                 \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                           \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                 \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                     \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                                   \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                               \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                               \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                               \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                             \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                       \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                             \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                             \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                               \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                               \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                     \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                   \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                     \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                     \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                     \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                     \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                     \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                       \
    X(PFNGLFINISHPROC, glFinish)

// The desktop's own: WebGL2 has no double-precision depth calls, fill
// modes, sprite origin or buffer mapping. Loaded where !flavour::kOpenGLES,
// null elsewhere; the device calls them only where gl_flavour.h says so.
#define D3D9_GL_DESKTOP_FUNCTIONS(X)               \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)           \
    X(PFNGLDEPTHRANGEPROC, glDepthRange)           \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode)         \
    X(PFNGLPOINTPARAMETERIPROC, glPointParameteri) \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)   \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)

// The float depth calls, the only ones OpenGL ES has (OpenGL core has them
// from 4.1 only). Loaded where flavour::kOpenGLES, null elsewhere.
#define D3D9_GL_ES_FUNCTIONS(X)            \
    X(PFNGLCLEARDEPTHFPROC, glClearDepthf) \
    X(PFNGLDEPTHRANGEFPROC, glDepthRangef)

namespace platform::d3d9::gl {

#define D3D9_GL_DECLARE(type, name) extern type name;
D3D9_GL_FUNCTIONS(D3D9_GL_DECLARE)
D3D9_GL_DESKTOP_FUNCTIONS(D3D9_GL_DECLARE)
D3D9_GL_ES_FUNCTIONS(D3D9_GL_DECLARE)
#undef D3D9_GL_DECLARE

// Optional: null unless the context is OpenGL 4.5 or has ARB_clip_control.
// Never loaded in OpenGL ES: the page shows its window mirrored instead
// (flavour::kWindowShownMirrored), so it needs no clip origin.
extern PFNGLCLIPCONTROLPROC glClipControl;

// Loads the entry points of both lists and of the flavour's own for the
// current context; false if one is missing.
bool LoadFunctions();

// In builds with assertions: reports every pending GL error on stderr with
// the operation that raised it. Compiled out otherwise.
void CheckErrors(const char* operation);

// Clears GL's error flags in every build (reporting them as CheckErrors
// does), so that a check after the next calls sees only their errors.
void DiscardErrors(const char* operation);

}  // namespace platform::d3d9::gl
