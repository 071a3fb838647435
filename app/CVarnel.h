#pragma once

#include "platform/d3dx.h"
#include "platform/direct3d9.h"
#include "platform/win32.h"

// The application shell: owns the one window and the one device, pumps
// messages and calls RenderFrame with the elapsed seconds whenever the queue
// is empty and the millisecond clock has moved on. A derived scene overrides
// RenderFrame, Setup and Teardown.
class CVarnel {
public:
    CVarnel();

    // The whole life of the application; returns 0 in every case.
    int Run(HINSTANCE instance, int width, int height, bool windowed);
    bool InitD3D(D3DDEVTYPE deviceType);
    // Returns the wParam of WM_QUIT.
    int RunMessageLoop();

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void ApplyWorld();
    virtual bool RenderFrame(float elapsedSeconds);
    virtual bool Setup();
    virtual void Teardown();

protected:
    // Never deleted through a base pointer: the scene lives on WinMain's stack.
    ~CVarnel();

public:
    D3DXMATRIX world;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
    HINSTANCE instance = nullptr;
    int width = 0;
    int height = 0;
    bool windowed = false;
};

// The window procedure of the "Direct3D9App" class.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The one shell of the process, set on WM_NCCREATE; the window procedure
// reaches it through this pointer.
extern CVarnel* g_shell;
