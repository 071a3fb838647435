// Long sessions: the millisecond clock wrapping past 0xFFFFFFFF, and one
// frame that sees several seconds at once (the process was stopped), run
// through the real game scene on a recording device. The demo must go on
// drawing with sane numbers: particles alive near their bombs, the spin
// angle wrapped, the counter showing the frame rate the clock gave.
#include "app/CGame.h"
#include "particles/CBomb.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"
#include "text/O_CTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::testing::FakeDirect3D;
using platform::testing::RecordingDevice;

struct Snapshot {
    float spinAngle = -1.0f;
    float framesPerSecond = -1.0f;
    std::string counterText;
    size_t particles = 0;
    size_t particlesOutOfReach = 0;  // dead, not finite, or farther than 20 s at 3 units/s
};

struct ClockCase {
    const char* name;
    DWORD start;
    DWORD jumpAt;  // after this many milliseconds of the run, the clock...
    DWORD jumpBy;  // ...leaps forward by this much at once
};

class LongSessionTest : public ::testing::TestWithParam<ClockCase> {
protected:
    void SetUp() override
    {
        namespace seams = platform::seams;
        CGame::spinAngle = 0.0f;
        seams::ResetWindowSystem();
        seams::SetVirtualWindows(true);
        seams::SetMessageBox([this](HWND, LPCSTR text, LPCSTR, UINT) {
            boxes.push_back(text ? text : "(null)");
            return IDOK;
        });
        seams::SetDirect3DCreate9([this](UINT) -> IDirect3D9* { return &direct3d; });
        seams::SetClock([this] { return Tick(); });
    }

    void TearDown() override
    {
        platform::seams::SetDirect3DCreate9({});
        platform::seams::ResetWindowSystem();
        g_shell = nullptr;
    }

    // Every read moves the clock on by 4 ms, plus the one leap; after the
    // leap and two more seconds it takes a snapshot and presses Escape.
    DWORD Tick()
    {
        const ClockCase& clock = GetParam();
        if (done) return now;
        runMs += 4;
        if (runMs >= clock.jumpAt && !jumped) {
            jumped = true;
            runMs += clock.jumpBy;
        }
        const DWORD previous = now;
        now = clock.start + runMs;
        if (now < previous) logAtWrap = Device() ? Device()->log.size() : 0;
        if (jumped && runMs >= clock.jumpAt + clock.jumpBy + 2000 && g_shell) {
            done = true;
            Observe();
            platform::seams::PostTestMessage(g_shell->window, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        return now;
    }

    void Observe()
    {
        last.spinAngle = CGame::spinAngle;
        last.framesPerSecond = game.timer->framesPerSecond;
        last.counterText = game.timer->text;
        for (CBomb* bomb : {game.bomb1, game.bomb2, game.bomb3, game.bomb4}) {
            for (const Particle& p : bomb->particles) {
                ++last.particles;
                const D3DXVECTOR3 d = p.position - bomb->origin;
                const float reach = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (!p.alive || !std::isfinite(reach) || !(reach <= 60.0f) || !(p.age <= p.lifetime)) {
                    ++last.particlesOutOfReach;
                }
            }
        }
    }

    RecordingDevice* Device() { return direct3d.devices.empty() ? nullptr : direct3d.devices.front().get(); }

    FakeDirect3D direct3d;
    CGame game;
    std::vector<std::string> boxes;
    DWORD now = 0;
    DWORD runMs = 0;
    bool jumped = false;
    bool done = false;
    size_t logAtWrap = 0;
    Snapshot last;
};

TEST_P(LongSessionTest, KeepsDrawingWithSaneNumbers)
{
    ASSERT_EQ(game.Run(nullptr, 800, 600, true), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(done) << "the loop ended before the snapshot";
    RecordingDevice* device = Device();
    ASSERT_NE(device, nullptr);

    // Frames went on after the wrap: sprites (point lists) and text (triangle lists).
    if (GetParam().start > 0x80000000u) {
        ASSERT_GT(logAtWrap, 0u) << "the clock never wrapped";
    }
    int spriteDraws = 0, textDraws = 0;
    for (size_t i = logAtWrap; i < device->log.size(); ++i) {
        if (device->log[i].rfind("DrawPrimitive(D3DPT_POINTLIST,", 0) == 0) ++spriteDraws;
        if (device->log[i].rfind("DrawPrimitive(D3DPT_TRIANGLELIST,", 0) == 0) ++textDraws;
    }
    EXPECT_GT(spriteDraws, 100);
    EXPECT_GT(textDraws, 100);

    EXPECT_GE(last.spinAngle, 0.0f);
    EXPECT_LT(last.spinAngle, 6.28f);
    EXPECT_EQ(last.particles, 2000u);
    EXPECT_EQ(last.particlesOutOfReach, 0u);
    // At most one frame per 4 ms read: up to 250 frames a second, and not a stalled counter.
    EXPECT_GT(last.framesPerSecond, 50.0f);
    EXPECT_LT(last.framesPerSecond, 260.0f);
    EXPECT_NEAR(std::strtof(last.counterText.c_str(), nullptr), last.framesPerSecond, 0.001f) << last.counterText;
}

INSTANTIATE_TEST_SUITE_P(Clock, LongSessionTest,
                         ::testing::Values(ClockCase{"WrapsPastTheTop", 0xFFFFFFFFu - 3000u, 2000, 0},
                                           ClockCase{"LeapsAcrossTheWrap", 0xFFFFFFFFu - 3000u, 2000, 6000},
                                           ClockCase{"StoppedForSixSeconds", 1000, 2000, 6000},
                                           ClockCase{"StoppedForAnHour", 1000, 2000, 3600000}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

}  // namespace
