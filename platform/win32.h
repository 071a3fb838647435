// Windowing, messages, keyboard, millisecond clock and message boxes.
#pragma once

#ifdef _WIN32
#include "windows/win32.h"
#else
#include "portable/window/win32_api.h"
#endif
