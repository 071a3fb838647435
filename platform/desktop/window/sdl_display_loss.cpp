// What the program does when its display server goes away under it: one line
// on standard error and the status EX_UNAVAILABLE (69), on X11 and on
// Wayland alike. Not 0: the program did not end by the user's choice, and a
// script that started it must be able to tell. Not 1, Xlib's own exit, nor
// 128 plus a signal's number (SIGPIPE's 141 among them), so the status says
// which way it went.
#include "platform/portable/window/window_registry.h"
#include "sdl_native_window.h"
#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sysexits.h>
#include <unistd.h>

namespace platform::window {
namespace {

[[noreturn]] void EndForLostDisplay(const char* server, const char* name)
{
    std::fprintf(stderr, "Lost the display: the connection to the %s \"%s\" broke.\n", server, name ? name : "");
    std::fflush(stderr);
    // Nothing more can be drawn or closed; destructors and exit handlers
    // would only wait on the dead connection.
    _exit(EX_UNAVAILABLE);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib calls this once a read or write on the connection fails, and would
// end the process with status 1 and its own message if it returned.
int EndOnLostX11(Display* display) { EndForLostDisplay("X server", display ? DisplayString(display) : ""); }
#endif

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
// The Wayland connection of the program's windows; null before the first
// window, or on another driver.
wl_display* WaylandDisplay()
{
    for (HWND hwnd : NativeWindows()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* window = NativeWindow(hwnd);
        if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND) {
            return info.info.wl.display;
        }
    }
    return nullptr;
}

void EndIfWaylandLost()
{
    wl_display* display = WaylandDisplay();
    if (display && wl_display_get_error(display) != 0) {
        const char* name = SDL_getenv("WAYLAND_DISPLAY");
        EndForLostDisplay("Wayland compositor", name ? name : "wayland-0");
    }
}

// SDL answers a broken Wayland connection that its own read finds with a
// quit event, the same event a SIGINT gives; the display's error tells the
// two apart.
int EndOnLostWayland(void*, SDL_Event* event)
{
    if (event->type == SDL_QUIT) {
        EndIfWaylandLost();
    }
    return 0;
}
#endif

}  // namespace

void EndProgramOnDisplayLoss()
{
    // A write to a connection the server has closed raises SIGPIPE, which
    // would end the program before Xlib has seen the error.
    std::signal(SIGPIPE, SIG_IGN);
    const char* driver = SDL_GetCurrentVideoDriver();
#if defined(SDL_VIDEO_DRIVER_X11)
    if (driver && std::strcmp(driver, "x11") == 0) {
        XSetIOErrorHandler(EndOnLostX11);
    }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (driver && std::strcmp(driver, "wayland") == 0) {
        SDL_AddEventWatch(EndOnLostWayland, nullptr);
    }
#endif
    (void)driver;
}

void EndIfDisplayLost()
{
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    // A read elsewhere (the GL driver's, while presenting) may have found
    // the connection broken; SDL's pump would then spin for ever in the
    // decoration plugin's dispatch (libdecor 0.1), never reaching its quit.
    EndIfWaylandLost();
#endif
}

}  // namespace platform::window
