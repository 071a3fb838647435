// The SDL2 backend's windows: an SDL window behind each window that has one,
// created hidden, shown and hidden, and found again by its SDL id. Its size
// is the outer size, frame included, as in Win32: the client area is what the
// desktop's frame leaves of it, fitted again whenever the frame changes.
#include "platform/portable/window/window_backend.h"
#include "platform/portable/window/window_registry.h"
#include "sdl_native_window.h"
#include "x11_hints.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace platform::window {

struct Native {
    SDL_Window* window = nullptr;
    Uint32 id = 0;
    int outerWidth = 0;
    int outerHeight = 0;
    DWORD style = 0;
    // The frame the client area was last fitted to: top, left, bottom, right.
    std::array<int, 4> frame{};
};

void NativeDeleter::operator()(Native* native) const
{
    SDL_DestroyWindow(native->window);
    delete native;
}

namespace {

void FitFrame(Native& native)
{
    std::array<int, 4> frame{};
    // No frame told (no window manager, or a desktop that does not say) is
    // no frame.
    if (SDL_GetWindowBordersSize(native.window, &frame[0], &frame[1], &frame[2], &frame[3]) != 0) {
        frame = {};
    }
    if (frame == native.frame) {
        return;
    }
    native.frame = frame;
    const int width = std::max(native.outerWidth - frame[1] - frame[3], 1);
    const int height = std::max(native.outerHeight - frame[0] - frame[2], 1);
    SDL_SetWindowSize(native.window, width, height);
}

}  // namespace

NativePtr CreateNative(uintptr_t, int x, int y, int width, int height, DWORD style)
{
    if (!EnsureVideo()) {
        return nullptr;
    }
    // Until the desktop frames it, the window has no frame: the client area
    // is the whole outer size.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | ((style & WS_THICKFRAME) ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Window* window = SDL_CreateWindow("", x, y, width, height, flags);
    if (window == nullptr) {
        return nullptr;
    }
    TellX11WindowManager(window, style);
    return NativePtr(new Native{window, SDL_GetWindowID(window), width, height, style});
}

void ShowNative(Native& native, bool show)
{
    if (show) {
        SDL_ShowWindow(native.window);
        FitFrame(native);
    } else {
        SDL_HideWindow(native.window);
    }
}

void SetNativeTitle(Native& native, const char* title) { SDL_SetWindowTitle(native.window, title); }

void RefuseMaximise(uint32_t windowId)
{
    HWND hwnd = WindowFromNativeId(windowId);
    Native* native = hwnd ? NativeOf(hwnd) : nullptr;
    // A window manager that maximises whatever it is told it may not
    // (fluxbox's window menu): the window goes back to its own size.
    if (native && (native->style & WS_MAXIMIZEBOX) == 0) {
        SDL_RestoreWindow(native->window);
    }
}

void FitFrames()
{
    for (HWND hwnd : NativeWindows()) {
        FitFrame(*NativeOf(hwnd));
    }
}

bool ScreenSize(int* width, int* height)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        return false;
    }
    *width = bounds.w;
    *height = bounds.h;
    return true;
}

SDL_Window* NativeWindow(HWND hwnd)
{
    Native* native = NativeOf(hwnd);
    return native ? native->window : nullptr;
}

HWND WindowFromNativeId(uint32_t windowId)
{
    if (windowId == 0) {
        return nullptr;
    }
    for (HWND hwnd : NativeWindows()) {
        if (NativeOf(hwnd)->id == windowId) {
            return hwnd;
        }
    }
    return nullptr;
}

}  // namespace platform::window
