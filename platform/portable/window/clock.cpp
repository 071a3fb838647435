// The millisecond clock: timeGetTime, or the test's clock in its place.
// Not here: the real clock (the backend's SystemMilliseconds).
#include "window_backend.h"
#include "test_overrides.h"

using namespace platform::window;

DWORD WINAPI timeGetTime()
{
    if (const auto& clock = CurrentSeams().clock) {
        return clock();
    }
    return SystemMilliseconds();
}
