// The desktop's real millisecond clock.
#include "platform/portable/window/window_backend.h"

#include <chrono>

DWORD platform::window::SystemMilliseconds()
{
    // Truncation to 32 bits gives the natural wrap every 49.7 days.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
