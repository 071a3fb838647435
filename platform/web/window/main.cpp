// Starts the program at WinMain, as on Windows, and ends the page's program
// with its exit code, which the page shows.
#include "platform/portable/window/window_registry.h"

#include <emscripten.h>

// clang-format off
// By the time WinMain returns the program has waited for the browser many
// times, and exit() would throw its ExitStatus out of the browser callback
// that resumed it. Exit from a task of its own instead, where that throw,
// the normal end of the program, is caught.
EM_JS(void, web_exit_soon, (int code), {
    setTimeout(() => {
        try {
            exit(code);
        } catch (thrown) {
            if (!(thrown instanceof ExitStatus)) throw thrown;
        }
    }, 0);
});
// clang-format on

int main(int, char**)
{
    char commandLine[] = "";
    const int code = WinMain(nullptr, nullptr, commandLine, SW_SHOW);
    // The page outlives the program: take the windows it left off the page.
    platform::window::ResetWindows();
    web_exit_soon(code);
    return code;
}
