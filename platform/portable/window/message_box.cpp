// MessageBoxA: a line on standard error, then the backend's modal box. Not
// here: the box itself (window_backend.h).
#include "window_backend.h"
#include "test_overrides.h"

#include <cstdio>

using namespace platform::window;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (const auto& seam = CurrentSeams().messageBox) {
        return seam(owner, text, caption, type);
    }
    const char* title = caption ? caption : "Error";
    const char* body = text ? text : "";
    // The line on standard error (a page's console) is the record that
    // survives a run with no display, or one whose box nobody sees.
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    ShowNativeMessageBox(owner, title, body);
    return IDOK;
}
