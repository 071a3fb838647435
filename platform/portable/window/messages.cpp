// The Win32 message calls: PeekMessageA, which lets the backend deliver its
// events first, TranslateMessage and PostQuitMessage. Not here: the queue
// the messages wait in (message_queue.cpp), dispatch (windows.cpp).
// Events are pumped where the message loop asks for messages, once per
// pass; GetAsyncKeyState only reads what that left.
#include "message_queue.h"
#include "window_backend.h"

using namespace platform::window;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) {
        return FALSE;
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    PumpNativeEvents();
    if (TakeFromQueue(msg, hwnd, filterMin, filterMax, remove)) {
        return TRUE;
    }
    // Nothing waiting: where the window system needs the loop to hand it a
    // turn, this is the place, and the events of that turn arrive here.
    return GiveNativeTurn() && TakeFromQueue(msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

void WINAPI PostQuitMessage(int exitCode) { PostToQueue(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }
