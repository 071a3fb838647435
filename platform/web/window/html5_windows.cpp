// The browser backend's windows: a window with a window-system window behind
// it is a canvas of its size; its text becomes the page's title. The page's
// screen (#screen, else the page itself) is the browser's window, which may
// be smaller than ours: the canvas is centred on it and shrunk to fit at its
// own shape, never grown, as a window keeps its size on a larger screen. Its
// drawing buffer keeps the window's size, so the device draws as it would on
// Windows and the browser scales the picture, as Direct3D 9 scales a back
// buffer into a smaller window.
#include "html5_native_window.h"
#include "html5_events.h"
#include "platform/portable/window/window_backend.h"
#include "platform/portable/window/window_registry.h"

#include <emscripten.h>

#include <string>

// clang-format off
EM_JS(void, web_create_canvas, (const char* id, int width, int height), {
    const canvas = document.createElement('canvas');
    canvas.id = UTF8ToString(id);
    canvas.width = width;
    canvas.height = height;
    // Container units are the screen's size (the viewport's without one).
    let style = 'position:absolute;inset:0;margin:auto;display:none;outline:none';
    if (width > 0 && height > 0) {
        style += ';width:min(' + width + 'px,100cqw,' + (100 * width / height) + 'cqh)' +
                 ';height:min(' + height + 'px,100cqh,' + (100 * height / width) + 'cqw)';
    }
    canvas.style.cssText = style;
    canvas.tabIndex = 0;
    (document.getElementById('screen') || document.body).appendChild(canvas);
});
EM_JS(void, web_set_title, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, web_show_canvas, (const char* id, int show), {
    const canvas = document.getElementById(UTF8ToString(id));
    if (!canvas) return;
    canvas.style.display = show ? 'block' : 'none';
    if (show) canvas.focus();
});
EM_JS(void, web_remove_canvas, (const char* id), {
    const canvas = document.getElementById(UTF8ToString(id));
    if (canvas) canvas.remove();
});
EM_JS(int, web_screen_width, (), { return window.screen.width | 0; });
EM_JS(int, web_screen_height, (), { return window.screen.height | 0; });
// clang-format on

namespace platform::window {

struct Native {
    std::string canvasId;
    std::string selector;  // "#" + canvasId
};

void NativeDeleter::operator()(Native* native) const
{
    web_remove_canvas(native->canvasId.c_str());
    delete native;
}

// The page draws no frame: the canvas is the whole window, and the style
// has nothing to offer. The position is the screen's to choose: the page
// centres every window.
NativePtr CreateNative(uintptr_t id, int /*x*/, int /*y*/, int width, int height, DWORD)
{
    NativePtr native(new Native);
    native->canvasId = "window-" + std::to_string(id);
    native->selector = "#" + native->canvasId;
    web_create_canvas(native->canvasId.c_str(), width, height);
    platform::web::ListenForKeys();
    platform::web::ListenForControls();
    return native;
}

void ShowNative(Native& native, bool show) { web_show_canvas(native.canvasId.c_str(), show ? 1 : 0); }

void SetNativeTitle(Native&, const char* title) { web_set_title(title); }

bool ScreenSize(int* width, int* height)
{
    *width = web_screen_width();
    *height = web_screen_height();
    return true;
}

}  // namespace platform::window

const char* platform::web::CanvasSelector(HWND hwnd)
{
    const platform::window::Native* native = platform::window::NativeOf(hwnd);
    return native ? native->selector.c_str() : nullptr;
}
