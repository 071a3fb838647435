#include "text/O_CTimer.h"

#include <cstdio>

O_CTimer::O_CTimer(D3DCOLOR textColour, float textX, float textY, UINT pointSize)
    : colour(textColour), x(textX), y(textY), fontPointSize(pointSize)
{
}

O_CTimer::~O_CTimer() { O_CTimer::Release(); }

bool O_CTimer::Init(IDirect3DDevice9* newDevice)
{
    O_CTimer::Release();
    device = newDevice;
    font = new CTextureFont("Times New Roman", fontPointSize, 0);
    if (font->BuildAtlas(device) != S_OK) return false;
    return font->CreateBatchResources() == S_OK;
}

void O_CTimer::Release()
{
    if (!font) return;
    font->ReleaseBatchResources();
    font->ReleaseAtlas();
    delete font;
    font = nullptr;
}

void O_CTimer::Update(float elapsedSeconds)
{
    elapsedSum = elapsedSum + elapsedSeconds;
    ++frameCount;
    if (elapsedSum >= 1.0f) {
        framesPerSecond = static_cast<float>(frameCount) / elapsedSum;
        // snprintf cuts a value too long for the field; rates up to 1000
        // always fit.
        const int written = std::snprintf(text, sizeof text, "%3.3f", static_cast<double>(framesPerSecond));
        if (written < 0) text[0] = '\0';
        elapsedSum = 0.0f;
        frameCount = 0;
    }
}

bool O_CTimer::Render()
{
    if (font) font->DrawString(x, y, colour, text, 0);
    return true;
}
