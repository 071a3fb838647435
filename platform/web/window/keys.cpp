// The page's key events into key messages and the key state. A key goes to
// the newest window: the page has one keyboard.
#include "page_keys.h"
#include "platform/portable/window/key_state.h"
#include "platform/portable/window/message_queue.h"
#include "platform/portable/window/system_keys.h"
#include "platform/portable/window/window_registry.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>

// clang-format off
// Whether a key pressed now is the program's: the keyboard is on one of its
// pictures or on nothing in particular (the page itself). A text field, a
// button or a box elsewhere on the page keeps its keys.
EM_JS(int, web_keyboard_on_program, (), {
    const focused = document.activeElement;
    return !focused || focused === document.body || focused === document.documentElement ||
           focused instanceof HTMLCanvasElement;
});
// clang-format on

namespace platform::web {
namespace {

using namespace platform::window;

bool keysHeldByBox = false;
constexpr int kTab = 0x09;

// The virtual-key code of a key as the layout types it (KeyboardEvent.key),
// as the desktop takes SDL's keycode. 0 for keys the system has no code for.
int VirtualKeyOf(const char* key)
{
    if (key[0] != '\0' && key[1] == '\0') {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
        if (c >= 'A' && c <= 'Z') return c;
        if (c >= '0' && c <= '9') return c;
        if (c == ' ') return VK_SPACE;
        return 0;
    }
    if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        const int number = std::atoi(key + 1);
        return number >= 1 && number <= 12 ? 0x70 + number - 1 : 0;
    }
    struct Named {
        const char* name;
        int code;
    };
    static const Named named[] = {
        {"Escape", VK_ESCAPE}, {"ArrowLeft", VK_LEFT}, {"ArrowUp", VK_UP},   {"ArrowRight", VK_RIGHT},
        {"ArrowDown", VK_DOWN}, {"Backspace", 0x08},   {"Tab", kTab},        {"Enter", 0x0D},
        {"Shift", 0x10},        {"Control", 0x11},     {"Alt", 0x12},
    };
    for (const Named& entry : named) {
        if (std::strcmp(key, entry.name) == 0) return entry.code;
    }
    return 0;
}

void KeyDown(int vk, int scanCode)
{
    const KeyMessage message = KeyDownMessage(vk, PressKey(vk, scanCode));
    if (HWND target = NewestWindow()) PostToQueue(target, message.message, static_cast<WPARAM>(vk), message.lParam);
}

// The page reports releases of keys pressed elsewhere (or while a box held
// them); only keys the program saw go down come up.
void KeyUp(int vk, int scanCode)
{
    if (!KeyIsDown(vk)) return;
    const KeyMessage message = KeyUpMessage(vk, ReleaseKey(vk, scanCode));
    if (HWND target = NewestWindow()) PostToQueue(target, message.message, static_cast<WPARAM>(vk), message.lParam);
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*)
{
    const int vk = VirtualKeyOf(event->key);
    if (vk == 0 || keysHeldByBox) {
        return EM_FALSE;
    }
    // The browser's key code doubles as the scan code's stand-in.
    const int scanCode = static_cast<int>(event->keyCode);
    const bool programs = web_keyboard_on_program() != 0;
    if (eventType == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (!programs) return EM_FALSE;
        KeyDown(vk, scanCode);
    } else {
        // A key pressed on the picture may come up after the mouse took the
        // keyboard elsewhere: it is released all the same.
        KeyUp(vk, scanCode);
        if (!programs) return EM_FALSE;
    }
    // Arrows and space would otherwise scroll the page. Tab still moves the
    // keyboard on, or the picture would never let go of it.
    return vk == kTab ? EM_FALSE : EM_TRUE;
}

// A key released while the page had no focus never reports it: let go of
// every key, as the desktop does when a window loses the keyboard.
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*)
{
    for (int vk = 0; vk < 256; ++vk) {
        KeyUp(vk, 0);
    }
    return EM_FALSE;
}

}  // namespace

void ListenForKeys()
{
    static bool listening = false;
    if (listening) return;
    listening = true;
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(page, nullptr, EM_FALSE, OnKey);
    emscripten_set_blur_callback(page, nullptr, EM_FALSE, OnBlur);
}

void SetKeysHeldByBox(bool held) { keysHeldByBox = held; }

// As a key sent by virtual-key code alone: no scan code.
void PressVirtualKey(int vk)
{
    if (!keysHeldByBox) KeyDown(vk, 0);
}

void ReleaseVirtualKey(int vk) { KeyUp(vk, 0); }

}  // namespace platform::web
