// Key state, key messages and close requests fed by SDL events, on a real
// SDL window (the offscreen driver when no display server is running).
#include "window_log.h"

#include "platform/desktop/window/sdl_native_window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

class NativeWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Keep a driver chosen by the caller; default to one that needs no
        // display server.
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

    // A key event as SDL reports it; the scan code is deliberately unrelated
    // to the key code, as on a keyboard with another layout.
    void PushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scancode = SDL_SCANCODE_F24, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static int Bits(int vk) { return static_cast<uint16_t>(GetAsyncKeyState(vk)); }

    // One pass of a message loop: looks at the queue without taking anything.
    static void Pump()
    {
        MSG msg{};
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }

    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
};

TEST_F(NativeWindowTest, WindowIsHiddenUntilShownWithItsTitleAndSize)
{
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Log window");
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);

    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(platform::window::NativeWindow(hwnd), nullptr);
}

TEST_F(NativeWindowTest, HeldKeyIsDownAndReportsItsPressOnce)
{
    PushKey(SDL_KEYDOWN, SDLK_w);
    Pump();
    EXPECT_EQ(Bits('W'), 0x8001);
    EXPECT_EQ(Bits('W'), 0x8000);
    PushKey(SDL_KEYDOWN, SDLK_w);  // auto-repeat is not a new press
    Pump();
    EXPECT_EQ(Bits('W'), 0x8000);
    EXPECT_EQ(Bits('S'), 0);
    PushKey(SDL_KEYUP, SDLK_w);
    Pump();
    EXPECT_EQ(Bits('W'), 0);
}

TEST_F(NativeWindowTest, KeyQueriesReadWhatTheMessageLoopPumpedAndNeverPumpThemselves)
{
    PushKey(SDL_KEYDOWN, SDLK_w);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits('W'), 0) << "query " << i;  // still waiting in SDL
    Pump();
    EXPECT_EQ(Bits('W'), 0x8001);
    PushKey(SDL_KEYUP, SDLK_w);
    EXPECT_EQ(Bits('W'), 0x8000);  // held, as of the last pass of the loop
    Pump();
    EXPECT_EQ(Bits('W'), 0);

    // The key-state seam still stands in for the table.
    platform::seams::SetKeyState([](int vk) -> SHORT { return vk == 'W' ? SHORT(0x8000) : SHORT(0); });
    EXPECT_EQ(Bits('W'), 0x8000);
    EXPECT_EQ(Bits('S'), 0);
    platform::seams::SetKeyState({});
    EXPECT_EQ(Bits('W'), 0);
}

TEST_F(NativeWindowTest, PressAndReleaseBetweenQueriesActsOnceAndStillReachesTheQueue)
{
    PushKey(SDL_KEYDOWN, SDLK_UP);
    PushKey(SDL_KEYUP, SDLK_UP);
    Pump();
    EXPECT_EQ(Bits(VK_UP), 0x0001);
    EXPECT_EQ(Bits(VK_UP), 0);

    // The pass that pumped the events left their messages in the queue.
    std::vector<MSG> taken = DrainQueue();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_KEYUP));
    for (const MSG& msg : taken) {
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_UP));
        EXPECT_EQ(msg.lParam & 0xFFFF, 1) << "repeat count";
    }
    // Bit 30 the key's state before the message, bit 31 the transition:
    // both clear going down from up, both set going up.
    EXPECT_EQ((taken[0].lParam >> 30) & 3, 0) << "WM_KEYDOWN";
    EXPECT_EQ((taken[1].lParam >> 30) & 3, 3) << "WM_KEYUP";
}

// A key event that names no window (SDL gives id 0 when no window of its
// own has the keyboard focus) goes to the newest window, which stands in
// for the focus window.
TEST_F(NativeWindowTest, KeysNamingNoWindowReachTheNewestWindow)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = 0;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_SPACE;
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    Pump();
    EXPECT_EQ(Bits(VK_SPACE), 0x8001);
    std::vector<MSG> taken = DrainQueue();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[0].hwnd, hwnd);
}

// SDL's keycode is the character the layout types there: a Latin letter or
// a digit keeps its own code, another alphabet's letter takes its place's.
TEST_F(NativeWindowTest, KeysMapByTheLatinLetterTheLayoutTypesElseByTheirPlace)
{
    const struct {
        SDL_Keycode key;
        SDL_Scancode scancode;
        WPARAM vk;
        Uint16 mod = KMOD_NONE;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_Q, 'A'},  // "A" on a layout that puts it on the Q key
        {SDLK_z, SDL_SCANCODE_Y, 'Z'},
        {SDLK_w, SDL_SCANCODE_Z, 'W'},
        {SDLK_m, SDL_SCANCODE_SEMICOLON, 'M'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
        {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
        {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},  // AZERTY's digit row
        {0x00E9, SDL_SCANCODE_2, '2'},          // e acute, AZERTY
        {0x0446, SDL_SCANCODE_W, 'W'},          // Cyrillic tse
        {0x044B, SDL_SCANCODE_S, 'S'},          // Cyrillic yeru
        {0x0444, SDL_SCANCODE_A, 'A'},          // Cyrillic ef
        {0x0432, SDL_SCANCODE_D, 'D'},          // Cyrillic ve
        {0x044C, SDL_SCANCODE_M, 'M'},          // Cyrillic soft sign
        {0x03C2, SDL_SCANCODE_W, 'W'},          // Greek final sigma
        {0x03BD, SDL_SCANCODE_N, 'N'},          // Greek nu
        {SDLK_KP_4, SDL_SCANCODE_KP_4, VK_LEFT},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, VK_UP},
        {SDLK_KP_6, SDL_SCANCODE_KP_6, VK_RIGHT},
        {SDLK_KP_2, SDL_SCANCODE_KP_2, VK_DOWN},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, VK_HOME},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DELETE},
        {SDLK_KP_4, SDL_SCANCODE_KP_4, VK_NUMPAD4, KMOD_NUM},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0, KMOD_NUM},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, KMOD_NUM},
        {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
        {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
        {SDLK_F12, SDL_SCANCODE_F12, VK_F1 + 11},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
        {SDLK_END, SDL_SCANCODE_END, VK_END},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, VK_PRIOR},  // keypad without NumLock
        {SDLK_KP_3, SDL_SCANCODE_KP_3, VK_NEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " at " + SDL_GetScancodeName(c.scancode));
        PushKey(SDL_KEYDOWN, c.key, c.scancode, c.mod);
        PushKey(SDL_KEYUP, c.key, c.scancode, c.mod);
        std::vector<MSG> taken = DrainQueue();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(taken[0].wParam, c.vk);
        EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(taken[1].wParam, c.vk);
    }
}

// SDL 2.26 may go on reporting the keycodes of a layout it loaded after the
// window system has switched to another: each event is decided on its own.
TEST_F(NativeWindowTest, LayoutSwitchesAndStaleKeycodesLeaveNothingBehind)
{
    const struct {
        const char* layout;
        SDL_Keycode key;
        SDL_Scancode scancode;
        WPARAM vk;
    } sequence[] = {
        {"us", SDLK_s, SDL_SCANCODE_S, 'S'}, {"ru", 0x044B, SDL_SCANCODE_S, 'S'},
        {"ru", 0x0446, SDL_SCANCODE_W, 'W'}, {"us, SDL still reporting ru", 0x044B, SDL_SCANCODE_S, 'S'},
        {"us", SDLK_s, SDL_SCANCODE_S, 'S'}, {"de", SDLK_z, SDL_SCANCODE_Y, 'Z'},
        {"de", SDLK_y, SDL_SCANCODE_Z, 'Y'}, {"ru", 0x044F, SDL_SCANCODE_Z, 'Z'},  // Cyrillic ya
        {"us", SDLK_z, SDL_SCANCODE_Z, 'Z'},
    };
    for (const auto& step : sequence) {
        SCOPED_TRACE(std::string(step.layout) + ", " + SDL_GetScancodeName(step.scancode));
        PushKey(SDL_KEYDOWN, step.key, step.scancode);
        Pump();
        EXPECT_EQ(Bits(static_cast<int>(step.vk)), 0x8001);
        PushKey(SDL_KEYUP, step.key, step.scancode);
        std::vector<MSG> taken = DrainQueue();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].wParam, step.vk);
        EXPECT_EQ(taken[1].wParam, step.vk);
        EXPECT_EQ(Bits(static_cast<int>(step.vk)), 0);
    }
}

TEST_F(NativeWindowTest, CloseRequestsBecomeCloseMessagesThatDestroyTheWindow)
{
    const struct {
        const char* name;
        SDL_Event event;
    } cases[] = {
        {"window close",
         [this] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             e.window.windowID = SDL_GetWindowID(window);
             return e;
         }()},
        {"quit",
         [] {
             SDL_Event e{};
             e.type = SDL_QUIT;
             return e;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (hwnd == nullptr) {
            hwnd = Create();
            ASSERT_NE(hwnd, nullptr);
            window = platform::window::NativeWindow(hwnd);
        }
        WindowLog::Clear();
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);

        std::vector<MSG> taken = DrainQueue();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_CLOSE));
        EXPECT_EQ(taken[0].hwnd, hwnd);
        EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
        EXPECT_FALSE(DestroyWindow(hwnd));
        hwnd = nullptr;
    }
}

}  // namespace
