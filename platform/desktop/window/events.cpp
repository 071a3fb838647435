// SDL events into window messages and the key state: keys, close requests
// and quit. SDL needs no turn of its own; pumping its queue is enough.
#include "platform/portable/window/key_state.h"
#include "platform/portable/window/message_queue.h"
#include "platform/portable/window/system_keys.h"
#include "platform/portable/window/window_backend.h"
#include "platform/portable/window/window_registry.h"
#include "native_window.h"
#include "video.h"

#include <SDL.h>

namespace platform::window {
namespace {

// The virtual-key code of an SDL keycode: the key as the layout types it,
// not where it sits on the keyboard. 0 for keys the system has no code for.
int VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return 0x70 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    default: return 0;
    }
}

// Keyboard events go to the window SDL names, or else to the newest window,
// which stands in for the focus window.
HWND KeyTarget(Uint32 windowId)
{
    HWND hwnd = WindowFromNativeId(windowId);
    return hwnd ? hwnd : NewestWindow();
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    int vk = VirtualKeyOf(event.keysym.sym);
    if (vk == 0) {
        return;
    }
    const int scanCode = event.keysym.scancode;
    const KeyMessage message = event.type == SDL_KEYDOWN ? KeyDownMessage(vk, PressKey(vk, scanCode))
                                                         : KeyUpMessage(vk, ReleaseKey(vk, scanCode));
    PostToQueue(KeyTarget(event.windowID), message.message, static_cast<WPARAM>(vk), message.lParam);
}

void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (HWND hwnd = WindowFromNativeId(event.window.windowID)) {
                PostToQueue(hwnd, WM_CLOSE, 0, 0);
            }
        } else if (event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
            RefuseMaximise(event.window.windowID);
        }
        break;
    case SDL_QUIT:
        // A quit request (last window closed, or a signal) asks every
        // window to close; a window already destroyed drops its copy.
        for (HWND hwnd : NativeWindows()) {
            PostToQueue(hwnd, WM_CLOSE, 0, 0);
        }
        break;
    default:
        break;
    }
}

}  // namespace

void PumpNativeEvents()
{
    // Without a running video subsystem there is nothing to pump, and a test
    // with virtual windows must not touch SDL at all.
    if (!VideoRunning()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        TranslateEvent(event);
    }
    // The desktop tells a window's frame after framing it, or changes it.
    FitFrames();
}

bool GiveNativeTurn() { return false; }

}  // namespace platform::window
