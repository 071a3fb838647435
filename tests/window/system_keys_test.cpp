// System keystrokes: which key events become WM_SYSKEYDOWN and WM_SYSKEYUP,
// and what DefWindowProcA makes of those and of WM_SYSCOMMAND.
#include "window_log.h"

#include "platform/desktop/window/sdl_native_window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

constexpr LPARAM kAltDown = LPARAM{KF_ALTDOWN} << 16;

bool AltBit(LPARAM lParam) { return (lParam & kAltDown) != 0; }

// --- DefWindowProcA's answers, on a virtual window ---------------------------

class DefaultProcessingTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        platform::seams::SetVirtualWindows(true);
    }
};

struct DefaultCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool closes;
};

TEST_F(DefaultProcessingTest, OnlyAltF4AndTheCloseCommandCloseTheWindow)
{
    const DefaultCase cases[] = {
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, 1 | kAltDown, true},
        {"Alt+F4 held (auto-repeat)", WM_SYSKEYDOWN, VK_F4, 1 | kAltDown | (LPARAM{1} << 30), true},
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0, true},
        {"SC_CLOSE with the system's low bits", WM_SYSCOMMAND, SC_CLOSE | 0x3, 0, true},
        {"F4 as a system key without Alt", WM_SYSKEYDOWN, VK_F4, 1, false},
        {"F4 as a plain key with the Alt bit", WM_KEYDOWN, VK_F4, 1 | kAltDown, false},
        {"Alt+F4 released", WM_SYSKEYUP, VK_F4, 1 | kAltDown | (LPARAM{3} << 30), false},
        {"Alt itself", WM_SYSKEYDOWN, VK_MENU, 1 | kAltDown, false},
        {"Alt released alone", WM_SYSKEYUP, VK_MENU, 1 | (LPARAM{3} << 30), false},
        {"Alt+X", WM_SYSKEYDOWN, 'X', 1 | kAltDown, false},
        {"Alt+Escape", WM_SYSKEYDOWN, VK_ESCAPE, 1 | kAltDown, false},
        {"Alt+F3", WM_SYSKEYDOWN, VK_F4 - 1, 1 | kAltDown, false},
        {"F10", WM_SYSKEYDOWN, VK_F10, 1, false},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 1, false},
        {"SC_MINIMIZE", WM_SYSCOMMAND, SC_MINIMIZE, 0, false},
        {"SC_MAXIMIZE", WM_SYSCOMMAND, SC_MAXIMIZE, 0, false},
        {"SC_RESTORE", WM_SYSCOMMAND, SC_RESTORE, 0, false},
        {"SC_KEYMENU", WM_SYSCOMMAND, SC_KEYMENU, 'x', false},
        {"SC_CLOSE's bits in lParam only", WM_SYSCOMMAND, 0, SC_CLOSE, false},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = Create();
        ASSERT_NE(hwnd, nullptr);
        WindowLog::Clear();
        platform::seams::PostTestMessage(hwnd, c.message, c.wParam, c.lParam);

        DrainQueue();

        std::vector<UINT> expected{c.message};
        if (c.closes) {
            if (c.message == WM_SYSKEYDOWN) expected.push_back(WM_SYSCOMMAND);
            expected.insert(expected.end(), {WM_CLOSE, WM_DESTROY, WM_NCDESTROY});
        }
        EXPECT_EQ(WindowLog::Messages(), expected);
        EXPECT_EQ(DestroyWindow(hwnd), c.closes ? FALSE : TRUE) << "the window outlived the message: " << !c.closes;
    }
}

TEST_F(DefaultProcessingTest, AltF4AsksForTheCloseCommandThroughTheQueue)
{
    HWND hwnd = Create();
    ASSERT_NE(hwnd, nullptr);
    WindowLog::Clear();

    EXPECT_EQ(DefWindowProcA(hwnd, WM_SYSKEYDOWN, VK_F4, 1 | kAltDown), 0);

    // Nothing happens inside the call: the command waits in the queue.
    EXPECT_TRUE(WindowLog::messages.empty());
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A procedure that keeps its window on WM_CLOSE: the close command asks, the
// procedure decides, as in Win32.
LRESULT CALLBACK KeepsItsWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowLog::messages.push_back({hwnd, message});
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(DefaultProcessingTest, TheCloseCommandOnlyAsksTheProcedure)
{
    WNDCLASSA wndClass{};
    wndClass.lpfnWndProc = &KeepsItsWindow;
    wndClass.lpszClassName = "KeepsItsWindow";
    ASSERT_NE(RegisterClassA(&wndClass), 0);
    HWND hwnd = CreateWindowExA(0, "KeepsItsWindow", "", WS_SYSMENU, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    WindowLog::Clear();

    EXPECT_EQ(DefWindowProcA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0), 0);

    EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_CLOSE}));
    EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(DefaultProcessingTest, StaleAndNullHandlesGetNothingDone)
{
    HWND hwnd = Create();
    ASSERT_TRUE(DestroyWindow(hwnd));
    WindowLog::Clear();
    for (HWND target : {hwnd, HWND{}}) {
        EXPECT_EQ(DefWindowProcA(target, WM_SYSKEYDOWN, VK_F4, 1 | kAltDown), 0);
        EXPECT_EQ(DefWindowProcA(target, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    }
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(WindowLog::messages.empty());
}

// --- key events into messages, on a real SDL window --------------------------

class SystemKeyTest : public WindowTest {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowTest::SetUp();
        ASSERT_TRUE(platform::window::EnsureVideo()) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        hwnd = Create();
        ASSERT_NE(hwnd, nullptr) << SDL_GetError();
        window = platform::window::NativeWindow(hwnd);
        ASSERT_NE(window, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void Push(bool down, SDL_Keycode key)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Takes every queued message without dispatching it.
    static std::vector<MSG> TakeQueue()
    {
        std::vector<MSG> taken;
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
        return taken;
    }

    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
};

struct Stroke {
    bool down;
    SDL_Keycode key;
};

struct Expected {
    UINT message;
    WPARAM vk;
    bool altBit;
};

std::string Describe(const MSG& msg)
{
    const char* name = msg.message == WM_KEYDOWN      ? "WM_KEYDOWN"
                       : msg.message == WM_KEYUP      ? "WM_KEYUP"
                       : msg.message == WM_SYSKEYDOWN ? "WM_SYSKEYDOWN"
                       : msg.message == WM_SYSKEYUP   ? "WM_SYSKEYUP"
                                                      : "other";
    return std::string(name) + "(" + std::to_string(msg.wParam) + (AltBit(msg.lParam) ? ", Alt)" : ")");
}

std::string Describe(const Expected& e)
{
    MSG msg{};
    msg.message = e.message;
    msg.wParam = e.vk;
    msg.lParam = e.altBit ? kAltDown : 0;
    return Describe(msg);
}

TEST_F(SystemKeyTest, KeysWithAltHeldAltItselfAndF10AreSystemKeystrokes)
{
    const SDL_Keycode alt = SDLK_LALT;
    const struct {
        const char* name;
        std::vector<Stroke> strokes;
        std::vector<Expected> expected;
    } cases[] = {
        {"Alt+F4",
         {{true, alt}, {true, SDLK_F4}, {false, SDLK_F4}, {false, alt}},
         {{WM_SYSKEYDOWN, VK_MENU, true},
          {WM_SYSKEYDOWN, VK_F4, true},
          {WM_SYSKEYUP, VK_F4, true},
          {WM_KEYUP, VK_MENU, false}}},
        {"Alt tapped alone",
         {{true, alt}, {false, alt}},
         {{WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYUP, VK_MENU, false}}},
        {"Alt held (auto-repeat), then released",
         {{true, alt}, {true, alt}, {false, alt}},
         {{WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYUP, VK_MENU, false}}},
        {"right Alt+W",
         {{true, SDLK_RALT}, {true, SDLK_w}, {false, SDLK_w}, {false, SDLK_RALT}},
         {{WM_SYSKEYDOWN, VK_MENU, true},
          {WM_SYSKEYDOWN, 'W', true},
          {WM_SYSKEYUP, 'W', true},
          {WM_KEYUP, VK_MENU, false}}},
        {"F4 without Alt", {{true, SDLK_F4}, {false, SDLK_F4}}, {{WM_KEYDOWN, VK_F4, false}, {WM_KEYUP, VK_F4, false}}},
        {"F10 without Alt",
         {{true, SDLK_F10}, {false, SDLK_F10}},
         {{WM_SYSKEYDOWN, VK_F10, false}, {WM_SYSKEYUP, VK_F10, false}}},
        {"Alt released before F4",
         {{true, alt}, {true, SDLK_F4}, {false, alt}, {false, SDLK_F4}},
         {{WM_SYSKEYDOWN, VK_MENU, true},
          {WM_SYSKEYDOWN, VK_F4, true},
          {WM_KEYUP, VK_MENU, false},
          {WM_KEYUP, VK_F4, false}}},
        {"W held, then Alt tapped",
         {{true, SDLK_w}, {true, alt}, {false, alt}, {false, SDLK_w}},
         {{WM_KEYDOWN, 'W', false},
          {WM_SYSKEYDOWN, VK_MENU, true},
          {WM_SYSKEYUP, VK_MENU, false},
          {WM_KEYUP, 'W', false}}},
        {"Escape",
         {{true, SDLK_ESCAPE}, {false, SDLK_ESCAPE}},
         {{WM_KEYDOWN, VK_ESCAPE, false}, {WM_KEYUP, VK_ESCAPE, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Stroke& stroke : c.strokes) Push(stroke.down, stroke.key);
        std::vector<MSG> taken = TakeQueue();
        std::vector<std::string> got;
        for (const MSG& msg : taken) {
            EXPECT_EQ(msg.hwnd, hwnd);
            got.push_back(Describe(msg));
        }
        std::vector<std::string> want;
        for (const Expected& e : c.expected) want.push_back(Describe(e));
        EXPECT_EQ(got, want);
        EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0) << "Alt left down";
    }
}

TEST_F(SystemKeyTest, KeysTypedWithAltStillReachTheKeyTable)
{
    Push(true, SDLK_LALT);
    Push(true, SDLK_w);
    TakeQueue();
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('W')), 0x8001);
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_MENU)), 0x8001);
    Push(false, SDLK_w);
    Push(false, SDLK_LALT);
    TakeQueue();
    EXPECT_EQ(GetAsyncKeyState('W'), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
}

TEST_F(SystemKeyTest, AltF4ClosesAWindowWhoseProcedurePassesSystemKeysOn)
{
    WindowLog::Clear();
    Push(true, SDLK_LALT);
    Push(true, SDLK_F4);
    Push(false, SDLK_F4);
    Push(false, SDLK_LALT);

    DrainQueue();

    EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYUP,
                                                        WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(platform::window::NativeWindow(hwnd), nullptr);
}

}  // namespace
