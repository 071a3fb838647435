// The page's real millisecond clock.
#include "platform/portable/window/window_backend.h"

#include <emscripten.h>

DWORD platform::window::SystemMilliseconds()
{
    // Whole milliseconds since the page started; truncation to 32 bits gives
    // the natural wrap every 49.7 days.
    return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()));
}
