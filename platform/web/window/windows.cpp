// Window classes and windows in a web page: registration, creation with its
// message sequence, showing, destruction, dispatch and default processing.
// A window with a window-system window behind it is a canvas of its size,
// placed at its position on the page; its name becomes the page's title.
// As on the desktop, a window is a record keyed by a never-reused id, so a
// stale handle is simply unknown, and no record is touched after a window
// procedure has run without looking it up again.
#include "native_window.h"
#include "window_internal.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

// clang-format off
EM_JS(void, web_create_canvas, (const char* id, const char* title, int x, int y, int width, int height), {
    const canvas = document.createElement('canvas');
    canvas.id = UTF8ToString(id);
    canvas.width = width;
    canvas.height = height;
    canvas.style.cssText = 'position:absolute;left:' + x + 'px;top:' + y + 'px;display:none;outline:none';
    canvas.tabIndex = 0;
    document.body.appendChild(canvas);
    document.title = UTF8ToString(title);
});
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

namespace platform::web {
namespace {

struct WindowClass {
    std::string name;
    WNDPROC procedure;
    ATOM atom;
};

struct Window {
    WNDPROC procedure = nullptr;
    std::string canvasId;  // element id; empty once the canvas is gone
    std::string selector;  // "#" + canvasId
    bool visible = false;
    bool needsPaint = true;
    bool destroying = false;
};

struct Registry {
    std::vector<WindowClass> classes;
    ATOM nextAtom = 0xC000;  // where Win32 starts string atoms
    std::map<uintptr_t, Window> windows;
    uintptr_t nextId = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Handles are ids shifted left so that they look like aligned pointers and
// are never null.
HWND HandleOf(uintptr_t id) { return reinterpret_cast<HWND>(id << 4); }
uintptr_t IdOf(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd) >> 4; }

Window* Find(HWND hwnd)
{
    if (hwnd == nullptr) {
        return nullptr;
    }
    auto& windows = TheRegistry().windows;
    auto it = windows.find(IdOf(hwnd));
    if (it == windows.end() || HandleOf(it->first) != hwnd) {
        return nullptr;
    }
    return &it->second;
}

bool SameName(const std::string& a, LPCSTR b)
{
    size_t length = std::char_traits<char>::length(b);
    if (a.size() != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A class is named by its string or, as in Win32, by its atom in the low
// word of the pointer.
const WindowClass* FindClass(LPCSTR name)
{
    if (name == nullptr) {
        return nullptr;
    }
    auto& classes = TheRegistry().classes;
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    auto it = std::find_if(classes.begin(), classes.end(), [&](const WindowClass& c) {
        return value <= 0xFFFF ? c.atom == value : SameName(c.name, name);
    });
    return it == classes.end() ? nullptr : &*it;
}

void FillMinMaxInfo(int width, int height, MINMAXINFO& info)
{
    LONG maxWidth = std::max(width, web_screen_width());
    LONG maxHeight = std::max(height, web_screen_height());
    info.ptMaxSize = {maxWidth, maxHeight};
    info.ptMaxPosition = {0, 0};
    info.ptMinTrackSize = {1, 1};
    info.ptMaxTrackSize = {maxWidth, maxHeight};
}

void RemoveCanvas(Window& window)
{
    if (!window.canvasId.empty()) {
        web_remove_canvas(window.canvasId.c_str());
        window.canvasId.clear();
        window.selector.clear();
    }
}

// Creation failed after the record existed: drop it without WM_DESTROY, as
// Win32 does when WM_NCCREATE refuses.
void Forget(HWND hwnd)
{
    DropQueuedMessagesFor(hwnd);
    auto& windows = TheRegistry().windows;
    auto it = windows.find(IdOf(hwnd));
    if (it != windows.end()) {
        RemoveCanvas(it->second);
        windows.erase(it);
    }
}

}  // namespace

const char* CanvasSelector(HWND hwnd)
{
    Window* window = Find(hwnd);
    return window && !window->selector.empty() ? window->selector.c_str() : nullptr;
}

HWND NewestWindow()
{
    auto& windows = TheRegistry().windows;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->second.destroying) {
            return HandleOf(it->first);
        }
    }
    return nullptr;
}

}  // namespace platform::web

using namespace platform::web;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    if (wndClass == nullptr || wndClass->lpfnWndProc == nullptr || wndClass->lpszClassName == nullptr ||
        reinterpret_cast<uintptr_t>(wndClass->lpszClassName) <= 0xFFFF || wndClass->lpszClassName[0] == '\0' ||
        FindClass(wndClass->lpszClassName) != nullptr) {
        return 0;
    }
    Registry& registry = TheRegistry();
    if (registry.nextAtom == 0xFFFF) {
        return 0;
    }
    ATOM atom = registry.nextAtom++;
    registry.classes.push_back({wndClass->lpszClassName, wndClass->lpfnWndProc, atom});
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        return nullptr;
    }
    WNDPROC procedure = windowClass->procedure;
    width = std::max(width, 1);
    height = std::max(height, 1);

    Registry& registry = TheRegistry();
    uintptr_t id = ++registry.nextId;
    HWND hwnd = HandleOf(id);
    Window record;
    record.procedure = procedure;
    record.canvasId = "window-" + std::to_string(id);
    record.selector = "#" + record.canvasId;
    web_create_canvas(record.canvasId.c_str(), windowName ? windowName : "", x, y, width, height);
    registry.windows.emplace(id, std::move(record));
    ListenForKeys();

    MINMAXINFO minMax{};
    FillMinMaxInfo(width, height, minMax);
    procedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&minMax));
    if (Find(hwnd) == nullptr) {
        return nullptr;
    }

    CREATESTRUCTA create{param,  instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    if (procedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == FALSE) {
        if (Find(hwnd) != nullptr) {
            procedure(hwnd, WM_NCDESTROY, 0, 0);
            Forget(hwnd);
        }
        return nullptr;
    }
    if (Find(hwnd) == nullptr) {
        return nullptr;
    }

    RECT bounds{x, y, x + width, y + height};
    procedure(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&bounds));
    if (Find(hwnd) == nullptr) {
        return nullptr;
    }

    if (procedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return Find(hwnd) != nullptr ? hwnd : nullptr;
}

BOOL WINAPI ShowWindow(HWND hwnd, int showCommand)
{
    Window* window = Find(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    bool wasVisible = window->visible;
    bool show = showCommand != SW_HIDE;
    if (show != wasVisible && !window->destroying) {
        window->visible = show;
        web_show_canvas(window->canvasId.c_str(), show ? 1 : 0);
        window->procedure(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    Window* window = Find(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // Nothing is drawn through paint messages; the first one after showing
    // is sent so that a procedure sees the usual start-up sequence.
    if (window->visible && window->needsPaint && !window->destroying) {
        window->needsPaint = false;
        window->procedure(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND hwnd)
{
    Window* window = Find(hwnd);
    if (window == nullptr || window->destroying) {
        return FALSE;
    }
    window->destroying = true;
    web_show_canvas(window->canvasId.c_str(), 0);
    WNDPROC procedure = window->procedure;
    procedure(hwnd, WM_DESTROY, 0, 0);
    procedure(hwnd, WM_NCDESTROY, 0, 0);
    Forget(hwnd);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr) {
        return 0;
    }
    Window* window = Find(msg->hwnd);
    if (window == nullptr) {
        return 0;
    }
    return window->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (hwnd == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCCREATE:
        return TRUE;
    default:
        return 0;
    }
}

// Icons, cursors and brushes are never drawn; each name gets a distinct,
// stable dummy handle.
namespace {
char dummyIcon;
char dummyCursor;
char stockObjects[20];
}  // namespace

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(&dummyIcon); }

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(&dummyCursor); }

HGDIOBJ WINAPI GetStockObject(int object)
{
    if (object < 0 || object >= static_cast<int>(sizeof stockObjects)) {
        return nullptr;
    }
    return &stockObjects[object];
}
