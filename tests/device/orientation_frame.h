// The orientation frame: red at the top-left (columns 0-15, rows 0-7); a
// 2 x 2 texture (green, blue on its first row; yellow, cyan on its second) on
// a quad (columns 24-39, rows 8-23) and on a sprite of 16 pixels (columns
// 45-60, rows 25-40), each quarter 8 x 8. The device tests read it back
// (device_pixel_tests.cpp); the page of tests/web/present_page.cpp presents
// it and its script looks at the same probes on screen.
#pragma once

#include "platform/direct3d9.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace orientation {

constexpr unsigned kWidth = 64;
constexpr unsigned kHeight = 48;

struct Probe {
    const char* what;
    unsigned x, y;
    std::uint32_t rgb;
};
constexpr Probe kProbes[] = {
    {"red block at the top-left", 4, 4, 0xFF0000},          {"black right of it", 60, 4, 0x000000},
    {"quad texture, first row, left", 28, 12, 0x00FF00},    {"quad texture, first row, right", 36, 12, 0x0000FF},
    {"quad texture, second row, left", 28, 20, 0xFFFF00},   {"quad texture, second row, right", 36, 20, 0x00FFFF},
    {"sprite texture, first row, left", 48, 28, 0x00FF00},  {"sprite texture, first row, right", 57, 28, 0x0000FF},
    {"sprite texture, second row, left", 48, 37, 0xFFFF00}, {"sprite texture, second row, right", 57, 37, 0x00FFFF},
};

struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// The 2 x 2 texture of the frame; null if it cannot be made.
inline IDirect3DTexture9* MakeQuarterTexture(IDirect3DDevice9* device)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        const std::uint32_t rows[2][2] = {{0xFF00FF00, 0xFF0000FF}, {0xFFFFFF00, 0xFF00FFFF}};
        for (int y = 0; y < 2; ++y) {
            std::memcpy(static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch, rows[y], sizeof rows[y]);
        }
        texture->UnlockRect(0);
    }
    return texture;
}

// Draws screen vertices from a buffer of their own, inside a scene.
inline void DrawVertices(IDirect3DDevice9* device, const std::vector<ScreenVertex>& vertices, D3DPRIMITIVETYPE type,
                         UINT primitives)
{
    const UINT bytes = UINT(vertices.size() * sizeof(ScreenVertex));
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                          nullptr))) {
        return;
    }
    void* data = nullptr;
    if (SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
        std::memcpy(data, vertices.data(), bytes);
        buffer->Unlock();
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        device->BeginScene();
        device->DrawPrimitive(type, 0, primitives);
        device->EndScene();
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Draws the frame on a back buffer of kWidth x kHeight, setting the states it
// needs: the texture modulated by the vertex colour, point sampled.
inline void Draw(IDirect3DDevice9* device, IDirect3DTexture9* quarters)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetTexture(0, nullptr);
    // Corners on pixel edges (Direct3D's -0.5), texture rows top-down.
    const auto quad = [](float l, float t, float r, float b, D3DCOLOR colour) {
        l -= 0.5f, t -= 0.5f, r -= 0.5f, b -= 0.5f;
        return std::vector<ScreenVertex>{{l, b, 0.5f, 1, colour, 0, 1}, {l, t, 0.5f, 1, colour, 0, 0},
                                         {r, b, 0.5f, 1, colour, 1, 1}, {r, t, 0.5f, 1, colour, 1, 0},
                                         {r, b, 0.5f, 1, colour, 1, 1}, {l, t, 0.5f, 1, colour, 0, 0}};
    };
    DrawVertices(device, quad(0, 0, 16, 8, 0xFFFF0000), D3DPT_TRIANGLELIST, 2);
    device->SetTexture(0, quarters);
    DrawVertices(device, quad(24, 8, 40, 24, 0xFFFFFFFF), D3DPT_TRIANGLELIST, 2);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    const float size = 16.0f;
    DWORD sizeBits;
    std::memcpy(&sizeBits, &size, sizeof sizeBits);
    device->SetRenderState(D3DRS_POINTSIZE, sizeBits);
    DrawVertices(device, {{52.5f, 32.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0}}, D3DPT_POINTLIST, 1);
}

}  // namespace orientation
