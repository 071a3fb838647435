// Test seams of the portable layer. Each setter replaces one outside
// dependency with a test's own function; passing an empty function restores
// the real one. Only tests use this header.
#pragma once

#include "d3d9/d3d9_api.h"
#include "gdi/gdi_api.h"
#include "window/win32_api.h"

#include <functional>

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

// --- GDI room (platform/portable/gdi) ---

// GetTextExtentPoint32A
void SetTextExtent(std::function<BOOL(HDC dc, LPCSTR text, int length, SIZE* size)> textExtent);
// ExtTextOutA
void SetTextOut(std::function<BOOL(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                                   UINT length, const INT* dx)> textOut);
// GetDeviceCaps(LOGPIXELSY) and the rest of GetDeviceCaps
void SetDeviceCaps(std::function<int(HDC dc, int index)> deviceCaps);
// Called by every CreateFontA with its arguments before the font is made;
// returning false makes that call fail (return null).
void SetCreateFontHook(std::function<bool(int height, int weight, DWORD italic, LPCSTR faceName)> hook);
// The pixels of the DIB section selected into a memory context (null if
// none), so that a text-out hook can paint known values into it.
void* SelectedBitmapBits(HDC dc);

}  // namespace platform::seams
