// What tests may reach inside the portable layer, and nothing else does: in
// platform::seams, setters that each replace one outside dependency with a
// test's own function (an empty function restores the real one); in
// platform::d3d9, looks into a device of this layer (not part of Direct3D 9).
#pragma once

#include "d3d9/d3d9_api.h"
#include "gdi/gdi_api.h"
#include "window/win32_api.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::seams {

// --- window room (platform/portable/window) ---

// timeGetTime
void SetClock(std::function<DWORD()> clock);
// GetAsyncKeyState
void SetKeyState(std::function<SHORT(int virtualKey)> keyState);
// MessageBoxA: the box is neither shown nor written to standard error.
void SetMessageBox(std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)> messageBox);
// Called by every DefWindowProcA with its arguments, before it acts on them.
void SetDefWindowProcHook(std::function<void(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)> hook);
// Windows created from now on have no window-system window behind them:
// messages are still delivered to their procedure, nothing is shown.
void SetVirtualWindows(bool virtualWindows);
// Make RegisterClassA or CreateWindowExA fail (return 0 / null).
void SetWindowFailures(bool registerClassFails, bool createWindowFails);
// Queue a message as if the window system had posted it.
void PostTestMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Forget every class, window and queued message, and restore every window seam.
void ResetWindowSystem();

// --- device room (platform/portable/d3d9) ---

// Direct3DCreate9
void SetDirect3DCreate9(std::function<IDirect3D9*(UINT sdkVersion)> create);
// Called as every Present of a device of this layer returns, with what it
// returns: where a frame ends, for timing the program's own loop.
void SetPresentHook(std::function<void(IDirect3DDevice9* device, HRESULT result)> hook);

// --- GDI room (platform/portable/gdi) ---

// GetTextExtentPoint32A
void SetTextExtent(std::function<BOOL(HDC dc, LPCSTR text, int length, SIZE* size)> textExtent);
// ExtTextOutA
void SetTextOut(
    std::function<BOOL(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)>
        textOut);
// GetDeviceCaps(LOGPIXELSY) and the rest of GetDeviceCaps
void SetDeviceCaps(std::function<int(HDC dc, int index)> deviceCaps);
// Called by every CreateFontA with its arguments before the font is made;
// returning false makes that call fail (return null).
void SetCreateFontHook(std::function<bool(int height, int weight, DWORD italic, LPCSTR faceName)> hook);
// The pixels of the DIB section selected into a memory context (null if
// none), so that a text-out hook can paint known values into it.
void* SelectedBitmapBits(HDC dc);

}  // namespace platform::seams

namespace platform::d3d9 {

// The back buffer as it stands, ARGB pixels with rows top-down. False if the
// device is not one of this layer or its context is gone (d3d9/readback.cpp).
bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint32_t>& pixels, UINT* width, UINT* height);

// Whether the device draws straight into its window's framebuffer (true) or
// into a framebuffer object it blits from at Present (false).
bool DrawsIntoWindow(IDirect3DDevice9* device);

// How many fixed-function programs the device has built so far.
std::size_t CompiledProgramCount(IDirect3DDevice9* device);

// The desktop build only (its GL flavour): takes the device's context away
// as a browser can take a page's, and gives a new one back, with none of the
// old one's objects. The device is lost in between. False if it cannot be done.
bool TakeContextAway(IDirect3DDevice9* device);
bool GiveContextBack(IDirect3DDevice9* device);

}  // namespace platform::d3d9
