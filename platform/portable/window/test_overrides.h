// The window room's replaceable outside dependencies, as the setters of
// ../test_access.h set them. Only state: the setters are in test_access.cpp.
#pragma once

#include "win32_api.h"

#include <functional>

namespace platform::window {

struct Seams {
    std::function<DWORD()> clock;
    std::function<SHORT(int)> keyState;
    std::function<int(HWND, LPCSTR, LPCSTR, UINT)> messageBox;
    std::function<void(HWND, UINT, WPARAM, LPARAM)> defaultProcessing;
    bool virtualWindows = false;
    bool registerClassFails = false;
    bool createWindowFails = false;
};

inline Seams& CurrentSeams()
{
    static Seams seams;
    return seams;
}

}  // namespace platform::window
