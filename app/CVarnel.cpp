/*
 * Opens a window, creates a Direct3D 9 device for it and drives a scene through the virtual hooks
 * Setup, RenderFrame and Teardown. Run fixes the order: window and device first, then the scene,
 * the message loop, the scene's teardown and last the device's release. Window messages enter at
 * WindowProc, which finds the shell through g_shell and hands them to HandleMessage once the
 * window handle is known. That pointer is set while the window is being created and cleared by the
 * shell's destructor. The loop ends once WM_QUIT comes out of the queue.
 */
#include "app/CVarnel.h"

CVarnel* g_shell = nullptr;

namespace {

// The SDK version the program was built against, as Direct3DCreate9 expects it.
constexpr UINT kSdkVersion = 31;
constexpr char kClassName[] = "Direct3D9App";
constexpr char kErrorCaption[] = "Error";

void ShowFailure(LPCSTR text, LPCSTR caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

}  // namespace

CVarnel::CVarnel() { D3DXMatrixIdentity(&world); }

// The comparison spares a pointer that another shell has since taken.
CVarnel::~CVarnel()
{
    // The window procedure must not reach a shell that is gone.
    if (g_shell == this) g_shell = nullptr;
}

int CVarnel::Run(HINSTANCE instanceHandle, int windowWidth, int windowHeight, bool windowedMode)
{
    instance = instanceHandle;
    width = windowWidth;
    height = windowHeight;
    windowed = windowedMode;

    if (!InitD3D(D3DDEVTYPE_HAL)) {
        ShowFailure("InitD3D() - FAILED", kErrorCaption);
        return 0;
    }
    if (!Setup()) {
        ShowFailure("Setup() - FAILED", kErrorCaption);
        return 0;
    }
    RunMessageLoop();
    Teardown();
    device->Release();
    device = nullptr;
    return 0;
}

bool CVarnel::InitD3D(D3DDEVTYPE deviceType)
{
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    if (RegisterClassA(&windowClass) == 0) {
        ShowFailure("RegisterClass() - FAILED", kErrorCaption);
        return false;
    }

    // The last argument carries this shell to WM_NCCREATE. The window member stays null until the
    // call returns, which is how WindowProc recognises messages sent during creation.
    window = CreateWindowExA(0, kClassName, kClassName, WS_SYSMENU, 0, 0, width, height, nullptr, nullptr, instance,
                             this);
    if (window == nullptr) {
        ShowFailure("CreateWindow() - FAILED", kErrorCaption);
        return false;
    }
    // Both calls can send messages straight to WindowProc, so HandleMessage may run before there
    // is a device.
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    IDirect3D9* direct3d = Direct3DCreate9(kSdkVersion);
    if (direct3d == nullptr) {
        // A null caption makes the box show its default title, Error.
        ShowFailure("Direct3DCreate9() - FAILED", nullptr);
        return false;
    }

    // A failed query leaves the record zeroed: software vertex processing.
    D3DCAPS9 caps{};
    direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, deviceType, &caps);
    const DWORD behaviour = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                                 : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = static_cast<UINT>(width);
    parameters.BackBufferHeight = static_cast<UINT>(height);
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = windowed ? TRUE : FALSE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    // Present does not wait for the display's refresh, so the loop's millisecond clock sets the
    // ceiling of 1000 frames a second.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    HRESULT result = direct3d->CreateDevice(D3DADAPTER_DEFAULT, deviceType, window, behaviour, &parameters, &device);
    if (FAILED(result)) {
        // No 24-bit depth with stencil here: a 16-bit depth buffer will do.
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        result = direct3d->CreateDevice(D3DADAPTER_DEFAULT, deviceType, window, behaviour, &parameters, &device);
        if (FAILED(result)) {
            direct3d->Release();
            ShowFailure("CreateDevice() - FAILED", kErrorCaption);
            return false;
        }
    }
    // The device keeps its own reference to this object, so the local one can go.
    direct3d->Release();
    return true;
}

int CVarnel::RunMessageLoop()
{
    MSG msg{};
    // Read after Setup, so loading time does not count towards the first frame.
    DWORD last = timeGetTime();
    while (msg.message != WM_QUIT) {
        // Waiting messages come before frames, one each pass. WM_QUIT also arrives here, and the
        // jump back to the loop test keeps a frame from following it.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        const DWORD now = timeGetTime();
        // Unsigned difference read as signed: correct across the clock's wrap.
        const LONG delta = static_cast<LONG>(now - last);
        // From 0xFFFFFFF0 to 0x00000010 the difference is 32. A zero difference draws nothing and
        // leaves last alone, so no time is lost; 16 ms reaches RenderFrame as 0.016 s.
        if (delta > 0) {
            last = now;
            RenderFrame(static_cast<float>(delta) * 0.001f);
        }
    }
    return static_cast<int>(msg.wParam);
}

LRESULT CVarnel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
        // Destroying the window sends WM_DESTROY back through here; that posts WM_QUIT and so ends
        // RunMessageLoop.
        if (wParam == VK_ESCAPE) DestroyWindow(window);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void CVarnel::ApplyWorld() { device->SetTransform(D3DTS_WORLD, &world); }

// Without an override the shell shows an empty black frame.
bool CVarnel::RenderFrame(float)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return true;
}

bool CVarnel::Setup() { return true; }

void CVarnel::Teardown() {}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETMINMAXINFO:
        // Arrives before WM_NCCREATE, while the shell pointer may be unset.
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCCREATE:
        g_shell = static_cast<CVarnel*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // The default answer is nonzero, which lets creation go on; returning 0 would make
        // CreateWindowExA fail.
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        // Only a stray message with no shell alive gets here unclaimed.
        if (g_shell == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
        // Inside CreateWindowExA the shell has no handle yet: the messages of
        // creation (WM_NCCALCSIZE, which gives the window its frame, among
        // them) need the real one for their default processing.
        if (g_shell->window == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
        return g_shell->HandleMessage(message, wParam, lParam);
    }
}
