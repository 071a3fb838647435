/*
 * Makes what a test needs to draw with a real Direct3D 9 device: a plain window, the presentation
 * parameters for it, and the back buffer copied out as pixels. The window and parameters go into
 * the caller's CreateDevice call, and the finished device then goes to the read-back. The window
 * is the caller's to destroy.
 */
#include "RealDevice.h"

namespace platform::testing {

namespace {

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreatePlainWindow(const char* className, int width, int height)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);  // fails harmlessly when already registered
    return CreateWindowExA(0, className, className, WS_SYSMENU, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

D3DPRESENT_PARAMETERS ProgramPresentation(HWND window, UINT width, UINT height, D3DFORMAT depthFormat)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = depthFormat;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

HRESULT ReadBackThroughSurface(IDirect3DDevice9* device, UINT width, UINT height, std::vector<std::uint32_t>& pixels)
{
    // Emptied first, so a failed call leaves no pixels of an earlier frame behind.
    pixels.clear();
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked{};
    HRESULT result = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (SUCCEEDED(result)) {
        result = device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    }
    if (SUCCEEDED(result)) {
        result = device->GetRenderTargetData(backBuffer, copy);
    }
    if (SUCCEEDED(result)) {
        result = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    }
    if (SUCCEEDED(result)) {
        for (UINT y = 0; y < height; ++y) {
            // Pitch counts bytes and may exceed width * 4, so the row start is found in bytes
            // before the cast: with a pitch of 1024 and a width of 250, row 2 starts at byte 2048,
            // not 2000.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                     std::ptrdiff_t(y) * locked.Pitch);
            pixels.insert(pixels.end(), row, row + width);
        }
        copy->UnlockRect();
    }
    // Reached on failure too; a pointer still null marks a surface that was never obtained.
    if (copy) copy->Release();
    if (backBuffer) backBuffer->Release();
    return result;
}

}  // namespace platform::testing
