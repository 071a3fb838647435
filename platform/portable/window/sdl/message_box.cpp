// The SDL2 backend's message box, where a display can show one. Not here:
// the line every box leaves on standard error (../message_box.cpp).
#include "../window_backend.h"
#include "native_window.h"

#include <SDL.h>

#include <cstring>

namespace platform::window {
namespace {

// Drivers that draw into memory: a box would appear on no screen the user
// sees (or on some other display server), and nobody could close it.
bool HeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

void ShowNativeMessageBox(HWND owner, const char* title, const char* body)
{
    if (EnsureVideo() && !HeadlessDriver(SDL_GetCurrentVideoDriver())) {
        // Fails at once where no message-box backend can reach a display.
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, body, NativeWindow(owner));
    }
}

}  // namespace platform::window
