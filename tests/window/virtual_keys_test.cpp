// The virtual-key code of a key event on several layouts, from what a backend
// reports of it: the character the layout types (or the key it names) and
// the key's place. The desktop knows whether the layout types Latin
// letters; the page does not.
#include "platform/portable/window/virtual_keys.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::window::KeyPosition;
using platform::window::KeyReport;
using platform::window::LayoutLetters;
using platform::window::VirtualKeyOf;
using P = KeyPosition;

constexpr LayoutLetters kLatin = LayoutLetters::Latin;
constexpr LayoutLetters kOther = LayoutLetters::Other;
constexpr LayoutLetters kPage = LayoutLetters::Unknown;

KeyReport Typed(char32_t character, KeyPosition position, LayoutLetters layout)
{
    KeyReport report;
    report.character = character;
    report.position = position;
    report.layout = layout;
    return report;
}

KeyReport Named(KeyPosition named, KeyPosition position, bool numLock = false)
{
    KeyReport report;
    report.named = named;
    report.position = position;
    report.numLock = numLock;
    return report;
}

KeyReport WithNumLock(KeyReport report)
{
    report.numLock = true;
    return report;
}

struct Case {
    const char* layout;
    const char* key;
    KeyReport report;
    int vk;
};

// P::None stands for a place the US-position table has no code for (the
// brackets, the semicolon, the comma).
const Case kCases[] = {
    {"us", "w", Typed(U'w', P::W, kLatin), 'W'},
    {"us", "s", Typed(U's', P::S, kLatin), 'S'},
    {"us", "W with Shift (the page)", Typed(U'W', P::W, kPage), 'W'},
    {"us", "1", Typed(U'1', P::Digit1, kLatin), '1'},
    {"us", "! (Shift+1, the page)", Typed(U'!', P::Digit1, kPage), '1'},
    {"us", "space", Typed(U' ', P::Space, kLatin), VK_SPACE},
    {"us", "; (no code)", Typed(U';', P::None, kLatin), 0},
    {"us", "Escape as a character (SDL)", Typed(U'\x1b', P::Escape, kLatin), VK_ESCAPE},
    {"us", "Escape by name (the page)", Named(P::Escape, P::Escape), VK_ESCAPE},
    {"us", "Enter as a character (SDL)", Typed(U'\r', P::Enter, kLatin), VK_RETURN},
    {"us", "Left", Named(P::Left, P::Left), VK_LEFT},
    {"us", "Home", Named(P::Home, P::Home), VK_HOME},
    {"us", "F1", Named(P::F1, P::F1), VK_F1},
    {"us", "F12", Named(P::F12, P::F12), VK_F1 + 11},
    {"us", "Escape where Caps Lock is (a remap)", Named(P::Escape, P::None), VK_ESCAPE},

    {"fr", "z at W's place", Typed(U'z', P::W, kLatin), 'Z'},
    {"fr", "w at Z's place", Typed(U'w', P::Z, kLatin), 'W'},
    {"fr", "a at Q's place", Typed(U'a', P::Q, kLatin), 'A'},
    {"fr", "q at A's place", Typed(U'q', P::A, kLatin), 'Q'},
    {"fr", "m at the semicolon's place", Typed(U'm', P::None, kLatin), 'M'},
    {"fr", ", at M's place is no M", Typed(U',', P::M, kLatin), 0},
    {"fr", ", at M's place (the page)", Typed(U',', P::M, kPage), 'M'},
    {"fr", "& at 1's place", Typed(U'&', P::Digit1, kLatin), '1'},
    {"fr", "\u00e9 at 2's place", Typed(U'\u00e9', P::Digit2, kLatin), '2'},
    {"fr", "\u00e0 at 0's place", Typed(U'\u00e0', P::Digit0, kLatin), '0'},

    {"de", "z at Y's place", Typed(U'z', P::Y, kLatin), 'Z'},
    {"de", "y at Z's place", Typed(U'y', P::Z, kLatin), 'Y'},
    {"de", "w", Typed(U'w', P::W, kLatin), 'W'},
    {"de", "\u00fc at the bracket's place", Typed(U'\u00fc', P::None, kLatin), 0},
    {"de", "\u00df at the minus's place", Typed(U'\u00df', P::None, kLatin), 0},
    {"de", "\u00f6 at the semicolon's place", Typed(U'\u00f6', P::None, kLatin), 0},

    {"ru", "\u0446 at W's place", Typed(U'\u0446', P::W, kOther), 'W'},
    {"ru", "\u044b at S's place", Typed(U'\u044b', P::S, kOther), 'S'},
    {"ru", "\u0444 at A's place", Typed(U'\u0444', P::A, kOther), 'A'},
    {"ru", "\u0432 at D's place", Typed(U'\u0432', P::D, kOther), 'D'},
    {"ru", "\u043a at R's place", Typed(U'\u043a', P::R, kOther), 'R'},
    {"ru", "\u0430 at F's place", Typed(U'\u0430', P::F, kOther), 'F'},
    {"ru", "\u0442 at N's place", Typed(U'\u0442', P::N, kOther), 'N'},
    {"ru", "\u044c at M's place", Typed(U'\u044c', P::M, kOther), 'M'},
    {"ru", "\u0426 with Shift (the page)", Typed(U'\u0426', P::W, kPage), 'W'},
    {"ru", "\u0446 at W's place (the page)", Typed(U'\u0446', P::W, kPage), 'W'},
    {"ru", "1", Typed(U'1', P::Digit1, kOther), '1'},
    {"ru", "\u0445 at the bracket's place", Typed(U'\u0445', P::None, kOther), 0},
    {"ru", "\u0431 at the comma's place", Typed(U'\u0431', P::None, kOther), 0},
    {"ru", "Escape", Typed(U'\x1b', P::Escape, kOther), VK_ESCAPE},

    {"el", "\u03c2 at W's place", Typed(U'\u03c2', P::W, kOther), 'W'},
    {"el", "\u03c3 at S's place", Typed(U'\u03c3', P::S, kOther), 'S'},
    {"el", "\u03b1 at A's place", Typed(U'\u03b1', P::A, kOther), 'A'},
    {"el", "\u03b4 at D's place", Typed(U'\u03b4', P::D, kOther), 'D'},
    {"el", "\u03c1 at R's place", Typed(U'\u03c1', P::R, kOther), 'R'},
    {"el", "\u03c6 at F's place", Typed(U'\u03c6', P::F, kOther), 'F'},
    {"el", "\u03bd at N's place", Typed(U'\u03bd', P::N, kOther), 'N'},
    {"el", "\u03bc at M's place", Typed(U'\u03bc', P::M, kOther), 'M'},
    {"el", "; at Q's place", Typed(U';', P::Q, kOther), 'Q'},
    {"el", "; at Q's place (the page)", Typed(U';', P::Q, kPage), 'Q'},
    {"he", "' at W's place", Typed(U'\'', P::W, kOther), 'W'},

    // The keypad: SDL names its keys by place and says NumLock in its
    // modifiers; the page names the key the layout makes of it.
    {"us", "keypad 4, NumLock off (SDL)", Named(P::Numpad4, P::Numpad4), VK_LEFT},
    {"us", "keypad 4, NumLock off (the page)", Named(P::Left, P::Numpad4), VK_LEFT},
    {"us", "keypad 8, NumLock off", Named(P::Numpad8, P::Numpad8), VK_UP},
    {"us", "keypad 6, NumLock off", Named(P::Numpad6, P::Numpad6), VK_RIGHT},
    {"us", "keypad 2, NumLock off", Named(P::Numpad2, P::Numpad2), VK_DOWN},
    {"us", "keypad 7, NumLock off", Named(P::Numpad7, P::Numpad7), VK_HOME},
    {"us", "keypad 1, NumLock off", Named(P::Numpad1, P::Numpad1), VK_END},
    {"us", "keypad 9, NumLock off", Named(P::Numpad9, P::Numpad9), VK_PRIOR},
    {"us", "keypad 3, NumLock off", Named(P::Numpad3, P::Numpad3), VK_NEXT},
    {"us", "keypad 0, NumLock off", Named(P::Numpad0, P::Numpad0), VK_INSERT},
    {"us", "keypad 5, NumLock off", Named(P::Numpad5, P::Numpad5), VK_CLEAR},
    {"us", "keypad point, NumLock off", Named(P::NumpadDecimal, P::NumpadDecimal), VK_DELETE},
    {"us", "keypad 4, NumLock on (SDL)", Named(P::Numpad4, P::Numpad4, true), VK_NUMPAD4},
    {"us", "keypad 4, NumLock on (the page)", WithNumLock(Typed(U'4', P::Numpad4, kPage)), VK_NUMPAD4},
    {"us", "keypad 0, NumLock on", Named(P::Numpad0, P::Numpad0, true), VK_NUMPAD0},
    {"us", "keypad 9, NumLock on", Named(P::Numpad9, P::Numpad9, true), VK_NUMPAD9},
    {"us", "keypad point, NumLock on", Named(P::NumpadDecimal, P::NumpadDecimal, true), VK_DECIMAL},
    {"us", "keypad /, NumLock off", Typed(U'/', P::NumpadDivide, kLatin), VK_DIVIDE},
    {"us", "keypad Enter", Named(P::NumpadEnter, P::NumpadEnter), VK_RETURN},
    {"ru", "keypad 4, NumLock off", Named(P::Numpad4, P::Numpad4), VK_LEFT},
    {"de", "keypad point, NumLock on, typing a comma", WithNumLock(Typed(U',', P::NumpadDecimal, kLatin)), VK_DECIMAL},

    {"any", "nothing known of the key", KeyReport{}, 0},
};

TEST(VirtualKeys, EachLayoutsKeysGiveTheCodesWindowsGivesThem)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.layout) + ": " + c.key);
        EXPECT_EQ(VirtualKeyOf(c.report), c.vk);
    }
}

}  // namespace
