// The frame-rate counter: frames per second over windows of at least one
// second, drawn as text with its own glyph-atlas font.
#pragma once

#include "scene/CObject.h"
#include "text/CTextureFont.h"

class O_CTimer final : public CObject {
public:
    O_CTimer(D3DCOLOR colour, float x, float y, UINT fontPointSize);
    ~O_CTimer();
    O_CTimer(const O_CTimer&) = delete;
    O_CTimer& operator=(const O_CTimer&) = delete;

    bool Init(IDirect3DDevice9* device) override;
    void Release() override;
    void Update(float elapsedSeconds) override;
    bool Render() override;

    CTextureFont* font = nullptr;
    DWORD frameCount = 0;
    float elapsedSum = 0.0f;
    float framesPerSecond = 0.0f;
    char text[12] = {};
    D3DCOLOR colour;
    float x;
    float y;
    UINT fontPointSize;
};
