// Windowing, messages, keyboard, millisecond clock and message boxes.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#else
#include "portable/window/win32_api.h"
#endif
