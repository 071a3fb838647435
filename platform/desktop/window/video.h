// SDL's video subsystem, started once for the room. EnsureVideo, which
// starts it, is in native_window.h for the rest of the layer.
#pragma once

namespace platform::window {

// True once SDL's video subsystem is running; never starts it.
bool VideoRunning();

}  // namespace platform::window
