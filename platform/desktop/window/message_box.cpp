// The SDL2 backend's message box, where a display can show one. Not here:
// the line every box leaves on standard error (../message_box.cpp).
#include "platform/portable/window/window_backend.h"
#include "native_window.h"

#include <SDL.h>

#include <csignal>
#include <cstring>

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

}  // namespace

void ShowNativeMessageBox(HWND owner, const char* title, const char* body)
{
    if (EnsureVideo() && !HeadlessDriver(SDL_GetCurrentVideoDriver())) {
        // Fails at once where no message-box backend can reach a display.
        SignalsEndProgram signalsEndProgram;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, body, NativeWindow(owner));
    }
}

}  // namespace platform::window
