// The turn the message loop gives the browser each time it finds the queue
// empty. Events arrive only during these turns, through the callbacks of
// html5_events.cpp, so there is nothing to pump.
//
// The program's loop never returns to the browser, so every pass that finds
// no message waits for the browser once (the build unwinds and rewinds the
// stack around the wait). How it waits decides the frame rate and what the
// page shows:
//   frame    after a presented frame, the next animation frame: the page
//            shows every frame; a frame that misses a display refresh waits
//            for the next one
//   timer    a zero timeout (at least about 4 ms once timeouts nest)
//   message  a message posted to ourselves, with no minimum delay
// Measured with the demo in headless Chromium (WebGL2 on SwiftShader, two
// busy cores; tools/bench.sh web): timer and message turns present two to
// four times as many frames as frame turns, but the browser then shows a
// new picture only every few seconds (a screenshot waited 20-40 s for one,
// against 0.2 s with frame turns), and input reaches the screen as late. So
// a pass after a presented frame waits for the next animation frame, as a
// presentation in a page always does, whatever interval the device asked
// for; a pass that drew nothing takes a message turn, which lets events in
// without a delay. The page can name a turn for measuring:
// ?turn=frame|timer|message.
#include "html5_native_window.h"
#include "platform/portable/window/window_backend.h"

#include <emscripten.h>

// clang-format off
EM_ASYNC_JS(void, web_wait_for_frame, (), {
    await new Promise(resolve => requestAnimationFrame(() => resolve()));
});
EM_ASYNC_JS(void, web_wait_for_message, (), {
    if (!Module.turnChannel) {
        Module.turnChannel = new MessageChannel();
        Module.turnChannel.port1.onmessage = () => Module.turnResolve();
    }
    await new Promise(resolve => {
        Module.turnResolve = resolve;
        Module.turnChannel.port2.postMessage(0);
    });
});
EM_ASYNC_JS(void, web_wait_for_timer, (), {
    await new Promise(resolve => setTimeout(resolve, 0));
});
EM_JS(int, web_requested_turn, (), {
    const turn = new URLSearchParams(location.search).get('turn');
    return ['frame', 'message', 'timer'].indexOf(turn) + 1;
});
// clang-format on

namespace {

enum class Turn { Default = 0, Frame = 1, Message = 2, Timer = 3 };

bool presentedSinceTurn = false;

Turn RequestedTurn()
{
    static const Turn requested = static_cast<Turn>(web_requested_turn());
    return requested;
}

}  // namespace

void platform::web::FramePresented() { presentedSinceTurn = true; }

void platform::window::PumpNativeEvents() {}

bool platform::window::GiveNativeTurn()
{
    Turn turn = RequestedTurn();
    if (turn == Turn::Default) {
        turn = Turn::Frame;
    }
    // Waiting for an animation frame only makes sense with a frame to show;
    // a pass that drew nothing lets events in and goes on.
    if (turn == Turn::Frame && !presentedSinceTurn) {
        turn = Turn::Message;
    }
    presentedSinceTurn = false;
    switch (turn) {
    case Turn::Frame: web_wait_for_frame(); break;
    case Turn::Message: web_wait_for_message(); break;
    default: web_wait_for_timer(); break;
    }
    return true;
}
