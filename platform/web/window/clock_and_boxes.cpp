// The millisecond clock and message boxes in a web page.
#include "native_window.h"
#include "window_internal.h"

#include <emscripten.h>

#include <cstdio>

// clang-format off
// A modal box in the page; it resolves when its button (or Escape) closes it.
EM_ASYNC_JS(void, web_message_box, (const char* caption, const char* text), {
    const dialog = document.createElement('dialog');
    dialog.className = 'message-box';
    const title = document.createElement('h2');
    title.textContent = UTF8ToString(caption);
    const body = document.createElement('p');
    body.textContent = UTF8ToString(text);
    const form = document.createElement('form');
    form.method = 'dialog';
    const ok = document.createElement('button');
    ok.textContent = 'OK';
    form.appendChild(ok);
    dialog.append(title, body, form);
    document.body.appendChild(dialog);
    await new Promise(resolve => {
        dialog.addEventListener('close', resolve, { once: true });
        dialog.showModal();
        ok.focus();
    });
    dialog.remove();
});
// clang-format on

DWORD platform::web::PageMilliseconds()
{
    // Whole milliseconds since the page started; truncation to 32 bits gives
    // the natural wrap every 49.7 days.
    return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()));
}

DWORD WINAPI timeGetTime() { return platform::web::PageMilliseconds(); }

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    const char* title = caption ? caption : "Error";
    const char* body = text ? text : "";
    // The line in the console is the record that survives, as standard
    // error is on the desktop.
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    // Like the desktop's box, this one holds the program until it is closed.
    platform::web::SetKeysHeldByBox(true);
    web_message_box(title, body);
    platform::web::SetKeysHeldByBox(false);
    return IDOK;
}
