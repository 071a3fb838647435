// Which virtual-key code a key event gives (virtual_keys.cpp), as Windows
// gives it: a key that types a Latin letter or a digit gets that letter's
// code, whatever its place; any other key gets the code of its place on a US
// keyboard; the keypad follows NumLock. The backends report what their
// window system knows of the key, in these terms.
#pragma once

#include <cstdint>

namespace platform::window {

// A key's place on the keyboard, named after the US layout's key there.
enum class KeyPosition : uint8_t {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Numpad0,
    Numpad1,
    Numpad2,
    Numpad3,
    Numpad4,
    Numpad5,
    Numpad6,
    Numpad7,
    Numpad8,
    Numpad9,
    NumpadDecimal,
    NumpadDivide,
    NumpadMultiply,
    NumpadSubtract,
    NumpadAdd,
    NumpadEnter,
    Escape,
    Tab,
    Enter,
    Backspace,
    Space,
    Left,
    Up,
    Right,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Shift,
    Control,
    Alt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// Whether the active layout types Latin letters on its letter keys, where
// the backend can tell.
enum class LayoutLetters : uint8_t { Unknown, Latin, Other };

// One key event as a backend sees it.
struct KeyReport {
    // The character the layout types on the key (unshifted or not), as a
    // code point; 0 for a key that types none.
    char32_t character = 0;
    // For a key that types no character: which key the layout makes it
    // (Escape, an arrow...), named by the place that key has on a US keyboard.
    KeyPosition named = KeyPosition::None;
    // Where the key is.
    KeyPosition position = KeyPosition::None;
    bool numLock = false;
    LayoutLetters layout = LayoutLetters::Unknown;
};

// The virtual-key code of a key event; 0 for a key the system has no code for.
int VirtualKeyOf(const KeyReport& key);

}  // namespace platform::window
