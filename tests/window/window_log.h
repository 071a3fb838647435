// A window procedure that records what it receives, for the window tests.
#pragma once

#include "platform/portable/test_access.h"
#include "platform/portable/window/win32_api.h"

#include <gtest/gtest.h>

#include <vector>

struct LoggedMessage {
    HWND hwnd;
    UINT message;
};

struct WindowLog {
    static std::vector<LoggedMessage> messages;
    static bool ncCreatePassedOn;   // WM_NCCREATE goes to DefWindowProcA, as programs usually do
    static LRESULT ncCreateResult;  // what WM_NCCREATE returns when it is not passed on
    static LRESULT createResult;
    static CREATESTRUCTA create;  // copy of the last WM_NCCREATE's record
    static bool sawMinMaxInfo;

    static void Clear()
    {
        messages.clear();
        ncCreatePassedOn = true;
        ncCreateResult = TRUE;
        createResult = 0;
        create = {};
        sawMinMaxInfo = false;
    }

    static std::vector<UINT> Messages()
    {
        std::vector<UINT> result;
        for (const LoggedMessage& m : messages) {
            result.push_back(m.message);
        }
        return result;
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        messages.push_back({hwnd, message});
        switch (message) {
        case WM_GETMINMAXINFO: sawMinMaxInfo = reinterpret_cast<const MINMAXINFO*>(lParam) != nullptr; break;
        case WM_NCCREATE:
            create = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
            if (ncCreatePassedOn) break;
            return ncCreateResult;
        case WM_CREATE: return createResult;
        default: break;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

// Each test starts from an empty window system with a class "LogWindow"
// registered whose procedure is WindowLog::Procedure.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seams::ResetWindowSystem();
        WindowLog::Clear();
        WNDCLASSA wndClass{};
        wndClass.lpfnWndProc = &WindowLog::Procedure;
        wndClass.lpszClassName = "LogWindow";
        ASSERT_NE(RegisterClassA(&wndClass), 0);
    }
    void TearDown() override { platform::seams::ResetWindowSystem(); }

    static HWND Create(LPVOID param = nullptr)
    {
        return CreateWindowExA(0, "LogWindow", "Log window", WS_SYSMENU, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                               param);
    }

    // Dispatches every queued message; returns the messages it took.
    static std::vector<MSG> DrainQueue()
    {
        std::vector<MSG> taken;
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }
};
