// What the device room needs from the OpenGL it runs on, where flavours of
// OpenGL differ. Each platform's folder implements all of it in one file:
//   platform/desktop/d3d9/gl_flavour_desktop.cpp   OpenGL 3.3 core through an
//                                                  SDL window (GLSL 3.30)
//   platform/web/d3d9/gl_flavour_webgl2.cpp        WebGL2 on a page's canvas
//                                                  (OpenGL ES 3.0, GLSL ES 3.00)
// Each platform's CMake builds its own into the room, so these are plain
// functions and constants: nothing is chosen at run time.
//
// The device is written against the GL both flavours have (gl_functions.h's
// first list). Every difference is named here, and the device calls it where
// the difference matters; a flavour's ProcAddress hands out the platform's
// own entry points and nothing else. The differences:
//   - context and presentation: find the window and its size, create a
//     context for it (current on return), make it current again, delete it,
//     the size of the window's framebuffer, the swap interval, showing the
//     finished frame (a swap, or nothing where the page shows it itself),
//     whether the frame must be made opaque first, and the display mode;
//   - entry points: the address of a GL function by name, and which
//     dialect's own entry points gl_functions.h loads (kOpenGLES);
//   - the shader dialect: the first lines of every generated vertex and
//     fragment shader (version line, default precisions), and how a vertex
//     colour is read (a GL that cannot reorder components swizzles in the
//     shader); the rest of the generated text is valid GLSL 3.30 core and
//     GLSL ES 3.00 alike;
//   - fixed state: depth clear and range, fill modes, the sprite origin,
//     the program point size switch, names the queries take;
//   - texels: uploads and read-back in Direct3D's byte orders (GL_BGRA,
//     GL_BGR), and whether a texture swizzle keeps an X format's alpha one;
//   - the buffer upload: sending a written range of a vertex buffer's
//     CPU-side copy to its GL buffer.
// glClipControl is used where the desktop's GL has it (gl_functions.h);
// without it the device draws into the window only where the window is
// shown mirrored. No flavour needs a border colour: the device refuses
// D3DTADDRESS_BORDER.
#pragma once

#include "d3d9_api.h"
#include "gl_functions.h"

#include <cstdint>

namespace platform::d3d9::flavour {

// ---------------------------------------------------------------- context and presentation

// D3D_OK with the size of the window's client area when `window` is a window
// the device can draw into; D3DERR_NOTAVAILABLE when there is no display,
// D3DERR_INVALIDCALL when the handle is not such a window.
HRESULT CheckWindow(HWND window, int* width, int* height);

// A GL context for drawing into `window`, current on return; null if none
// can be made (the reason is written to standard error).
void* CreateContext(HWND window);

// Makes `context` current for `window` unless it already is; false when it
// cannot be (the window, and with it the context's surface, has gone).
bool MakeCurrent(HWND window, void* context);

// Releases the context, current or not.
void DeleteContext(void* context);

// The size in pixels of the window's own framebuffer; false once the window
// has gone.
bool DrawableSize(HWND window, int* width, int* height);

// Presentation waits for the display's refresh (true) or not. A flavour or a
// window system may ignore it.
void SetSwapInterval(bool waitForRefresh);

// Shows what has been drawn into the window's framebuffer.
void PresentWindow(HWND window);

// A context can be lost and given back (a page's WebGL context: GPU resets,
// too many contexts, a tab put away). While it is lost nothing drawn reaches
// the window; once given back it has none of its objects and a new context's
// state. A flavour whose contexts are never lost answers false and 0.
bool ContextLost(void* context);
// How many times the context has been given back after a loss.
unsigned ContextRestorations(void* context);
// A Present while the context is lost, for now or (`forGood`) for ever:
// nothing is shown, but the flavour may hold the caller as long as a shown
// frame would, so that a program presenting in a loop does not spin.
void PresentWhileLost(HWND window, bool forGood);

// The width, height and refresh rate of the display the window is on, in
// *mode; false, with *mode untouched, if they cannot be learnt.
bool DisplayMode(HWND window, D3DDISPLAYMODE* mode);

// Whether the window composites the frame by its alpha (a page's canvas),
// where a desktop window ignores it: the device then writes alpha one over
// the finished frame before PresentWindow.
extern const bool kOpaqueFrameOnPresent;

// ---------------------------------------------------------------- entry points

// The address of a GL function of the current context, as the platform
// gives it; null if absent.
void* ProcAddress(const char* name);

// Whether the GL is OpenGL ES 3.0 (WebGL2) rather than OpenGL 3.3 core: it
// picks which dialect's own entry points gl_functions.h loads.
extern const bool kOpenGLES;

// ---------------------------------------------------------------- shader dialect

// The first lines of every generated shader of each stage.
extern const char kVertexShaderPreamble[];
extern const char kFragmentShaderPreamble[];

// How a vertex's D3DCOLOR (bytes B, G, R, A in memory) reaches the vertex
// stage: the component count given to glVertexAttribPointer (GL_BGRA where
// the GL can reorder, else 4) and the swizzle that makes the attribute RGBA.
extern const GLint kDiffuseComponents;
extern const char kDiffuseSwizzle[];

// Whether lines and points can fill polygons (glPolygonMode). Where they
// cannot (OpenGL ES has solid fill only, and no glPolygonMode), the device
// refuses the wireframe and point fill modes rather than drawing them solid.
extern const bool kPolygonModes;

// Whether the window shows its framebuffer upside down, row 0 at the top (a
// page can show a canvas mirrored). The device then draws into the window as
// into its object, top row at GL's row 0, which needs no clip control.
extern const bool kWindowShownMirrored;

// Whether GL_POINT_SPRITE_COORD_ORIGIN can be set (glPointParameteri).
// Where it cannot (OpenGL ES keeps the origin at the upper left), the device
// flips the sprite's t in the fragment stage when it draws into its object.
extern const bool kSpriteOriginSettable;

// ---------------------------------------------------------------- fixed state

// glClearDepth and glDepthRange: OpenGL ES has only the float forms.
void ClearDepth(GLfloat depth);
void DepthRange(GLfloat nearZ, GLfloat farZ);

// Whether GL_PROGRAM_POINT_SIZE must be enabled for the vertex stage to size
// points. OpenGL ES always takes the size from the shader and has no switch.
extern const bool kProgramPointSize;

// The name glGetFloatv takes for the range of point sizes: OpenGL ES has
// only the aliased one.
extern const GLenum kPointSizeRangeName;

// The name of the window framebuffer's colour buffer for
// glGetFramebufferAttachmentParameteriv (OpenGL ES: GL_BACK).
extern const GLenum kWindowColourAttachment;

// ---------------------------------------------------------------- texels

// Whether GL_TEXTURE_SWIZZLE_A can make a texture's alpha read as one.
// Without it (WebGL2) an X format's alpha is written opaque on upload.
extern const bool kTextureSwizzle;

// Uploads the whole of `level` of the GL_TEXTURE_2D bound to the upload
// unit, as glTexImage2D (DefineTexels) or glTexSubImage2D (UploadTexels) do,
// from texels in `format` and `type` as formats.cpp gives them. OpenGL
// takes GL_BGRA and GL_BGR as they are; OpenGL ES has neither, and the page
// converts them on the CPU. `opaque`: write alpha one (asked only where
// there is no kTextureSwizzle).
void DefineTexels(GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  const void* texels, bool opaque);
void UploadTexels(GLint level, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* texels,
                  bool opaque);

// Reads a rectangle of the bound read framebuffer as D3DCOLORs (bytes B, G,
// R, A in memory), rows bottom up as GL gives them. OpenGL reads GL_BGRA
// itself; OpenGL ES reads RGBA and the page swaps the bytes.
void ReadTexels(GLint x, GLint y, GLsizei width, GLsizei height, std::uint32_t* pixels);

// ---------------------------------------------------------------- buffer upload

// Sends bytes [offset, offset + size) of `copy`, the CPU-side copy of a
// vertex buffer of `length` bytes created with `usage`, to the GL buffer
// bound to GL_ARRAY_BUFFER. D3DLOCK_DISCARD in `lockFlags` gives the buffer
// fresh storage first; D3DLOCK_NOOVERWRITE lets it skip waiting for draws
// that still read the buffer.
void UploadVertices(const BYTE* copy, UINT length, UINT offset, UINT size, DWORD lockFlags, GLenum usage);

}  // namespace platform::d3d9::flavour
