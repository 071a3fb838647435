// The millisecond clock, message boxes and the window room's test seams.
#include "../seams.h"
#include "native_window.h"
#include "window_internal.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace platform::window {

Seams& CurrentSeams()
{
    static Seams seams;
    return seams;
}

}  // namespace platform::window

using namespace platform::window;

namespace {

// Drivers that draw into memory: a box would appear on no screen the user
// sees (or on some other display server), and nobody could close it.
bool HeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

DWORD platform::window::SystemMilliseconds()
{
    // Truncation to 32 bits gives the natural wrap every 49.7 days.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

DWORD WINAPI timeGetTime()
{
    if (const auto& clock = CurrentSeams().clock) {
        return clock();
    }
    return SystemMilliseconds();
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (const auto& seam = CurrentSeams().messageBox) {
        return seam(owner, text, caption, type);
    }
    const char* title = caption ? caption : "Error";
    const char* body = text ? text : "";
    // The line on standard error is the record that survives a run with no
    // display, or one whose box nobody sees.
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    if (EnsureVideo() && !HeadlessDriver(SDL_GetCurrentVideoDriver())) {
        SDL_Window* parent = NativeWindow(owner);
        // Fails at once where no message-box backend can reach a display.
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, body, parent);
    }
    return IDOK;
}

namespace platform::seams {

void SetClock(std::function<DWORD()> clock) { CurrentSeams().clock = std::move(clock); }

void SetKeyState(std::function<SHORT(int)> keyState) { CurrentSeams().keyState = std::move(keyState); }

void SetMessageBox(std::function<int(HWND, LPCSTR, LPCSTR, UINT)> messageBox)
{
    CurrentSeams().messageBox = std::move(messageBox);
}

void SetVirtualWindows(bool virtualWindows) { CurrentSeams().virtualWindows = virtualWindows; }

void SetWindowFailures(bool registerClassFails, bool createWindowFails)
{
    CurrentSeams().registerClassFails = registerClassFails;
    CurrentSeams().createWindowFails = createWindowFails;
}

void PostTestMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostToQueue(hwnd, message, wParam, lParam);
}

void ResetWindowSystem()
{
    ResetWindows();
    ResetQueueAndKeys();
    CurrentSeams() = Seams{};
}

}  // namespace platform::seams
