// MessageBoxA: a line on standard error and, where a display can show one, an
// SDL message box. Not here: the windows it may be owned by (windows.cpp).
#include "native_window.h"
#include "window_seams.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

using namespace platform::window;

namespace {

// Drivers that draw into memory: a box would appear on no screen the user
// sees (or on some other display server), and nobody could close it.
bool HeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (const auto& seam = CurrentSeams().messageBox) {
        return seam(owner, text, caption, type);
    }
    const char* title = caption ? caption : "Error";
    const char* body = text ? text : "";
    // The line on standard error is the record that survives a run with no
    // display, or one whose box nobody sees.
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    if (EnsureVideo() && !HeadlessDriver(SDL_GetCurrentVideoDriver())) {
        SDL_Window* parent = NativeWindow(owner);
        // Fails at once where no message-box backend can reach a display.
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, body, parent);
    }
    return IDOK;
}
