// Windows' own windowing, messages, keyboard, clock (winmm) and GDI.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
