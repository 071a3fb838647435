// The message queue, the page's key events translated into window messages
// and the asynchronous key state, and the turn the message loop gives the
// browser each time it finds the queue empty.
//
// The program's loop never returns to the browser, so every pass that finds
// no message waits for the browser once (the build unwinds and rewinds the
// stack around the wait). How it waits decides the frame rate and what the
// page shows:
//   frame    after a presented frame, the next animation frame: the page
//            shows every frame; a frame that misses a display refresh waits
//            for the next one
//   timer    a zero timeout (at least about 4 ms once timeouts nest)
//   message  a message posted to ourselves, with no minimum delay
// Measured with the demo in headless Chromium (WebGL2 on SwiftShader, two
// busy cores; tools/bench_web.sh): timer and message turns present two to
// four times as many frames as frame turns, but the browser then shows a
// new picture only every few seconds (a screenshot waited 20-40 s for one,
// against 0.2 s with frame turns), and input reaches the screen as late. So
// a pass after a presented frame waits for the next animation frame, as a
// presentation in a page always does, whatever interval the device asked
// for; a pass that drew nothing takes a message turn, which lets events in
// without a delay. The page can name a turn for measuring:
// ?turn=frame|timer|message.
#include "native_window.h"
#include "window_internal.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>

// clang-format off
EM_ASYNC_JS(void, web_wait_for_frame, (), {
    await new Promise(resolve => requestAnimationFrame(() => resolve()));
});
EM_ASYNC_JS(void, web_wait_for_message, (), {
    if (!Module.turnChannel) {
        Module.turnChannel = new MessageChannel();
        Module.turnChannel.port1.onmessage = () => Module.turnResolve();
    }
    await new Promise(resolve => {
        Module.turnResolve = resolve;
        Module.turnChannel.port2.postMessage(0);
    });
});
EM_ASYNC_JS(void, web_wait_for_timer, (), {
    await new Promise(resolve => setTimeout(resolve, 0));
});
EM_JS(int, web_requested_turn, (), {
    const turn = new URLSearchParams(location.search).get('turn');
    return ['frame', 'message', 'timer'].indexOf(turn) + 1;
});
// clang-format on

namespace platform::web {
namespace {

enum class Turn { Default = 0, Frame = 1, Message = 2, Timer = 3 };

std::deque<MSG> queue;

struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
};
std::array<KeyState, 256> keys;
bool keysHeldByBox = false;
bool presentedSinceTurn = false;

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
        {"ArrowDown", VK_DOWN}, {"Backspace", 0x08},   {"Tab", 0x09},        {"Enter", 0x0D},
        {"Shift", 0x10},        {"Control", 0x11},     {"Alt", 0x12},
    };
    for (const Named& entry : named) {
        if (std::strcmp(key, entry.name) == 0) return entry.code;
    }
    return 0;
}

void KeyDown(int vk, int scanCode)
{
    KeyState& state = keys[static_cast<size_t>(vk)];
    // lParam as Win32 lays it out: repeat count 1, scan code, previous
    // state in bit 30, transition in bit 31.
    LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
    if (!state.down) {
        state.pressedSinceQuery = true;
    } else {
        lParam |= LPARAM{1} << 30;  // auto-repeat
    }
    state.down = true;
    if (HWND target = NewestWindow()) PostToQueue(target, WM_KEYDOWN, static_cast<WPARAM>(vk), lParam);
}

void KeyUp(int vk, int scanCode)
{
    KeyState& state = keys[static_cast<size_t>(vk)];
    if (!state.down) return;
    state.down = false;
    LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16) | (LPARAM{1} << 30) |
                    static_cast<LPARAM>(UINT32_C(1) << 31);
    if (HWND target = NewestWindow()) PostToQueue(target, WM_KEYUP, static_cast<WPARAM>(vk), lParam);
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*)
{
    const int vk = VirtualKeyOf(event->key);
    if (vk == 0 || keysHeldByBox) {
        return EM_FALSE;
    }
    // The browser's key code doubles as the scan code's stand-in.
    const int scanCode = static_cast<int>(event->keyCode);
    if (eventType == EMSCRIPTEN_EVENT_KEYDOWN) {
        KeyDown(vk, scanCode);
    } else {
        KeyUp(vk, scanCode);
    }
    // Arrows and space would otherwise scroll the page.
    return EM_TRUE;
}

// A key released while the page had no focus never reports it: let go of
// every key, as the desktop does when a window loses the keyboard.
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*)
{
    for (size_t vk = 0; vk < keys.size(); ++vk) {
        if (keys[vk].down) KeyUp(static_cast<int>(vk), 0);
    }
    return EM_FALSE;
}

Turn RequestedTurn()
{
    static const Turn requested = static_cast<Turn>(web_requested_turn());
    return requested;
}

}  // namespace

void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = PageMilliseconds();
    queue.push_back(msg);
}

void DropQueuedMessagesFor(HWND hwnd)
{
    if (hwnd == nullptr) {
        return;
    }
    queue.erase(std::remove_if(queue.begin(), queue.end(), [hwnd](const MSG& msg) { return msg.hwnd == hwnd; }),
                queue.end());
}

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

void FramePresented() { presentedSinceTurn = true; }

void YieldToBrowser()
{
    Turn turn = RequestedTurn();
    if (turn == Turn::Default) {
        turn = Turn::Frame;
    }
    // Waiting for an animation frame only makes sense with a frame to show;
    // a pass that drew nothing lets events in and goes on.
    if (turn == Turn::Frame && !presentedSinceTurn) {
        turn = Turn::Message;
    }
    presentedSinceTurn = false;
    switch (turn) {
    case Turn::Frame: web_wait_for_frame(); break;
    case Turn::Message: web_wait_for_message(); break;
    default: web_wait_for_timer(); break;
    }
}

}  // namespace platform::web

using namespace platform::web;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) {
        return FALSE;
    }
    bool anyMessage = filterMin == 0 && filterMax == 0;
    const auto matches = [&](const MSG& queued) {
        return (hwnd == nullptr || queued.hwnd == hwnd) &&
               (anyMessage || (queued.message >= filterMin && queued.message <= filterMax));
    };
    auto it = std::find_if(queue.begin(), queue.end(), matches);
    if (it == queue.end()) {
        // Nothing waiting: this is where the browser gets its turn, and
        // where the events of that turn arrive.
        YieldToBrowser();
        it = std::find_if(queue.begin(), queue.end(), matches);
        if (it == queue.end()) {
            return FALSE;
        }
    }
    *msg = *it;
    if ((removeFlags & PM_REMOVE) != 0) {
        queue.erase(it);
    }
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

void WINAPI PostQuitMessage(int exitCode)
{
    PostToQueue(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

SHORT WINAPI GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys.size())) {
        return 0;
    }
    KeyState& state = keys[static_cast<size_t>(virtualKey)];
    uint16_t bits = static_cast<uint16_t>((state.down ? 0x8000u : 0u) | (state.pressedSinceQuery ? 1u : 0u));
    state.pressedSinceQuery = false;
    return static_cast<SHORT>(bits);
}
