// SDL's video subsystem, started once for the room. EnsureVideo, which
// starts it, is in sdl_native_window.h for the rest of the layer.
#pragma once

namespace platform::window {

// True once SDL's video subsystem is running; never starts it.
bool VideoRunning();

// Once video runs: a lost display server ends the program with one line on
// standard error and a status of its own (sdl_display_loss.cpp).
void EndProgramOnDisplayLoss();
// Ends the program at once if its connection is already known broken.
void EndIfDisplayLost();

}  // namespace platform::window
