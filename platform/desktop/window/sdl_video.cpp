// Starting SDL's video subsystem once, with the window visuals the device
// wants. Not here: the windows themselves (sdl_windows.cpp).
#include "sdl_native_window.h"
#include "sdl_video.h"

#include <SDL.h>

namespace platform::window {
namespace {

bool videoRunning = false;
bool videoFailed = false;  // tried once and found no display; never retried

}  // namespace

bool EnsureVideo()
{
    if (videoRunning || videoFailed) {
        return videoRunning;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        videoFailed = true;
        return false;
    }
    // With no display server SDL falls back to drivers that draw into
    // memory. That is a display only when asked for by name (tests, pixel
    // checks); otherwise the program must learn that it cannot show a window.
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    bool memoryOnly = driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    if (memoryOnly && (requested == nullptr || requested[0] == '\0')) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoFailed = true;
        return false;
    }
    // Window visuals are chosen when a window is made; ask for a depth and
    // stencil buffer up front. The device sets the context attributes itself.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL loads the GL library with the first GL window and unloads it with
    // the last; holding one reference of our own keeps it for the process,
    // so a window made after another does not reload it and the library's
    // own allocations are not orphaned by an unload.
    SDL_GL_LoadLibrary(nullptr);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Alpha too, so the device can draw an A8R8G8B8 back buffer straight
    // into the window instead of into a framebuffer object it must copy.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    EndProgramOnDisplayLoss();
    videoRunning = true;
    return true;
}

bool VideoRunning() { return videoRunning; }

}  // namespace platform::window
