// The SDL2 backend's windows: an SDL window behind each window that has one,
// created hidden, shown and hidden, and found again by its SDL id.
#include "platform/portable/window/window_backend.h"
#include "platform/portable/window/window_registry.h"
#include "native_window.h"

#include <SDL.h>

namespace platform::window {

struct Native {
    SDL_Window* window = nullptr;
    Uint32 id = 0;
};

void NativeDeleter::operator()(Native* native) const
{
    SDL_DestroyWindow(native->window);
    delete native;
}

NativePtr CreateNative(uintptr_t, const char* title, int x, int y, int width, int height)
{
    if (!EnsureVideo()) {
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        return nullptr;
    }
    return NativePtr(new Native{window, SDL_GetWindowID(window)});
}

void ShowNative(Native& native, bool show)
{
    if (show) {
        SDL_ShowWindow(native.window);
    } else {
        SDL_HideWindow(native.window);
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
