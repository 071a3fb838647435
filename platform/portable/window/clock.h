// The real millisecond clock. Message time stamps use it so that they never
// consume readings of a clock that a test has scripted (timeGetTime does).
#pragma once

#include "win32_api.h"

namespace platform::window {

DWORD SystemMilliseconds();

}  // namespace platform::window
