#include "text/CTextureFont.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// A font that no longer fits after shrinking to one pixel cannot fit at all.
// The atlas never doubles past this size; no real glyph set needs it.
constexpr UINT LargestDoubledAtlas = 0x40000000u;

// Flush after this many vertices (50 glyphs), well inside the buffer's 342.
constexpr UINT BatchVertexLimit = 294;

// 0.3f times the height, rounded to float, then up: 10 x 0.3f lies a hair
// above 3 and rounds to 3.0f, 50 x 0.3f a hair above 15 and rounds to
// 15.000001f. The product of two floats is exact in a double and in x87's
// 80-bit registers, so the store through a volatile float rounds it once,
// the same with SSE as with x87.
UINT MarginForHeight(LONG height)
{
    volatile float product = static_cast<float>(height) * 0.3f;
    return static_cast<UINT>(std::ceil(product));
}

template <class Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Pixel height of the font at the current scale: pointSize at the context's
// vertical resolution, shrunk by sizeScale.
int ScaledPixelHeight(const CTextureFont& font, HDC dc)
{
    const int dotsPerInch = static_cast<int>(static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * font.sizeScale);
    return MulDiv(static_cast<int>(font.pointSize), dotsPerInch, 72);
}

// The GDI objects of one atlas build, released together on every exit.
struct BuildContext {
    HDC dc = nullptr;
    HGDIOBJ previousFont = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    const DWORD* pixels = nullptr;
    IDirect3DTexture9* lockedAtlas = nullptr;
};

void EndBuild(BuildContext& build)
{
    if (build.lockedAtlas) build.lockedAtlas->UnlockRect(0);
    if (build.previousBitmap) SelectObject(build.dc, build.previousBitmap);
    if (build.previousFont) SelectObject(build.dc, build.previousFont);
    if (build.bitmap) DeleteObject(build.bitmap);
    if (build.font) DeleteObject(build.font);
    DeleteDC(build.dc);
}

// Replaces the context's font with a freshly scaled one.
HRESULT SelectScaledFont(CTextureFont& font, BuildContext& build)
{
    if (build.font) {
        SelectObject(build.dc, build.previousFont);
        DeleteObject(build.font);
        build.font = nullptr;
        build.previousFont = nullptr;
    }
    const HRESULT hr = font.CreateScaledFont(build.dc, &build.font);
    if (hr != S_OK) return hr;
    build.previousFont = SelectObject(build.dc, build.font);
    return S_OK;
}

// Measures at growing power-of-two sizes, then shrinks the font while the
// glyphs do not fit the device's largest texture.
HRESULT SizeAtlas(CTextureFont& font, BuildContext& build)
{
    font.atlasWidth = font.atlasHeight = 128;
    HRESULT hr = font.LayoutGlyphs(build.dc, true);
    while (hr == D3DERR_MOREDATA) {
        if (font.atlasWidth >= LargestDoubledAtlas) return E_FAIL;
        font.atlasWidth *= 2;
        font.atlasHeight *= 2;
        hr = font.LayoutGlyphs(build.dc, true);
    }
    if (hr != S_OK) return hr;

    D3DCAPS9 caps{};
    font.device->GetDeviceCaps(&caps);
    if (font.atlasWidth <= caps.MaxTextureWidth) return S_OK;

    font.sizeScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(font.atlasWidth);
    font.atlasWidth = font.atlasHeight = caps.MaxTextureWidth;
    for (bool first = true;; first = false) {
        if (!first) font.sizeScale = font.sizeScale * 0.9f;
        // The scale has no lower bound of its own: once the font would be
        // less than a pixel high, shrinking further cannot help.
        if (ScaledPixelHeight(font, build.dc) <= 0) return E_FAIL;
        hr = SelectScaledFont(font, build);
        if (hr != S_OK) return hr;
        hr = font.LayoutGlyphs(build.dc, true);
        if (hr != D3DERR_MOREDATA) return hr;
    }
}

// Grey levels of the white-on-black bitmap become the alpha of white texels.
void ConvertToTexels(const CTextureFont& font, const DWORD* pixels, const D3DLOCKED_RECT& locked)
{
    BYTE* row = static_cast<BYTE*>(locked.pBits);
    for (UINT y = 0; y < font.atlasHeight; ++y, row += locked.Pitch) {
        WORD* texels = reinterpret_cast<WORD*>(row);
        const DWORD* source = pixels + static_cast<size_t>(y) * font.atlasWidth;
        for (UINT x = 0; x < font.atlasWidth; ++x) {
            const WORD alpha = static_cast<WORD>((source[x] >> 4) & 0xF);
            texels[x] = alpha == 0 ? WORD{0} : static_cast<WORD>((alpha << 12) | 0x0FFF);
        }
    }
}

HRESULT PaintAtlas(CTextureFont& font, BuildContext& build)
{
    HRESULT hr = SelectScaledFont(font, build);
    if (hr != S_OK) return hr;
    hr = SizeAtlas(font, build);
    if (hr != S_OK) return hr;

    hr = font.device->CreateTexture(font.atlasWidth, font.atlasHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                    &font.atlas, nullptr);
    if (hr != S_OK) return hr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(font.atlasWidth);
    info.bmiHeader.biHeight = -static_cast<LONG>(font.atlasHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    build.bitmap = CreateDIBSection(build.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!build.bitmap || !bits) return E_FAIL;
    build.pixels = static_cast<const DWORD*>(bits);
    build.previousBitmap = SelectObject(build.dc, build.bitmap);

    SetTextColor(build.dc, RGB(255, 255, 255));
    SetBkColor(build.dc, 0);
    SetTextAlign(build.dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);

    hr = font.LayoutGlyphs(build.dc, false);
    if (hr != S_OK) return hr;

    D3DLOCKED_RECT locked{};
    if (FAILED(font.atlas->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return E_FAIL;
    build.lockedAtlas = font.atlas;
    ConvertToTexels(font, build.pixels, locked);
    return S_OK;
}

void WriteQuad(FontVertex* v, float x, float y, float w, float h, D3DCOLOR colour, const float* rect)
{
    const float left = x - 0.5f;
    const float right = (x + w) - 0.5f;
    const float top = y - 0.5f;
    const float bottom = (y + h) - 0.5f;
    const float uLeft = rect[0], vTop = rect[1], uRight = rect[2], vBottom = rect[3];
    v[0] = {left, bottom, 0.9f, 1.0f, colour, uLeft, vBottom};
    v[1] = {left, top, 0.9f, 1.0f, colour, uLeft, vTop};
    v[2] = {right, bottom, 0.9f, 1.0f, colour, uRight, vBottom};
    v[3] = {right, top, 0.9f, 1.0f, colour, uRight, vTop};
    v[4] = {right, bottom, 0.9f, 1.0f, colour, uRight, vBottom};
    v[5] = {left, top, 0.9f, 1.0f, colour, uLeft, vTop};
}

// Character 127 has no glyph in the atlas (only 32..126 are rasterised), so
// it is skipped like a control byte: no quad and no pen movement.
bool HasGlyph(unsigned char ch) { return ch >= CTextureFont::FirstChar && ch <= CTextureFont::LastChar; }

// Whether the device can alpha-blend into its render target. Only a
// format check that says no turns blending off.
bool BlendingSupported(IDirect3DDevice9* device)
{
    IDirect3D9* direct3d = nullptr;
    if (FAILED(device->GetDirect3D(&direct3d)) || !direct3d) return true;
    bool supported = true;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(0, &mode);
    IDirect3DSurface9* target = nullptr;
    if (SUCCEEDED(device->GetRenderTarget(0, &target)) && target) {
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        if (FAILED(direct3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, mode.Format,
                                               D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                               D3DRTYPE_SURFACE, desc.Format)))
            supported = false;
        target->Release();
    }
    direct3d->Release();
    return supported;
}

void SetTextStates(IDirect3DDevice9* device, IDirect3DTexture9* atlas, DWORD fontFlags, bool blending)
{
    device->SetTexture(0, atlas);
    device->SetRenderState(D3DRS_ZENABLE, (fontFlags & CTextureFont::FontDepthTest) ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blending ? TRUE : FALSE);
    if (blending) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 8);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

}  // namespace

CTextureFont::CTextureFont(const char* name, UINT size, DWORD flags)
    : faceName{},
      pointSize(size),
      fontFlags(flags),
      device(nullptr),
      atlas(nullptr),
      vertexBuffer(nullptr),
      atlasWidth(0),
      atlasHeight(0),
      sizeScale(1.0f),
      glyphRects{},
      glyphMargin(0),
      callerStates(nullptr),
      textStates(nullptr)
{
    if (name) std::strncpy(faceName, name, sizeof faceName - 1);
}

CTextureFont::~CTextureFont()
{
    ReleaseBatchResources();
    ReleaseAtlas();
}

HRESULT CTextureFont::CreateScaledFont(HDC dc, HFONT* font)
{
    const int height = ScaledPixelHeight(*this, dc);
    *font = CreateFontA(-height, 0, 0, 0, (fontFlags & FontBold) ? FW_BOLD : FW_NORMAL,
                        (fontFlags & FontItalic) ? 1 : 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName);
    return *font ? S_OK : E_FAIL;
}

HRESULT CTextureFont::LayoutGlyphs(HDC dc, bool measureOnly)
{
    SIZE extent{};
    if (!GetTextExtentPoint32A(dc, "x", 1, &extent)) return E_FAIL;
    glyphMargin = MarginForHeight(extent.cy);

    const LONG width = static_cast<LONG>(atlasWidth);
    const LONG height = static_cast<LONG>(atlasHeight);
    const LONG gap = static_cast<LONG>(glyphMargin);
    LONG x = gap;
    LONG y = 0;
    for (UINT code = FirstChar; code <= LastChar; ++code) {
        const char ch = static_cast<char>(code);
        if (!GetTextExtentPoint32A(dc, &ch, 1, &extent)) return E_FAIL;
        if (x + extent.cx + gap > width) {
            x = gap;
            y += extent.cy + 1;
        }
        if (y + extent.cy > height) return D3DERR_MOREDATA;
        if (!measureOnly) {
            if (!ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, &ch, 1, nullptr)) return E_FAIL;
            float* rect = glyphRects[code - FirstChar];
            rect[0] = static_cast<float>(static_cast<double>(x - gap) / width);
            rect[1] = static_cast<float>(static_cast<double>(y) / height);
            rect[2] = static_cast<float>(static_cast<double>(x + extent.cx + gap) / width);
            rect[3] = static_cast<float>(static_cast<double>(y + extent.cy) / height);
        }
        x += extent.cx + 2 * gap;
    }
    return S_OK;
}

HRESULT CTextureFont::BuildAtlas(IDirect3DDevice9* newDevice)
{
    sizeScale = 1.0f;
    device = newDevice;
    if (!device) return E_FAIL;

    BuildContext build;
    build.dc = CreateCompatibleDC(nullptr);
    if (!build.dc) return E_FAIL;
    SetMapMode(build.dc, MM_TEXT);
    const HRESULT hr = PaintAtlas(*this, build);
    EndBuild(build);
    return hr;
}

HRESULT CTextureFont::ReleaseAtlas()
{
    ReleaseAndClear(atlas);
    device = nullptr;
    return S_OK;
}

HRESULT CTextureFont::CreateBatchResources()
{
    if (!device) return E_FAIL;
    const HRESULT hr = device->CreateVertexBuffer(VertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                  D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) return hr;

    const bool blending = BlendingSupported(device);
    // Both blocks record the same list: callerStates is re-captured before
    // each draw, textStates keeps the values the text needs.
    for (IDirect3DStateBlock9** block : {&callerStates, &textStates}) {
        device->BeginStateBlock();
        SetTextStates(device, atlas, fontFlags, blending);
        device->EndStateBlock(block);
    }
    return S_OK;
}

HRESULT CTextureFont::ReleaseBatchResources()
{
    ReleaseAndClear(vertexBuffer);
    ReleaseAndClear(callerStates);
    ReleaseAndClear(textStates);
    return S_OK;
}

HRESULT CTextureFont::DrawString(float x, float y, D3DCOLOR colour, const char* text, DWORD flags)
{
    if (!device) return E_FAIL;
    // Never called without the drawing resources; refuse rather than crash.
    if (!vertexBuffer || !callerStates || !textStates) return E_FAIL;
    if (!text) text = "";

    callerStates->Capture();
    textStates->Apply();
    device->SetFVF(VertexFormat);
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(FontVertex));
    if (flags & DrawFiltered) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }

    const float width = static_cast<float>(atlasWidth);
    const float height = static_cast<float>(atlasHeight);
    const float margins = static_cast<float>(2 * glyphMargin);
    const float lineHeight = (glyphRects[0][3] - glyphRects[0][1]) * height;

    if (flags & DrawCentreX) {
        D3DVIEWPORT9 viewport{};
        device->GetViewport(&viewport);
        float lineWidth = 0.0f;
        for (const char* p = text; *p && *p != '\n'; ++p) {
            const unsigned char ch = static_cast<unsigned char>(*p);
            if (!HasGlyph(ch)) continue;
            const float* rect = glyphRects[ch - FirstChar];
            const float w = (rect[2] - rect[0]) * width / sizeScale;
            lineWidth = lineWidth + (w - margins);
        }
        x = (static_cast<float>(viewport.Width) - lineWidth) * 0.5f;
    }
    if (flags & DrawCentreY) {
        D3DVIEWPORT9 viewport{};
        device->GetViewport(&viewport);
        y = (static_cast<float>(viewport.Height) - lineHeight) * 0.5f;
    }

    x = x - static_cast<float>(glyphMargin);
    const float lineStart = x;

    HRESULT result = S_OK;
    void* locked = nullptr;
    // A failed lock gives no memory to write: the text is dropped from that
    // point on, nothing is drawn from the failed batch, and the call reports
    // E_FAIL after restoring the caller's states as usual.
    if (FAILED(vertexBuffer->Lock(0, 0, &locked, D3DLOCK_DISCARD)) || !locked) {
        locked = nullptr;
        result = E_FAIL;
    }
    FontVertex* vertex = static_cast<FontVertex*>(locked);
    UINT triangles = 0;

    for (const char* p = text; vertex && *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '\n') {
            x = lineStart;
            y = y + lineHeight;
        }
        if (!HasGlyph(ch)) continue;
        const float* rect = glyphRects[ch - FirstChar];
        const float w = (rect[2] - rect[0]) * width / sizeScale;
        const float h = (rect[3] - rect[1]) * height / sizeScale;
        if (ch != ' ') {
            WriteQuad(vertex, x, y, w, h, colour, rect);
            vertex += 6;
            triangles += 2;
            if (triangles * 3 > BatchVertexLimit) {
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                triangles = 0;
                if (FAILED(vertexBuffer->Lock(0, 0, &locked, D3DLOCK_DISCARD)) || !locked) locked = nullptr;
                vertex = static_cast<FontVertex*>(locked);
                if (!vertex) result = E_FAIL;
            }
        }
        x = x + (w - margins);
    }

    if (vertex) {
        vertexBuffer->Unlock();
        if (triangles > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    }
    callerStates->Apply();
    return result;
}
