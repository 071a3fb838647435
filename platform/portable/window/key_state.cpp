// The key table: which keys are down and which were pressed since
// GetAsyncKeyState last asked, with the lParam Win32 gives key messages.
// Not here: which events press keys (the backends).
#include "key_state.h"
#include "test_overrides.h"

#include <array>

namespace platform::window {
namespace {

struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
};
std::array<KeyState, 256> keys;

bool Valid(int virtualKey) { return virtualKey >= 0 && virtualKey < static_cast<int>(keys.size()); }

// lParam as Win32 lays it out: repeat count 1, scan code, previous state in
// bit 30, transition in bit 31.
LPARAM KeyLParam(int scanCode, bool wasDown, bool goingUp)
{
    LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
    if (wasDown) {
        lParam |= LPARAM{1} << 30;
    }
    if (goingUp) {
        lParam |= static_cast<LPARAM>(UINT32_C(1) << 31);
    }
    return lParam;
}

}  // namespace

LPARAM PressKey(int virtualKey, int scanCode)
{
    bool wasDown = false;
    if (Valid(virtualKey)) {
        KeyState& state = keys[static_cast<size_t>(virtualKey)];
        wasDown = state.down;
        if (!wasDown) {
            state.pressedSinceQuery = true;
        }
        state.down = true;
    }
    return KeyLParam(scanCode, wasDown, false);
}

LPARAM ReleaseKey(int virtualKey, int scanCode)
{
    if (Valid(virtualKey)) {
        keys[static_cast<size_t>(virtualKey)].down = false;
    }
    // A key going up was down before it, as far as the message says.
    return KeyLParam(scanCode, true, true);
}

bool KeyIsDown(int virtualKey) { return Valid(virtualKey) && keys[static_cast<size_t>(virtualKey)].down; }

void ResetKeys() { keys.fill(KeyState{}); }

}  // namespace platform::window

using namespace platform::window;

SHORT WINAPI GetAsyncKeyState(int virtualKey)
{
    if (const auto& seam = CurrentSeams().keyState) {
        return seam(virtualKey);
    }
    if (!Valid(virtualKey)) {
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
