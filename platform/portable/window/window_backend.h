// The window system behind the room: what each backend provides, SDL2 on the
// desktop (platform/desktop/window/) and the page's HTML5 API in a browser
// (platform/web/window/).
// The Win32 semantics around these calls (classes, the creation sequence,
// the queue, the key table, boxes, seams) are the room's own, written once.
// Each backend is built alone; nothing here is chosen while the program runs.
#pragma once

#include "win32_api.h"

#include <cstdint>
#include <memory>

namespace platform::window {

// The window-system side of one window: an SDL window, a canvas.
struct Native;
struct NativeDeleter {
    void operator()(Native* native) const;
};
using NativePtr = std::unique_ptr<Native, NativeDeleter>;

// A hidden, untitled window-system window for the window `id` (never
// reused), `width` x `height` with its frame, where the window system has
// one; `style` says which of the frame's controls the window offers. Null
// when none can be made, for want of a display.
NativePtr CreateNative(uintptr_t id, int x, int y, int width, int height, DWORD style);
void ShowNative(Native& native, bool show);
// The window's text, shown in its title bar (DefWindowProcA's WM_NCCREATE).
void SetNativeTitle(Native& native, const char* title);
// The screen's size in pixels, for WM_GETMINMAXINFO; false if unknown.
bool ScreenSize(int* width, int* height);

// Turns the window system's pending events into messages and key state;
// PeekMessageA calls it on every pass.
void PumpNativeEvents();
// PeekMessageA found nothing: gives the window system a turn where the
// program's loop must return to it now and then. True when events may have
// arrived during the turn.
bool GiveNativeTurn();

// Shows a modal box and returns once it is closed (the room has already
// written the line that records it).
void ShowNativeMessageBox(HWND owner, const char* title, const char* body);

// The real millisecond clock, wrapping every 49.7 days. Message time stamps
// read it, so they never consume readings of a clock that a test has
// scripted (timeGetTime does).
DWORD SystemMilliseconds();

}  // namespace platform::window
