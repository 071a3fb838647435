// A window of the demo's size and style whose back buffer holds four solid
// quarters (red, green / blue, white), presented until it is closed: where
// the quarters meet in the window shows how Present fits the back buffer
// into the client area.
#include "platform/direct3d9.h"
#include "platform/win32.h"

namespace {

// Escape and the close button end the same way: DestroyWindow sends WM_DESTROY, whose
// PostQuitMessage queues the WM_QUIT that stops the loop in WinMain.
LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
        return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "Quadrants";
    if (RegisterClassA(&windowClass) == 0) return 1;
    // Width and height here are the outer size, frame and caption included, so the client area is
    // smaller than the 800x600 back buffer and Present has to fit one into the other.
    HWND window = CreateWindowExA(0, "Quadrants", "Quadrants", WS_SYSMENU, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOW);

    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (direct3d == nullptr) return 1;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = kWidth;
    parameters.BackBufferHeight = kHeight;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    // DISCARD leaves the back buffer undefined after Present, which is why the loop clears all
    // four quarters again for each frame.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    const HRESULT created = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    // The device keeps its own reference to the Direct3D object, so this one can go before the
    // result is checked, and the failure path has nothing left to release.
    direct3d->Release();
    if (FAILED(created)) return 1;

    // Right and bottom edges are exclusive: the first quarter covers columns 0 to 399 and rows 0
    // to 299, and its neighbours start at 400 and 300, without gap or overlap.
    const struct {
        D3DRECT rect;
        D3DCOLOR colour;
    } quarters[] = {
        {{0, 0, kWidth / 2, kHeight / 2}, 0xFFFF0000},
        {{kWidth / 2, 0, kWidth, kHeight / 2}, 0xFF00FF00},
        {{0, kHeight / 2, kWidth / 2, kHeight}, 0xFF0000FF},
        {{kWidth / 2, kHeight / 2, kWidth, kHeight}, 0xFFFFFFFF},
    };
    // Zeroed because the loop tests msg.message before any message has been read.
    MSG msg{};
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            // Drains the queue before drawing; after WM_QUIT it leads straight to the loop test,
            // so no further frame is presented.
            continue;
        }
        for (const auto& quarter : quarters) {
            device->Clear(1, &quarter.rect, D3DCLEAR_TARGET, quarter.colour, 1.0f, 0);
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->Release();
    return 0;
}
