// The US-position table and the rules that pick a key's virtual-key code.
// Not here: how a window system names keys (the backends).
#include "virtual_keys.h"

#include "win32_api.h"

#include <array>
#include <cstddef>

namespace platform::window {
namespace {

using P = KeyPosition;

struct PositionCodes {
    int vk;              // the code a US keyboard gives the key
    int withoutNumLock;  // the keypad's code with NumLock off
};

// Indexed by KeyPosition; filled from kPlaces below.
struct Place {
    KeyPosition position;
    PositionCodes codes;
};
// clang-format off
constexpr Place kPlaces[] = {
    {P::Numpad0, {VK_NUMPAD0, VK_INSERT}}, {P::Numpad1, {VK_NUMPAD1, VK_END}},
    {P::Numpad2, {VK_NUMPAD2, VK_DOWN}},   {P::Numpad3, {VK_NUMPAD3, VK_NEXT}},
    {P::Numpad4, {VK_NUMPAD4, VK_LEFT}},   {P::Numpad5, {VK_NUMPAD5, VK_CLEAR}},
    {P::Numpad6, {VK_NUMPAD6, VK_RIGHT}},  {P::Numpad7, {VK_NUMPAD7, VK_HOME}},
    {P::Numpad8, {VK_NUMPAD8, VK_UP}},     {P::Numpad9, {VK_NUMPAD9, VK_PRIOR}},
    {P::NumpadDecimal, {VK_DECIMAL, VK_DELETE}},
    {P::NumpadDivide, {VK_DIVIDE, VK_DIVIDE}},       {P::NumpadMultiply, {VK_MULTIPLY, VK_MULTIPLY}},
    {P::NumpadSubtract, {VK_SUBTRACT, VK_SUBTRACT}}, {P::NumpadAdd, {VK_ADD, VK_ADD}},
    {P::NumpadEnter, {VK_RETURN, VK_RETURN}},
    {P::Escape, {VK_ESCAPE, VK_ESCAPE}}, {P::Tab, {VK_TAB, VK_TAB}}, {P::Enter, {VK_RETURN, VK_RETURN}},
    {P::Backspace, {VK_BACK, VK_BACK}},  {P::Space, {VK_SPACE, VK_SPACE}},
    {P::Left, {VK_LEFT, VK_LEFT}},       {P::Up, {VK_UP, VK_UP}},
    {P::Right, {VK_RIGHT, VK_RIGHT}},    {P::Down, {VK_DOWN, VK_DOWN}},
    {P::Home, {VK_HOME, VK_HOME}},       {P::End, {VK_END, VK_END}},
    {P::PageUp, {VK_PRIOR, VK_PRIOR}},   {P::PageDown, {VK_NEXT, VK_NEXT}},
    {P::Insert, {VK_INSERT, VK_INSERT}}, {P::Delete, {VK_DELETE, VK_DELETE}},
    {P::Shift, {VK_SHIFT, VK_SHIFT}},    {P::Control, {VK_CONTROL, VK_CONTROL}},
    {P::Alt, {VK_MENU, VK_MENU}},
};
// clang-format on

constexpr std::size_t Index(KeyPosition position) { return static_cast<std::size_t>(position); }

constexpr std::array<PositionCodes, Index(P::Count)> MakeTable()
{
    std::array<PositionCodes, Index(P::Count)> table{};
    for (std::size_t i = 0; i < 26; ++i) {
        const int vk = 'A' + static_cast<int>(i);
        table[Index(P::A) + i] = {vk, vk};
    }
    for (std::size_t i = 0; i < 10; ++i) {
        const int vk = '0' + static_cast<int>(i);
        table[Index(P::Digit0) + i] = {vk, vk};
    }
    for (std::size_t i = 0; i < 12; ++i) {
        const int vk = VK_F1 + static_cast<int>(i);
        table[Index(P::F1) + i] = {vk, vk};
    }
    for (const Place& place : kPlaces) {
        table[Index(place.position)] = place.codes;
    }
    return table;
}
constexpr std::array<PositionCodes, Index(P::Count)> kUsPositions = MakeTable();

bool Between(KeyPosition position, KeyPosition first, KeyPosition last)
{
    return Index(position) >= Index(first) && Index(position) <= Index(last);
}
bool IsKeypad(KeyPosition position) { return Between(position, P::Numpad0, P::NumpadEnter); }
bool IsLetter(KeyPosition position) { return Between(position, P::A, P::Z); }
bool IsDigit(KeyPosition position) { return Between(position, P::Digit0, P::Digit9); }

int UsCode(KeyPosition position, bool numLock)
{
    if (Index(position) >= kUsPositions.size()) {
        return 0;
    }
    const PositionCodes& codes = kUsPositions[Index(position)];
    return numLock ? codes.vk : codes.withoutNumLock;
}

// The keys a character names whatever the layout: Latin letters, digits,
// and the control characters some window systems report for their keys.
KeyPosition PositionOfCharacter(char32_t c)
{
    if (c >= U'a' && c <= U'z') return static_cast<KeyPosition>(Index(P::A) + (c - U'a'));
    if (c >= U'A' && c <= U'Z') return static_cast<KeyPosition>(Index(P::A) + (c - U'A'));
    if (c >= U'0' && c <= U'9') return static_cast<KeyPosition>(Index(P::Digit0) + (c - U'0'));
    switch (c) {
    case U'\x1b': return P::Escape;
    case U'\t': return P::Tab;
    case U'\r': return P::Enter;
    case U'\b': return P::Backspace;
    case U' ': return P::Space;
    case U'\x7f': return P::Delete;
    default: return P::None;
    }
}

}  // namespace

int VirtualKeyOf(const KeyReport& key)
{
    // The keypad has codes of its own on every layout.
    if (IsKeypad(key.position)) return UsCode(key.position, key.numLock);
    if (IsKeypad(key.named)) return UsCode(key.named, key.numLock);

    if (key.character == 0) return UsCode(key.named, true);
    const KeyPosition typed = PositionOfCharacter(key.character);
    if (typed != P::None) return UsCode(typed, true);

    // The digit row gives digits on every layout, AZERTY's "&" and "é" too.
    if (IsDigit(key.position)) return UsCode(key.position, true);
    if (IsLetter(key.position)) {
        // A letter of another alphabet takes the US letter of its place; so
        // does punctuation on a letter key, unless the layout types Latin
        // letters (AZERTY's comma sits where US has M, and is no M).
        const bool otherAlphabet = key.character > U'\x7f';
        if (otherAlphabet || key.layout != LayoutLetters::Latin) return UsCode(key.position, true);
    }
    return 0;
}

}  // namespace platform::window
