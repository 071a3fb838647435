// Starts the program at WinMain, as on Windows.
#include "platform/portable/window/win32_api.h"

int main(int, char**)
{
    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOW);
}
