// The Motif window-manager hints of an SDL window on X11: which functions the
// window manager offers (move, close, size, minimise, maximise) and which
// controls its frame shows. Window managers that take no notice of them
// still see SDL's fixed WM_NORMAL_HINTS (minimum = maximum) on a window that
// cannot be sized. Minimising stays allowed for every window: the desktop's
// own way to put a window away, which Win32 users get from the taskbar.
#include "x11_hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::window {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kHintsFunctions = 1L << 0;
constexpr long kHintsDecorations = 1L << 1;
constexpr long kFunctionResize = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kFunctionMinimise = 1L << 3;
constexpr long kFunctionMaximise = 1L << 4;
constexpr long kFunctionClose = 1L << 5;
constexpr long kDecorBorder = 1L << 1;
constexpr long kDecorResizeHandles = 1L << 2;
constexpr long kDecorTitle = 1L << 3;
constexpr long kDecorMenu = 1L << 4;
constexpr long kDecorMinimise = 1L << 5;
constexpr long kDecorMaximise = 1L << 6;

}  // namespace

void TellX11WindowManager(SDL_Window* window, DWORD style)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    long functions = kFunctionMove | kFunctionMinimise;
    long decorations = kDecorBorder | kDecorTitle | kDecorMinimise;
    if (style & WS_SYSMENU) {
        functions |= kFunctionClose;
        decorations |= kDecorMenu;
    }
    if (style & WS_THICKFRAME) {
        functions |= kFunctionResize;
        decorations |= kDecorResizeHandles;
    }
    if (style & WS_MAXIMIZEBOX) {
        functions |= kFunctionMaximise;
        decorations |= kDecorMaximise;
    }
    const long hints[5] = {kHintsFunctions | kHintsDecorations, functions, decorations, 0, 0};
    Display* display = info.info.x11.display;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XFlush(display);
}

#else

void TellX11WindowManager(SDL_Window*, DWORD) {}

#endif

}  // namespace platform::window
