// The window room's part of ../test_access.h: the setters of its outside
// dependencies, a message posted as if by the window system, and the reset.
#include "../test_access.h"
#include "key_state.h"
#include "message_queue.h"
#include "system_keys.h"
#include "window_registry.h"
#include "test_overrides.h"

using namespace platform::window;

namespace platform::seams {

void SetClock(std::function<DWORD()> clock) { CurrentSeams().clock = std::move(clock); }

void SetKeyState(std::function<SHORT(int)> keyState) { CurrentSeams().keyState = std::move(keyState); }

void SetMessageBox(std::function<int(HWND, LPCSTR, LPCSTR, UINT)> messageBox)
{
    CurrentSeams().messageBox = std::move(messageBox);
}

void SetDefWindowProcHook(std::function<void(HWND, UINT, WPARAM, LPARAM)> hook)
{
    CurrentSeams().defaultProcessing = std::move(hook);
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
    ResetQueue();
    ResetKeys();
    ResetSystemKeys();
    CurrentSeams() = Seams{};
}

}  // namespace platform::seams
