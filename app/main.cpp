/*
 * Seeds the random numbers from the clock, then runs the game in one window.
 */
#include "app/CGame.h"
#include "particles/Random.h"
#include "platform/win32.h"

#include <cstdint>
#include <ctime>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    CGame game;
    return game.Run(instance, 800, 600, true);
}
