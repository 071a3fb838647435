// SDL events into window messages and the asynchronous key state, and the
// Win32 message calls. Not here: the queue the messages wait in (message_queue.cpp).
// Events are pumped where the message loop asks for messages (PeekMessageA),
// once per pass; GetAsyncKeyState only reads what that left.
#include "message_queue.h"
#include "messages.h"
#include "video.h"
#include "window_registry.h"
#include "window_seams.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace platform::window {
namespace {

struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
};
std::array<KeyState, 256> keys;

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
    KeyState& state = keys[static_cast<size_t>(vk)];
    // lParam as Win32 lays it out: repeat count 1, scan code, previous
    // state in bit 30, transition in bit 31.
    LPARAM lParam = 1 | (static_cast<LPARAM>(event.keysym.scancode & 0xFF) << 16);
    if (event.type == SDL_KEYDOWN) {
        if (!state.down) {
            state.pressedSinceQuery = true;
        } else {
            lParam |= LPARAM{1} << 30;
        }
        state.down = true;
        PostToQueue(KeyTarget(event.windowID), WM_KEYDOWN, static_cast<WPARAM>(vk), lParam);
    } else {
        state.down = false;
        lParam |= (LPARAM{1} << 30) | static_cast<LPARAM>(UINT32_C(1) << 31);
        PostToQueue(KeyTarget(event.windowID), WM_KEYUP, static_cast<WPARAM>(vk), lParam);
    }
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
}

}  // namespace

void ResetKeys() { keys.fill(KeyState{}); }

}  // namespace platform::window

using namespace platform::window;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) {
        return FALSE;
    }
    PumpNativeEvents();
    return TakeFromQueue(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

void WINAPI PostQuitMessage(int exitCode)
{
    PostToQueue(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

SHORT WINAPI GetAsyncKeyState(int virtualKey)
{
    if (const auto& seam = CurrentSeams().keyState) {
        return seam(virtualKey);
    }
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys.size())) {
        return 0;
    }
    // The key table as the message loop's last PeekMessageA left it: a
    // frame polls a dozen keys, and pumping for each would cost a round
    // trip to the window system every time.
    KeyState& state = keys[static_cast<size_t>(virtualKey)];
    uint16_t bits = static_cast<uint16_t>((state.down ? 0x8000u : 0u) | (state.pressedSinceQuery ? 1u : 0u));
    state.pressedSinceQuery = false;
    return static_cast<SHORT>(bits);
}
