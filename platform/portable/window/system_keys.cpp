// System keystrokes: a key pressed or released while Alt is down, Alt itself
// and F10 give WM_SYSKEYDOWN and WM_SYSKEYUP, with the context bit set while
// Alt is down. Alt released after another key went down with it is a plain
// WM_KEYUP: only Alt tapped alone comes up as a system key, the one that
// would open a menu. Not here: which keys are down (key_state.cpp).
#include "system_keys.h"
#include "key_state.h"

namespace platform::window {
namespace {

constexpr LPARAM kAltDown = LPARAM{KF_ALTDOWN} << 16;

bool altAlone = false;

LPARAM WithContext(LPARAM lParam) { return KeyIsDown(VK_MENU) ? lParam | kAltDown : lParam & ~kAltDown; }

}  // namespace

KeyMessage KeyDownMessage(int virtualKey, LPARAM lParam)
{
    const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
    if (virtualKey == VK_MENU) {
        if (!repeat) altAlone = true;
    } else {
        altAlone = false;
    }
    const bool system = KeyIsDown(VK_MENU) || virtualKey == VK_F10;
    return {system ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN), WithContext(lParam)};
}

KeyMessage KeyUpMessage(int virtualKey, LPARAM lParam)
{
    bool system = KeyIsDown(VK_MENU) || virtualKey == VK_F10;
    if (virtualKey == VK_MENU) {
        system = altAlone;
        altAlone = false;
    }
    return {system ? UINT(WM_SYSKEYUP) : UINT(WM_KEYUP), WithContext(lParam)};
}

void ResetSystemKeys() { altAlone = false; }

}  // namespace platform::window
