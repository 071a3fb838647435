// The browser backend's message box: a modal dialog in the page. Not here:
// the line every box leaves in the console (the room's message_box.cpp).
#include "html5_events.h"
#include "platform/portable/window/window_backend.h"

#include <emscripten.h>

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

void platform::window::ShowNativeMessageBox(HWND, const char* title, const char* body)
{
    // Like the desktop's box, this one holds the program until it is closed.
    platform::web::SetKeysHeldByBox(true);
    web_message_box(title, body);
    platform::web::SetKeysHeldByBox(false);
}
