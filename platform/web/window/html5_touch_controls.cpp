// The page's touch controls (index.html's #controls) and gamepads as keys:
// each control names the key it stands for (data-key), and while at least
// one finger, or any other pointer, is on it that key is down, through the
// same key state and key messages as the keyboard's (html5_events.cpp). Lifting
// the finger, the browser cancelling the touch or the page losing focus
// lets go, as the keyboard does. A gamepad's sticks and buttons (the
// browser's standard layout) hold keys in the same way, read once an
// animation frame while one is connected. The page's script only finds
// what holds which input; which virtual key each presses is the window
// room's, here.
#include "html5_events.h"
#include "platform/portable/window/win32_api.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, web_name_control, (const char* name, int vk), {
    if (!Module.controlKeys) Module.controlKeys = {};
    Module.controlKeys[UTF8ToString(name)] = vk;
});
EM_JS(void, web_name_pad_input, (const char* name, int vk), {
    if (!Module.padKeys) Module.padKeys = [];
    const input = /^(axis|button)([0-9]+)([+-]?)$/.exec(UTF8ToString(name));
    Module.padKeys.push({ axis: input[1] === 'axis', index: Number(input[2]), sign: input[3] === '-' ? -1 : 1, vk: vk });
});
// A key goes down with its first holder (a pointer on its control, a pad's
// input) and up with its last, so two fingers on one control are one key.
EM_JS(void, web_listen_for_controls, (), {
    const holds = new Map();
    const holders = {};
    const controls = document.getElementById('controls');
    const mark = vk => {
        if (!controls) return;
        for (const control of controls.querySelectorAll('[data-key]')) {
            if (Module.controlKeys[control.dataset.key] === vk) control.classList.toggle('held', holders[vk] > 0);
        }
    };
    const hold = (holder, vk) => {
        if (holds.has(holder) || Module.exitCode !== undefined) return;
        holds.set(holder, vk);
        holders[vk] = (holders[vk] || 0) + 1;
        mark(vk);
        if (holders[vk] === 1) _web_control_key(vk, 1);
    };
    const letGo = holder => {
        const vk = holds.get(holder);
        if (vk === undefined) return;
        holds.delete(holder);
        holders[vk] -= 1;
        mark(vk);
        if (holders[vk] === 0 && Module.exitCode === undefined) _web_control_key(vk, 0);
    };
    window.addEventListener('blur', () => Array.from(holds.keys()).forEach(letGo));

    if (controls) {
        controls.addEventListener('pointerdown', event => {
            const control = event.target.closest('[data-key]');
            const vk = control && Module.controlKeys[control.dataset.key];
            if (!vk) return;
            // No scrolling, zooming, text selection or mouse emulation from it.
            event.preventDefault();
            letGo('pointer ' + event.pointerId);
            // The control keeps its pointer when the finger slides off it.
            if (control.setPointerCapture) control.setPointerCapture(event.pointerId);
            hold('pointer ' + event.pointerId, vk);
        });
        for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
            controls.addEventListener(type, event => letGo('pointer ' + event.pointerId));
        }
        // A long press would open the browser's menu.
        controls.addEventListener('contextmenu', event => event.preventDefault());
    }

    // Gamepads: what each holds, once an animation frame while any is
    // connected; nothing while the page has no focus, as with keys.
    if (!navigator.getGamepads) return;
    let polling = false;
    const poll = () => {
        const pads = Array.from(navigator.getGamepads()).filter(pad => pad && pad.connected);
        const focused = document.hasFocus();
        const seen = new Set();
        for (const pad of focused ? pads : []) {
            for (const input of Module.padKeys) {
                let on;
                if (input.axis) {
                    on = input.sign * (pad.axes[input.index] || 0) > 0.5;
                } else {
                    on = !!pad.buttons[input.index] && pad.buttons[input.index].pressed;
                }
                const holder = 'pad ' + pad.index + ' ' + (input.axis ? 'axis' : 'button') + input.index + (input.sign < 0 ? '-' : '+');
                if (on) {
                    seen.add(holder);
                    hold(holder, input.vk);
                }
            }
        }
        Array.from(holds.keys()).filter(holder => holder.startsWith('pad ') && !seen.has(holder)).forEach(letGo);
        polling = pads.length > 0 && Module.exitCode === undefined;
        if (polling) requestAnimationFrame(poll);
    };
    const start = () => {
        if (polling) return;
        polling = true;
        requestAnimationFrame(poll);
    };
    window.addEventListener('gamepadconnected', start);
    window.addEventListener('gamepaddisconnected', start);
    if (Array.from(navigator.getGamepads()).some(pad => pad && pad.connected)) start();
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void web_control_key(int vk, int down)
{
    if (down) {
        platform::web::PressVirtualKey(vk);
    } else {
        platform::web::ReleaseVirtualKey(vk);
    }
}

namespace platform::web {
namespace {

struct Control {
    const char* name;  // the page's data-key, or a pad's axisN- / axisN+ / buttonN
    int virtualKey;
};

// The camera's keys and Escape, named as the page's help names them.
constexpr Control kControls[] = {
    {"W", 'W'},
    {"S", 'S'},
    {"A", 'A'},
    {"D", 'D'},
    {"R", 'R'},
    {"F", 'F'},
    {"N", 'N'},
    {"M", 'M'},
    {"Left", VK_LEFT},
    {"Right", VK_RIGHT},
    {"Up", VK_UP},
    {"Down", VK_DOWN},
    {"Escape", VK_ESCAPE},
};

// A gamepad in the browser's standard layout: the left stick flies and
// slides, the right stick turns and tilts (pushed up tilts the view down,
// as Up does), the shoulder buttons rise and sink, the triggers roll, the
// pad's arrows are the arrow keys and Start is Escape.
constexpr Control kPadInputs[] = {
    {"axis1-", 'W'},       {"axis1+", 'S'},        {"axis0-", 'A'},       {"axis0+", 'D'},        {"button5", 'R'},
    {"button4", 'F'},      {"button6", 'N'},       {"button7", 'M'},      {"axis2-", VK_LEFT},    {"axis2+", VK_RIGHT},
    {"axis3-", VK_UP},     {"axis3+", VK_DOWN},    {"button14", VK_LEFT}, {"button15", VK_RIGHT}, {"button12", VK_UP},
    {"button13", VK_DOWN}, {"button9", VK_ESCAPE},
};

}  // namespace

void ListenForControls()
{
    static bool listening = false;
    if (listening) return;
    listening = true;
    for (const Control& control : kControls) {
        web_name_control(control.name, control.virtualKey);
    }
    for (const Control& input : kPadInputs) {
        web_name_pad_input(input.name, input.virtualKey);
    }
    web_listen_for_controls();
}

}  // namespace platform::web
