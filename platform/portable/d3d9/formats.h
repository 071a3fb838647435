// Direct3D 9 formats and vertex layouts, and how OpenGL stores them.
#pragma once

#include "d3d9_api.h"
#include "gl_functions.h"

namespace platform::d3d9 {

// How a texel format is uploaded. X formats read back with opaque alpha.
struct TextureFormat {
    D3DFORMAT format;
    UINT bytesPerTexel;
    GLenum internalFormat;
    GLenum uploadFormat;
    GLenum uploadType;
    bool opaqueAlpha;
};

// Null for a format that textures cannot have.
const TextureFormat* FindTextureFormat(D3DFORMAT format);

// Where the parts of a flexible-vertex-format vertex lie, in bytes.
struct VertexLayout {
    bool valid = false;
    bool pretransformed = false;  // XYZRHW: screen pixels and 1/w
    int diffuseOffset = -1;       // -1: absent
    int texCoordOffset = -1;      // first coordinate set, two floats
    UINT size = 0;
};

VertexLayout LayoutOf(DWORD fvf);

// Vertices needed for primitiveCount primitives of the type, 0 for an unknown type.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace platform::d3d9
