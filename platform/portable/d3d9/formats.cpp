/*
 * Stateless lookups that turn Direct3D 9 descriptions into what OpenGL calls need. A texel format
 * is searched for in a fixed table, an FVF code is walked once in the order its fields lie in a
 * vertex, and a primitive count becomes a vertex count. Failure shows in the result: null, a
 * layout left invalid, or 0.
 */
#include "formats.h"

namespace platform::d3d9 {

namespace {

// The position bits without D3DFVF_XYZW, which is not drawn.
constexpr DWORD kPositionMask = 0x00E;

// The _REV types put the first component, blue, in the lowest bits, where the ARGB words have it.
// R5G6B5 has red in the top bits and so takes GL_RGB with the plain type.
const TextureFormat kTextureFormats[] = {
    {D3DFMT_A8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false},
    {D3DFMT_X8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true},
    {D3DFMT_R8G8B8, 3, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, true},
    {D3DFMT_A4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false},
    {D3DFMT_A1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false},
    {D3DFMT_X1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true},
    {D3DFMT_R5G6B5, 2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true},
};

}  // namespace

const TextureFormat* FindTextureFormat(D3DFORMAT format)
{
    for (const TextureFormat& candidate : kTextureFormats) {
        if (candidate.format == format) {
            return &candidate;
        }
    }
    return nullptr;
}

VertexLayout LayoutOf(DWORD fvf)
{
    VertexLayout layout;
    UINT offset = 0;
    switch (fvf & kPositionMask) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW:
        layout.pretransformed = true;
        offset = 16;
        break;
    default: return layout;  // blended positions are not drawn
    }
    // Fields that VertexLayout does not record must still move the offset. XYZ, NORMAL and DIFFUSE
    // together put the colour at 12 + 12 = 24 and make the size 28.
    if (fvf & D3DFVF_NORMAL) {
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        offset += 4;
    }
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (DWORD set = 0; set < texCount; ++set) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr UINT kFloats[4] = {2, 3, 4, 1};
        const UINT floats = kFloats[(fvf >> (16 + 2 * set)) & 3];
        // A first set of one float counts towards the size but leaves texCoordOffset at -1.
        if (set == 0 && floats >= 2) {
            layout.texCoordOffset = static_cast<int>(offset);
        }
        offset += 4 * floats;
    }
    layout.size = offset;
    layout.valid = true;
    return layout;
}

UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    // Strips and fans add a constant, so without this test zero primitives would still ask for one
    // or two vertices.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    }
    return 0;
}

}  // namespace platform::d3d9
