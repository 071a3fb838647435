// Starts the program at WinMain, as on Windows.
#include "win32_api.h"

int main(int, char**)
{
    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOW);
}
