// Starts the program at WinMain, as on Windows; its exit code ends the page's
// program (main_returns.js), which the page shows.
#include "platform/portable/window/window_registry.h"

int main(int, char**)
{
    char commandLine[] = "";
    const int code = WinMain(nullptr, nullptr, commandLine, SW_SHOW);
    // The page outlives the program: take the windows it left off the page.
    platform::window::ResetWindows();
    return code;
}
