// Starts the program at WinMain, as on Windows, and ends the page's program
// with its exit code, which the page shows.
#include "platform/portable/window/win32_api.h"

#include <cstdlib>

int main(int, char**)
{
    char commandLine[] = "";
    // WinMain waits for the browser many times; by the time it returns,
    // main's first return has long been taken, so exit says the code.
    std::exit(WinMain(nullptr, nullptr, commandLine, SW_SHOW));
}
