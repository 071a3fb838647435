// The millisecond clock: timeGetTime, or the test's clock in its place.
// Not here: message time stamps, which read the real clock (clock.h).
#include "clock.h"
#include "window_seams.h"

#include <chrono>

using namespace platform::window;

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
