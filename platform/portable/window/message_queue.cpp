// The per-thread message queue: posting, taking and dropping messages. Not
// here: where messages come from (the backends, windows.cpp, messages.cpp).
#include "message_queue.h"

#include "window_backend.h"

#include <algorithm>
#include <deque>

namespace platform::window {
namespace {

thread_local std::deque<MSG> queue;

}  // namespace

void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = SystemMilliseconds();
    queue.push_back(msg);
}

void DropQueuedMessagesFor(HWND hwnd)
{
    if (hwnd == nullptr) {
        return;
    }
    queue.erase(std::remove_if(queue.begin(), queue.end(), [hwnd](const MSG& msg) { return msg.hwnd == hwnd; }),
                queue.end());
}

bool TakeFromQueue(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    bool anyMessage = filterMin == 0 && filterMax == 0;
    auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& queued) {
        return (hwnd == nullptr || queued.hwnd == hwnd) &&
               (anyMessage || (queued.message >= filterMin && queued.message <= filterMax));
    });
    if (it == queue.end()) {
        return false;
    }
    *msg = *it;
    if (remove) {
        queue.erase(it);
    }
    return true;
}

void ResetQueue() { queue.clear(); }

}  // namespace platform::window
