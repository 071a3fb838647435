// Window classes and windows: registration, creation with its message
// sequence, showing, destruction, dispatch and default processing. Not here:
// the window-system window behind each (the backend, window_backend.h).
// A window is a record keyed by a never-reused id, so a stale handle is
// simply unknown. Window procedures may create or destroy windows while they
// run, so no record is touched after a procedure has been called without
// looking it up again.
#include "message_queue.h"
#include "window_backend.h"
#include "window_registry.h"
#include "test_overrides.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace platform::window {
namespace {

struct WindowClass {
    std::string name;
    WNDPROC procedure;
    ATOM atom;
    HBRUSH background;
};

struct Window {
    WNDPROC procedure = nullptr;
    HBRUSH background = nullptr;  // the class brush, as the window was made
    NativePtr native;
    std::string text;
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
    // Never destroyed: when the X connection breaks, Xlib ends the process
    // from inside a call, and destroying windows then would wait forever on
    // the dead connection. The process takes the windows with it (a page
    // takes its program's off with ResetWindows).
    static Registry& registry = *new Registry;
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

void FillMinMaxInfo(const Window& window, int width, int height, MINMAXINFO& info)
{
    LONG maxWidth = std::max(width, 1024);
    LONG maxHeight = std::max(height, 768);
    int screenWidth = 0;
    int screenHeight = 0;
    if (window.native && ScreenSize(&screenWidth, &screenHeight)) {
        maxWidth = std::max(screenWidth, width);
        maxHeight = std::max(screenHeight, height);
    }
    info.ptMaxSize = {maxWidth, maxHeight};
    info.ptMaxPosition = {0, 0};
    info.ptMinTrackSize = {1, 1};
    info.ptMaxTrackSize = {maxWidth, maxHeight};
}

// Creation failed after the record existed: drop it without WM_DESTROY, as
// Win32 does when WM_NCCREATE refuses.
void Forget(HWND hwnd)
{
    DropQueuedMessagesFor(hwnd);
    TheRegistry().windows.erase(IdOf(hwnd));
}

}  // namespace

Native* NativeOf(HWND hwnd)
{
    Window* window = Find(hwnd);
    return window ? window->native.get() : nullptr;
}

const char* WindowText(HWND hwnd)
{
    Window* window = Find(hwnd);
    return window ? window->text.c_str() : nullptr;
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

std::vector<HWND> NativeWindows()
{
    std::vector<HWND> result;
    for (auto& [id, window] : TheRegistry().windows) {
        if (window.native && !window.destroying) {
            result.push_back(HandleOf(id));
        }
    }
    return result;
}

void ResetWindows()
{
    Registry& registry = TheRegistry();
    registry.windows.clear();
    registry.classes.clear();
}

}  // namespace platform::window

using namespace platform::window;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    if (CurrentSeams().registerClassFails || wndClass == nullptr || wndClass->lpfnWndProc == nullptr ||
        wndClass->lpszClassName == nullptr || reinterpret_cast<uintptr_t>(wndClass->lpszClassName) <= 0xFFFF ||
        wndClass->lpszClassName[0] == '\0' || FindClass(wndClass->lpszClassName) != nullptr) {
        return 0;
    }
    Registry& registry = TheRegistry();
    if (registry.nextAtom == 0xFFFF) {
        return 0;
    }
    ATOM atom = registry.nextAtom++;
    registry.classes.push_back({wndClass->lpszClassName, wndClass->lpfnWndProc, atom, wndClass->hbrBackground});
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    const Seams& seams = CurrentSeams();
    const WindowClass* windowClass = FindClass(className);
    if (seams.createWindowFails || windowClass == nullptr) {
        return nullptr;
    }
    WNDPROC procedure = windowClass->procedure;

    Registry& registry = TheRegistry();
    Window record;
    record.procedure = procedure;
    record.background = windowClass->background;
    if (!seams.virtualWindows) {
        record.native = CreateNative(registry.nextId + 1, x, y, std::max(width, 1), std::max(height, 1), style);
        if (!record.native) {
            return nullptr;
        }
    }

    uintptr_t id = ++registry.nextId;
    HWND hwnd = HandleOf(id);
    MINMAXINFO minMax{};
    FillMinMaxInfo(record, width, height, minMax);
    registry.windows.emplace(id, std::move(record));

    procedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&minMax));
    if (Find(hwnd) == nullptr) {
        return nullptr;
    }

    CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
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
        if (window->native) {
            ShowNative(*window->native, show);
        }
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
    if (window->native) {
        ShowNative(*window->native, false);
    }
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

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CurrentSeams().defaultProcessing) {
        CurrentSeams().defaultProcessing(hwnd, message, wParam, lParam);
    }
    Window* window = Find(hwnd);
    if (window == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        // The window gets its text here, as in Win32, not at creation: a
        // procedure that answers WM_NCCREATE itself leaves it untitled.
        if (const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam); create && create->lpszName) {
            window->text = create->lpszName;
            if (window->native) {
                SetNativeTitle(*window->native, create->lpszName);
            }
        }
        return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks for the system menu's Close.
        if (wParam == VK_F4 && ((lParam >> 16) & KF_ALTDOWN) != 0) {
            PostToQueue(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are the system's own.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            WNDPROC procedure = window->procedure;
            procedure(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    default: return 0;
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

bool platform::window::BackgroundColour(HWND hwnd, uint32_t* rgb)
{
    // The stock brushes in GetStockObject's order: white, light grey, grey,
    // dark grey, black.
    static constexpr uint32_t kStockBrushes[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    const Window* window = Find(hwnd);
    if (window == nullptr || window->background == nullptr) {
        return false;
    }
    const char* brush = reinterpret_cast<const char*>(window->background);
    for (size_t i = 0; i < sizeof kStockBrushes / sizeof kStockBrushes[0]; ++i) {
        if (brush == &stockObjects[i]) {
            *rgb = kStockBrushes[i];
            return true;
        }
    }
    return false;
}

HGDIOBJ WINAPI GetStockObject(int object)
{
    if (object < 0 || object >= static_cast<int>(sizeof stockObjects)) {
        return nullptr;
    }
    return &stockObjects[object];
}
