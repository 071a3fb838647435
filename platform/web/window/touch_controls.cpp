// The page's touch controls (index.html's #controls) as keys: each control
// names the key it stands for (data-key), and while at least one finger, or
// any other pointer, is on it that key is down, through the same key state
// and key messages as the keyboard's (keys.cpp). Lifting the finger, the
// browser cancelling the touch or the page losing focus lets go, as the
// keyboard does. The page's script only finds the control under a pointer;
// which virtual key a control presses is the window room's, here.
#include "page_keys.h"
#include "platform/portable/window/win32_api.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, web_name_control, (const char* name, int vk), {
    if (!Module.controlKeys) Module.controlKeys = {};
    Module.controlKeys[UTF8ToString(name)] = vk;
});
// Each pointer holds at most one control; a key stays down while any
// pointer holds a control of it, so two fingers on one control are one key.
EM_JS(void, web_listen_for_controls, (), {
    const controls = document.getElementById('controls');
    if (!controls) return;
    const held = new Map();
    const holders = {};
    const release = pointerId => {
        const entry = held.get(pointerId);
        if (!entry) return;
        held.delete(pointerId);
        holders[entry.vk] -= 1;
        if (holders[entry.vk] === 0) {
            entry.control.classList.remove('held');
            if (Module.exitCode === undefined) _web_control_key(entry.vk, 0);
        }
    };
    controls.addEventListener('pointerdown', event => {
        const control = event.target.closest('[data-key]');
        const vk = control && Module.controlKeys[control.dataset.key];
        if (!vk || Module.exitCode !== undefined) return;
        // No scrolling, zooming, text selection or mouse emulation from it.
        event.preventDefault();
        release(event.pointerId);
        // The control keeps its pointer when the finger slides off it.
        if (control.setPointerCapture) control.setPointerCapture(event.pointerId);
        held.set(event.pointerId, { vk: vk, control: control });
        holders[vk] = (holders[vk] || 0) + 1;
        control.classList.add('held');
        if (holders[vk] === 1) _web_control_key(vk, 1);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        controls.addEventListener(type, event => release(event.pointerId));
    }
    window.addEventListener('blur', () => Array.from(held.keys()).forEach(release));
    // A long press would open the browser's menu.
    controls.addEventListener('contextmenu', event => event.preventDefault());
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
    const char* name;  // the page's data-key
    int virtualKey;
};

// The camera's keys and Escape, named as the page's help names them.
constexpr Control kControls[] = {
    {"W", 'W'},         {"S", 'S'},         {"A", 'A'},         {"D", 'D'},
    {"R", 'R'},         {"F", 'F'},         {"N", 'N'},         {"M", 'M'},
    {"Left", VK_LEFT},  {"Right", VK_RIGHT}, {"Up", VK_UP},     {"Down", VK_DOWN},
    {"Escape", VK_ESCAPE},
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
    web_listen_for_controls();
}

}  // namespace platform::web
