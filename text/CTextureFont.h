// A bitmap font: the printable ASCII glyphs of a GDI font rasterised once
// into one square texture, drawn as screen-space quads cut out of it.
#pragma once

#include "platform/direct3d9.h"
#include "platform/gdi.h"

// One corner of a glyph quad: pre-transformed position, colour, atlas uv.
struct FontVertex {
    float x;
    float y;
    float z;
    float rhw;
    D3DCOLOR colour;
    float tu;
    float tv;
};
static_assert(sizeof(FontVertex) == 28, "FontVertex is read by the device as 28-byte records");

class CTextureFont {
public:
    // Font flags (constructor)
    static constexpr DWORD FontBold = 1;
    static constexpr DWORD FontItalic = 2;
    static constexpr DWORD FontDepthTest = 4;
    // Drawing flags (DrawString)
    static constexpr DWORD DrawCentreX = 1;
    static constexpr DWORD DrawCentreY = 2;
    static constexpr DWORD DrawFiltered = 8;

    static constexpr DWORD VertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr UINT VertexBufferBytes = 9600;
    static constexpr UINT FirstChar = 32;
    static constexpr UINT LastChar = 126;

    CTextureFont(const char* faceName, UINT pointSize, DWORD fontFlags);
    ~CTextureFont();
    CTextureFont(const CTextureFont&) = delete;
    CTextureFont& operator=(const CTextureFont&) = delete;

    HRESULT BuildAtlas(IDirect3DDevice9* device);
    HRESULT CreateScaledFont(HDC dc, HFONT* font);
    HRESULT LayoutGlyphs(HDC dc, bool measureOnly);
    HRESULT ReleaseAtlas();

    HRESULT CreateBatchResources();
    HRESULT ReleaseBatchResources();
    HRESULT DrawString(float x, float y, D3DCOLOR colour, const char* text, DWORD flags);

    char faceName[80];
    UINT pointSize;
    DWORD fontFlags;
    IDirect3DDevice9* device;
    IDirect3DTexture9* atlas;
    IDirect3DVertexBuffer9* vertexBuffer;
    UINT atlasWidth;
    UINT atlasHeight;
    float sizeScale;
    float glyphRects[96][4];
    UINT glyphMargin;
    IDirect3DStateBlock9* callerStates;
    IDirect3DStateBlock9* textStates;
};
