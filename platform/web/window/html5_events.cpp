// The page's key events into key messages and the key state. A key goes to
// the newest window: the page has one keyboard.
#include "html5_events.h"
#include "platform/portable/window/key_state.h"
#include "platform/portable/window/message_queue.h"
#include "platform/portable/window/system_keys.h"
#include "platform/portable/window/virtual_keys.h"
#include "platform/portable/window/window_registry.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstddef>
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

// KeyboardEvent's names for keys (its code names places, its key names
// keys that type no character), each with the US key's place.
KeyPosition PositionOfName(const char* name)
{
    const auto numbered = [name](const char* prefix, int first, int last, KeyPosition base) {
        const std::size_t length = std::strlen(prefix);
        if (std::strncmp(name, prefix, length) != 0 || name[length] < '0' || name[length] > '9') {
            return KeyPosition::None;
        }
        char* end = nullptr;
        const long number = std::strtol(name + length, &end, 10);
        if (*end != '\0' || number < first || number > last) return KeyPosition::None;
        return static_cast<KeyPosition>(static_cast<int>(base) + number - first);
    };
    if (std::strncmp(name, "Key", 3) == 0 && name[3] >= 'A' && name[3] <= 'Z' && name[4] == '\0') {
        return static_cast<KeyPosition>(static_cast<int>(KeyPosition::A) + (name[3] - 'A'));
    }
    for (KeyPosition found : {numbered("Digit", 0, 9, KeyPosition::Digit0),
                              numbered("Numpad", 0, 9, KeyPosition::Numpad0), numbered("F", 1, 12, KeyPosition::F1)}) {
        if (found != KeyPosition::None) return found;
    }
    struct Named {
        const char* name;
        KeyPosition position;
    };
    static const Named named[] = {
        {"NumpadDecimal", KeyPosition::NumpadDecimal},
        {"NumpadDivide", KeyPosition::NumpadDivide},
        {"NumpadMultiply", KeyPosition::NumpadMultiply},
        {"NumpadSubtract", KeyPosition::NumpadSubtract},
        {"NumpadAdd", KeyPosition::NumpadAdd},
        {"NumpadEnter", KeyPosition::NumpadEnter},
        {"Escape", KeyPosition::Escape},
        {"Tab", KeyPosition::Tab},
        {"Enter", KeyPosition::Enter},
        {"Backspace", KeyPosition::Backspace},
        {"Space", KeyPosition::Space},
        {"ArrowLeft", KeyPosition::Left},
        {"ArrowUp", KeyPosition::Up},
        {"ArrowRight", KeyPosition::Right},
        {"ArrowDown", KeyPosition::Down},
        {"Home", KeyPosition::Home},
        {"End", KeyPosition::End},
        {"PageUp", KeyPosition::PageUp},
        {"PageDown", KeyPosition::PageDown},
        {"Insert", KeyPosition::Insert},
        {"Delete", KeyPosition::Delete},
        {"Shift", KeyPosition::Shift},
        {"ShiftLeft", KeyPosition::Shift},
        {"ShiftRight", KeyPosition::Shift},
        {"Control", KeyPosition::Control},
        {"ControlLeft", KeyPosition::Control},
        {"ControlRight", KeyPosition::Control},
        {"Alt", KeyPosition::Alt},
        {"AltLeft", KeyPosition::Alt},
        {"AltRight", KeyPosition::Alt},
    };
    for (const Named& entry : named) {
        if (std::strcmp(name, entry.name) == 0) return entry.position;
    }
    return KeyPosition::None;
}

// The code point of a key value that is one character (UTF-8), else 0.
char32_t OneCharacter(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    int length = 0;
    char32_t c = 0;
    if (lead == 0) return 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    return bytes[length] == 0 ? c : 0;
}

// What the page knows of a key: the character the layout types
// (KeyboardEvent.key) or the key it makes of it, and its place
// (KeyboardEvent.code). The keypad types digits only with NumLock on. The
// page cannot ask whether the layout types Latin letters.
int VirtualKeyOf(const EmscriptenKeyboardEvent& event)
{
    KeyReport report;
    report.character = OneCharacter(event.key);
    if (report.character == 0) report.named = PositionOfName(event.key);
    report.position = PositionOfName(event.code);
    report.numLock = report.character != 0;
    return platform::window::VirtualKeyOf(report);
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
    const int vk = VirtualKeyOf(*event);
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
