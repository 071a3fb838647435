// SDL events into window messages and the key state: keys, close requests
// and quit. SDL needs no turn of its own; pumping its queue is enough.
#include "platform/portable/window/key_state.h"
#include "platform/portable/window/message_queue.h"
#include "platform/portable/window/system_keys.h"
#include "platform/portable/window/virtual_keys.h"
#include "platform/portable/window/window_backend.h"
#include "platform/portable/window/window_registry.h"
#include "sdl_native_window.h"
#include "sdl_video.h"

#include <SDL.h>

namespace platform::window {
namespace {

// A key's place, from SDL's scan code (or from a keycode that is not a
// character, which SDL makes of the scan code of the key it names).
KeyPosition PositionOf(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return static_cast<KeyPosition>(static_cast<int>(KeyPosition::A) + (code - SDL_SCANCODE_A));
    }
    // SDL's digit row runs 1..9, then 0.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        return static_cast<KeyPosition>(static_cast<int>(KeyPosition::Digit1) + (code - SDL_SCANCODE_1));
    }
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
        return static_cast<KeyPosition>(static_cast<int>(KeyPosition::Numpad1) + (code - SDL_SCANCODE_KP_1));
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        return static_cast<KeyPosition>(static_cast<int>(KeyPosition::F1) + (code - SDL_SCANCODE_F1));
    }
    switch (code) {
    case SDL_SCANCODE_0: return KeyPosition::Digit0;
    case SDL_SCANCODE_KP_0: return KeyPosition::Numpad0;
    case SDL_SCANCODE_KP_PERIOD: return KeyPosition::NumpadDecimal;
    case SDL_SCANCODE_KP_DIVIDE: return KeyPosition::NumpadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return KeyPosition::NumpadMultiply;
    case SDL_SCANCODE_KP_MINUS: return KeyPosition::NumpadSubtract;
    case SDL_SCANCODE_KP_PLUS: return KeyPosition::NumpadAdd;
    case SDL_SCANCODE_KP_ENTER: return KeyPosition::NumpadEnter;
    case SDL_SCANCODE_ESCAPE: return KeyPosition::Escape;
    case SDL_SCANCODE_TAB: return KeyPosition::Tab;
    case SDL_SCANCODE_RETURN: return KeyPosition::Enter;
    case SDL_SCANCODE_BACKSPACE: return KeyPosition::Backspace;
    case SDL_SCANCODE_SPACE: return KeyPosition::Space;
    case SDL_SCANCODE_LEFT: return KeyPosition::Left;
    case SDL_SCANCODE_UP: return KeyPosition::Up;
    case SDL_SCANCODE_RIGHT: return KeyPosition::Right;
    case SDL_SCANCODE_DOWN: return KeyPosition::Down;
    case SDL_SCANCODE_HOME: return KeyPosition::Home;
    case SDL_SCANCODE_END: return KeyPosition::End;
    case SDL_SCANCODE_PAGEUP: return KeyPosition::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return KeyPosition::PageDown;
    case SDL_SCANCODE_INSERT: return KeyPosition::Insert;
    case SDL_SCANCODE_DELETE: return KeyPosition::Delete;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return KeyPosition::Shift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return KeyPosition::Control;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return KeyPosition::Alt;
    default: return KeyPosition::None;
    }
}

// Read from the same keymap SDL took the event's keycode from, so the two
// agree even where SDL has not caught up with a layout switch.
LayoutLetters LettersOfKeymap()
{
    int latin = 0;
    for (int code = SDL_SCANCODE_A; code <= SDL_SCANCODE_Z; ++code) {
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code));
        latin += key >= SDLK_a && key <= SDLK_z ? 1 : 0;
    }
    return latin * 2 > SDLK_z - SDLK_a + 1 ? LayoutLetters::Latin : LayoutLetters::Other;
}

// What SDL knows of a key: its keycode is the character the layout types
// (a code point), or else names the key by a scan code of its own.
KeyReport ReportOf(const SDL_Keysym& keysym)
{
    KeyReport report;
    if ((keysym.sym & SDLK_SCANCODE_MASK) != 0) {
        report.named = PositionOf(static_cast<SDL_Scancode>(keysym.sym & ~SDLK_SCANCODE_MASK));
    } else {
        report.character = static_cast<char32_t>(keysym.sym);
    }
    report.position = PositionOf(keysym.scancode);
    report.numLock = (keysym.mod & KMOD_NUM) != 0;
    report.layout = LettersOfKeymap();
    return report;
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
    const int vk = VirtualKeyOf(ReportOf(event.keysym));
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
    case SDL_KEYUP: TranslateKey(event.key); break;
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
    default: break;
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
    EndIfDisplayLost();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        TranslateEvent(event);
    }
    // The desktop tells a window's frame after framing it, or changes it.
    FitFrames();
}

bool GiveNativeTurn() { return false; }

}  // namespace platform::window
