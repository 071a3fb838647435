// The page's key events (html5_events.cpp), for the rest of the browser's backend.
// Everything runs on the page's one thread: event callbacks run while the
// program waits for its turn, never in the middle of a call of ours.
#pragma once

namespace platform::web {

// Starts delivering the page's key events into the key state and the queue.
void ListenForKeys();
// While a message box is up, its own buttons take the keys, as on the desktop.
void SetKeysHeldByBox(bool held);
// A key pressed or released by other means than the keyboard (the page's
// touch controls, a gamepad): the same key state and key messages as the key itself.
void PressVirtualKey(int vk);
void ReleaseVirtualKey(int vk);

// Starts delivering the page's touch controls and gamepads (html5_touch_controls.cpp) as keys.
void ListenForControls();

}  // namespace platform::web
