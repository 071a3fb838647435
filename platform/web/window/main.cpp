// Starts the program at WinMain, as on Windows; its exit code ends the page's
// program (main_returns.js), which the page shows.
#include "platform/portable/window/win32_api.h"

int main(int, char**)
{
    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOW);
}
