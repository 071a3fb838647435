// Message boxes where no display can be reached: the line on standard error
// is all there is, and the call returns at once.
#include "platform/portable/test_access.h"
#include "platform/portable/window/win32_api.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(MessageBoxWithoutDisplay, WritesOneLineAndReturnsOk)
{
    // Each case runs in a fresh child process in which video cannot start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* text;
        const char* caption;
        const char* line;
    } cases[] = {
        {"InitD3D() - FAILED", "Error", "^Error: InitD3D\\(\\) - FAILED\n$"},
        {"Direct3DCreate9() - FAILED", nullptr, "^Error: Direct3DCreate9\\(\\) - FAILED\n$"},
        {"CreateVertexBuffer() - FAILED", "PSystem", "^PSystem: CreateVertexBuffer\\(\\) - FAILED\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EXIT(
            {
                setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
                std::exit(MessageBoxA(nullptr, c.text, c.caption, MB_OK) == IDOK ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), c.line);
    }
}

TEST(MessageBoxSeam, CapturesTheBoxInsteadOfShowingIt)
{
    platform::seams::ResetWindowSystem();
    std::string seen;
    platform::seams::SetMessageBox([&](HWND, LPCSTR text, LPCSTR caption, UINT) {
        seen = std::string(caption) + "|" + text;
        return 42;
    });
    testing::internal::CaptureStderr();
    int result = MessageBoxA(nullptr, "Setup() - FAILED", "Error", MB_OK);
    std::string written = testing::internal::GetCapturedStderr();
    platform::seams::ResetWindowSystem();

    EXPECT_EQ(result, 42);
    EXPECT_EQ(seen, "Error|Setup() - FAILED");
    EXPECT_EQ(written, "");
}

}  // namespace
