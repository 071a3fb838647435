// The key state that SDL events feed (messages.cpp), for the test reset.
#pragma once

namespace platform::window {

// Forget which keys are down and were pressed (ResetWindowSystem).
void ResetKeys();

}  // namespace platform::window
