// The SDL2 backend's message box, where a display can show one. Not here:
// the line every box leaves on standard error (../message_box.cpp).
#include "platform/portable/window/window_backend.h"
#include "platform/portable/window/window_registry.h"
#include "sdl_native_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include <pthread.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace platform::window {
namespace {

// Drivers that draw into memory: a box would appear on no screen the user
// sees (or on some other display server), and nobody could close it.
bool HeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The status a signal ends the program with while a box is up: 128 plus its
// number (130 for SIGINT, 143 for SIGTERM), as a shell reports a program
// that the signal ended.
void EndOnSignal(int signal) { _exit(128 + signal); }

// SDL shows the box from a child process it forks, which holds the program's
// display connection too: if it outlived the program, the box and the
// program's window would stay on the screen. It goes when the program ends.
pid_t boxParent = 0;  // set while a box is up; the child sees its copy

void BoxChildEndsWithParent()
{
    if (boxParent == 0) {
        return;
    }
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != boxParent) {
        _exit(0);  // the program ended before the line above
    }
}

// While a box is up, SIGINT and SIGTERM end the program. SDL's own handlers
// only queue a quit event, which nobody reads until the box is closed: its
// loop does not return for them. Saved and restored around the box, so the
// program's loop still turns them into a close of every window.
class SignalsEndProgram {
public:
    SignalsEndProgram()
    {
        static const bool forkWatched = pthread_atfork(nullptr, nullptr, BoxChildEndsWithParent) == 0;
        (void)forkWatched;
        boxParent = getpid();
        Take(SIGINT, &savedInterrupt_);
        Take(SIGTERM, &savedTerminate_);
    }
    ~SignalsEndProgram()
    {
        boxParent = 0;
        sigaction(SIGINT, &savedInterrupt_, nullptr);
        sigaction(SIGTERM, &savedTerminate_, nullptr);
    }
    SignalsEndProgram(const SignalsEndProgram&) = delete;
    SignalsEndProgram& operator=(const SignalsEndProgram&) = delete;

private:
    // A signal the program was started ignoring (a background job's SIGINT)
    // stays ignored, as it does without a box.
    static void Take(int signal, struct sigaction* saved)
    {
        sigaction(signal, nullptr, saved);
        if (saved->sa_handler == SIG_IGN) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = EndOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }

    struct sigaction savedInterrupt_ {};
    struct sigaction savedTerminate_ {};
};

#if defined(SDL_VIDEO_DRIVER_X11)
// The pixel value of an 0xRRGGBB colour in a TrueColor visual, opaque where
// the visual has alpha bits.
unsigned long PixelOf(const XWindowAttributes& attributes, uint32_t rgb)
{
    auto channel = [](unsigned long mask, uint32_t value) {
        if (mask == 0) {
            return 0UL;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        const unsigned long top = mask >> shift;
        return ((value * top + 127) / 255) << shift;
    };
    const Visual* visual = attributes.visual;
    unsigned long pixel = channel(visual->red_mask, (rgb >> 16) & 0xFF) |
                          channel(visual->green_mask, (rgb >> 8) & 0xFF) | channel(visual->blue_mask, rgb & 0xFF);
    if (attributes.depth == 32) {
        pixel |= 0xFFFFFFFFUL & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
    }
    return pixel;
}
#endif

// While a box is up the program's loop does not run, and on Windows the
// box's own loop repaints the program's windows: with the class brush where
// nothing else was drawn. Here the X server does it, with the brush's colour
// as each window's background, until the box is closed; then the windows
// go back to no background, so an exposure never flashes the colour over
// what the device presents. Without a compositor a box's picture would
// otherwise stay on the windows under it. Compositors (Wayland's among
// them) keep each window's own picture and need nothing.
class BackgroundsWhileBoxIsUp {
public:
    BackgroundsWhileBoxIsUp()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        for (HWND hwnd : NativeWindows()) {
            uint32_t rgb = 0;
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_Window* window = NativeWindow(hwnd);
            if (!BackgroundColour(hwnd, &rgb) || window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
                info.subsystem != SDL_SYSWM_X11) {
                continue;
            }
            XWindowAttributes attributes;
            if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
                continue;
            }
            XSetWindowBackground(info.info.x11.display, info.info.x11.window, PixelOf(attributes, rgb));
            XClearWindow(info.info.x11.display, info.info.x11.window);
            XFlush(info.info.x11.display);
            display_ = info.info.x11.display;
            painted_.push_back(info.info.x11.window);
        }
#endif
    }
    ~BackgroundsWhileBoxIsUp()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        for (::Window window : painted_) {
            XSetWindowBackgroundPixmap(display_, window, None);
        }
        if (display_ != nullptr) {
            XFlush(display_);
        }
#endif
    }
    BackgroundsWhileBoxIsUp(const BackgroundsWhileBoxIsUp&) = delete;
    BackgroundsWhileBoxIsUp& operator=(const BackgroundsWhileBoxIsUp&) = delete;

private:
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display_ = nullptr;
    std::vector<::Window> painted_;
#endif
};

}  // namespace

void ShowNativeMessageBox(HWND owner, const char* title, const char* body)
{
    if (EnsureVideo() && !HeadlessDriver(SDL_GetCurrentVideoDriver())) {
        // Fails at once where no message-box backend can reach a display.
        SignalsEndProgram signalsEndProgram;
        BackgroundsWhileBoxIsUp backgrounds;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, body, NativeWindow(owner));
    }
}

}  // namespace platform::window
