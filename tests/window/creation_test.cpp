// Window classes, creation, destruction and the message queue, on virtual
// windows (no SDL window behind them).
#include "window_log.h"

#include "platform/desktop/window/sdl_native_window.h"
#include "platform/portable/window/window_registry.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class VirtualWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        platform::seams::SetVirtualWindows(true);
    }
};

TEST_F(VirtualWindowTest, CreationDeliversItsMessagesInOrderToTheNewHandle)
{
    int shell = 0;
    HWND hwnd = Create(&shell);
    ASSERT_NE(hwnd, nullptr);

    EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
    for (const LoggedMessage& m : WindowLog::messages) {
        EXPECT_EQ(m.hwnd, hwnd) << "message " << m.message;
    }
    EXPECT_TRUE(WindowLog::sawMinMaxInfo);
    const CREATESTRUCTA& create = WindowLog::create;
    EXPECT_EQ(create.lpCreateParams, &shell);
    EXPECT_EQ(create.cx, 320);
    EXPECT_EQ(create.cy, 240);
    EXPECT_EQ(create.style, static_cast<LONG>(WS_SYSMENU));
    ASSERT_NE(create.lpszName, nullptr);
    EXPECT_STREQ(create.lpszName, "Log window");
    EXPECT_EQ(platform::window::NativeWindow(hwnd), nullptr);
}

struct RefusalCase {
    const char* name;
    LRESULT ncCreateResult;
    LRESULT createResult;
    std::vector<UINT> expected;
};

TEST_F(VirtualWindowTest, RefusedCreationReturnsNullAndLeavesNoWindow)
{
    const RefusalCase cases[] = {
        {"WM_NCCREATE returns FALSE", FALSE, 0, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}},
        {"WM_CREATE returns -1",
         TRUE,
         -1,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowLog::Clear();
        WindowLog::ncCreatePassedOn = false;
        WindowLog::ncCreateResult = c.ncCreateResult;
        WindowLog::createResult = c.createResult;
        EXPECT_EQ(Create(), nullptr);
        EXPECT_EQ(WindowLog::Messages(), c.expected);
        ASSERT_FALSE(WindowLog::messages.empty());
        HWND seen = WindowLog::messages.front().hwnd;
        EXPECT_FALSE(DestroyWindow(seen));
    }
}

TEST_F(VirtualWindowTest, CloseRequestIsAnsweredByDestroyingTheWindow)
{
    HWND hwnd = Create();
    ASSERT_NE(hwnd, nullptr);
    WindowLog::Clear();
    platform::seams::PostTestMessage(hwnd, WM_CLOSE, 0, 0);
    platform::seams::PostTestMessage(hwnd, WM_KEYDOWN, 'W', 0);  // must not outlive the window

    std::vector<MSG> taken = DrainQueue();

    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST_F(VirtualWindowTest, TheDefaultProcessingOfNcCreateGivesTheWindowItsText)
{
    const struct {
        const char* name;
        bool passedOn;
        LPCSTR windowName;
        const char* expected;
    } cases[] = {
        {"passed on", true, "Log window", "Log window"},
        {"answered by the procedure itself", false, "Log window", ""},
        {"passed on, no name", true, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowLog::Clear();
        WindowLog::ncCreatePassedOn = c.passedOn;
        HWND hwnd = CreateWindowExA(0, "LogWindow", c.windowName, WS_SYSMENU, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                    nullptr);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_NE(platform::window::WindowText(hwnd), nullptr);
        EXPECT_STREQ(platform::window::WindowText(hwnd), c.expected);
        EXPECT_TRUE(DestroyWindow(hwnd));
        EXPECT_EQ(platform::window::WindowText(hwnd), nullptr);
    }
}

TEST_F(WindowTest, TheWindowSystemShowsTheTextNcCreateGave)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(platform::window::EnsureVideo()) << SDL_GetError();
    for (bool passedOn : {true, false}) {
        SCOPED_TRACE(passedOn ? "passed on" : "answered by the procedure itself");
        WindowLog::Clear();
        WindowLog::ncCreatePassedOn = passedOn;
        HWND hwnd = Create();
        ASSERT_NE(hwnd, nullptr) << SDL_GetError();
        SDL_Window* native = platform::window::NativeWindow(hwnd);
        ASSERT_NE(native, nullptr);
        EXPECT_STREQ(SDL_GetWindowTitle(native), passedOn ? "Log window" : "");
        EXPECT_TRUE(DestroyWindow(hwnd));
    }
}

TEST_F(VirtualWindowTest, UnknownHandlesAreRefused)
{
    HWND hwnd = Create();
    ASSERT_TRUE(DestroyWindow(hwnd));
    WindowLog::Clear();

    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(nullptr));
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    const MSG toDead{hwnd, WM_CLOSE, 0, 0, 0, {0, 0}};
    const MSG toNobody{nullptr, WM_CLOSE, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&toDead), 0);
    EXPECT_EQ(DispatchMessageA(&toNobody), 0);
    EXPECT_EQ(DefWindowProcA(nullptr, WM_NCCREATE, 0, 0), 0);
    EXPECT_TRUE(WindowLog::messages.empty());

    // Only the handle handed out is the window: values next to a live
    // window's handle are no window at all.
    HWND live = Create();
    ASSERT_NE(live, nullptr);
    WindowLog::Clear();
    for (uintptr_t offset : {1u, 4u, 8u, 15u}) {
        HWND near = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(live) + offset);
        const MSG toNear{near, WM_CLOSE, 0, 0, 0, {0, 0}};
        EXPECT_EQ(DispatchMessageA(&toNear), 0) << "handle + " << offset;
        EXPECT_FALSE(DestroyWindow(near)) << "handle + " << offset;
    }
    EXPECT_TRUE(WindowLog::messages.empty());
    EXPECT_TRUE(DestroyWindow(live));
}

// A filter takes the messages from its lower to its upper bound, both included.
TEST_F(VirtualWindowTest, PeekFilterIncludesBothBounds)
{
    HWND hwnd = Create();
    ASSERT_NE(hwnd, nullptr);
    platform::seams::PostTestMessage(hwnd, WM_CLOSE, 0, 0);
    platform::seams::PostTestMessage(hwnd, WM_KEYDOWN, 'W', 0);
    platform::seams::PostTestMessage(hwnd, WM_KEYUP, 'W', 0);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CLOSE + 1, WM_KEYDOWN - 1, PM_REMOVE));
    // Only 0 and 0 together take every message: a zero lower bound still bounds.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, WM_CLOSE - 1, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CLOSE + 1, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
}

TEST_F(VirtualWindowTest, QuitMessageIsQueuedBehindEarlierMessages)
{
    HWND hwnd = Create();
    platform::seams::PostTestMessage(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    PostQuitMessage(7);

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_SPACE));

    for (UINT flags : {PM_NOREMOVE, PM_REMOVE}) {
        msg = MSG{};
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, flags));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(msg.hwnd, nullptr);
        EXPECT_EQ(msg.wParam, 7u);
    }
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(VirtualWindowTest, QueueLeavesAScriptedClockToItsCaller)
{
    int readings = 0;
    platform::seams::SetClock([&] { return DWORD(++readings); });
    HWND hwnd = Create();
    platform::seams::PostTestMessage(hwnd, WM_CLOSE, 0, 0);
    PostQuitMessage(0);
    EXPECT_EQ(DrainQueue().size(), 2u);
    EXPECT_EQ(readings, 0);
}

TEST_F(VirtualWindowTest, ShowAndUpdateSendShowThenOnePaint)
{
    HWND hwnd = Create();
    WindowLog::Clear();
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));  // was hidden
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));  // already shown: no message
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_PAINT}));
}

TEST_F(WindowTest, ClassRegistrationAndCreationFailures)
{
    WNDCLASSA again{};
    again.lpfnWndProc = &WindowLog::Procedure;
    again.lpszClassName = "LogWindow";
    EXPECT_EQ(RegisterClassA(&again), 0) << "a name registers once";
    again.lpszClassName = "logwindow";
    EXPECT_EQ(RegisterClassA(&again), 0) << "class names ignore case";

    platform::seams::SetVirtualWindows(true);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

    platform::seams::SetWindowFailures(true, true);
    again.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(Create(), nullptr);
    EXPECT_TRUE(WindowLog::messages.empty());

    platform::seams::SetWindowFailures(false, false);
    EXPECT_NE(RegisterClassA(&again), 0);
    EXPECT_NE(Create(), nullptr);
}

// The colour the window system paints where a window shows nothing of its
// own comes from its class brush, as the class had it when it was made.
TEST_F(VirtualWindowTest, BackgroundIsTheClassBrushsColour)
{
    struct Case {
        const char* name;
        HBRUSH brush;
        bool painted;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"White", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), true, 0xFFFFFF},
        {"LightGrey", static_cast<HBRUSH>(GetStockObject(1)), true, 0xC0C0C0},
        {"Grey", static_cast<HBRUSH>(GetStockObject(2)), true, 0x808080},
        {"DarkGrey", static_cast<HBRUSH>(GetStockObject(3)), true, 0x404040},
        {"Black", static_cast<HBRUSH>(GetStockObject(4)), true, 0x000000},
        {"NullBrush", static_cast<HBRUSH>(GetStockObject(5)), false, 0},
        {"NoBrush", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        WNDCLASSA wndClass{};
        wndClass.lpfnWndProc = &WindowLog::Procedure;
        wndClass.lpszClassName = c.name;
        wndClass.hbrBackground = c.brush;
        ASSERT_NE(RegisterClassA(&wndClass), 0) << c.name;
        HWND hwnd = CreateWindowExA(0, c.name, "", WS_SYSMENU, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr) << c.name;
        uint32_t rgb = 0x123456;
        EXPECT_EQ(platform::window::BackgroundColour(hwnd, &rgb), c.painted) << c.name;
        EXPECT_EQ(rgb, c.painted ? c.rgb : 0x123456u) << c.name;
        DestroyWindow(hwnd);
        EXPECT_FALSE(platform::window::BackgroundColour(hwnd, &rgb)) << c.name << ": a destroyed window has none";
    }
}

TEST_F(WindowTest, ResetForgetsClassesAndRestoresSeams)
{
    platform::seams::SetClock([] { return DWORD{0xFFFFFFF0u}; });
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    platform::seams::SetKeyState([](int) { return SHORT{1}; });
    EXPECT_EQ(GetAsyncKeyState('W'), 1);
    platform::seams::PostTestMessage(nullptr, WM_QUIT, 0, 0);

    platform::seams::ResetWindowSystem();

    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetAsyncKeyState('W'), 0);
    WNDCLASSA wndClass{};
    wndClass.lpfnWndProc = &WindowLog::Procedure;
    wndClass.lpszClassName = "LogWindow";
    EXPECT_NE(RegisterClassA(&wndClass), 0);
    // The real clock again: it moves on with time.
    DWORD before = timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(static_cast<int32_t>(timeGetTime() - before), 20);
}

// DestroyWindow called again from the window's own WM_DESTROY sends nothing
// more: each of WM_DESTROY and WM_NCDESTROY comes once.
LRESULT CALLBACK DestroyAgainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = WindowLog::Procedure(hwnd, message, wParam, lParam);
    if (message == WM_DESTROY && WindowLog::messages.size() < 16) {
        DestroyWindow(hwnd);
    }
    return result;
}

TEST_F(VirtualWindowTest, DestroyingFromItsOwnDestroyMessageSendsEachMessageOnce)
{
    WNDCLASSA wndClass{};
    wndClass.lpfnWndProc = &DestroyAgainProcedure;
    wndClass.lpszClassName = "DestroyAgain";
    ASSERT_NE(RegisterClassA(&wndClass), 0);
    HWND hwnd = CreateWindowExA(0, "DestroyAgain", "Destroy again", WS_SYSMENU, 0, 0, 320, 240, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    WindowLog::Clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(WindowLog::Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(DestroyWindow(hwnd));
}

}  // namespace
