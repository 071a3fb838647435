// Runs the game scene as the program does (InitD3D, Setup, the shell's
// message loop, Teardown) for a fixed time, then closes its window itself,
// and prints what it measured as key=value lines:
//   - each frame-rate window exactly as the on-screen counter computed it
//     (frames / seconds over windows of at least one second);
//   - the time from entering main to the end of the first Present;
//   - the wall time per frame inside RenderFrame and in the loop around it.
// Builds from the same sources for Windows, so the same measurement runs under Wine.
//   demo_probe [SECONDS]   (default 10; run from a directory holding Resource/)
#include "app/CGame.h"
#include "particles/Random.h"
#include "text/O_CTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

long long UnixMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const auto entered = Clock::now();
    const long long enteredUnixMs = UnixMilliseconds();
    const double runSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;

    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    CGame game;
    game.instance = nullptr;
    game.width = 800;
    game.height = 600;
    game.windowed = true;
    if (!game.InitD3D(D3DDEVTYPE_HAL)) {
        std::printf("error=InitD3D failed\n");
        return 1;
    }
    if (!game.Setup()) {
        std::printf("error=Setup failed\n");
        return 1;
    }
    const auto setUp = Clock::now();

    // The shell's loop, with clocks around RenderFrame.
    std::vector<double> counterWindows;  // the counter's own frames per second, one per window
    long long frames = 0;
    long long idlePolls = 0;
    double renderSeconds = 0.0;
    Clock::time_point firstPresent{};
    long long firstPresentUnixMs = 0;
    Clock::time_point lastPresent{};
    bool closing = false;

    MSG msg{};
    DWORD last = timeGetTime();
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        const DWORD now = timeGetTime();
        const int32_t delta = static_cast<int32_t>(now - last);
        if (delta <= 0) {
            ++idlePolls;
            continue;
        }
        last = now;
        const auto before = Clock::now();
        game.RenderFrame(static_cast<float>(delta) * 0.001f);
        lastPresent = Clock::now();
        if (frames == 0) {
            firstPresent = lastPresent;
            firstPresentUnixMs = UnixMilliseconds();
        } else {
            renderSeconds += Seconds(lastPresent - before);  // the first frame is start-up
        }
        ++frames;
        if (game.timer->frameCount == 0) counterWindows.push_back(game.timer->framesPerSecond);
        if (!closing && Seconds(lastPresent - firstPresent) >= runSeconds) {
            closing = true;
            DestroyWindow(game.window);  // WM_DESTROY posts WM_QUIT, as Escape does
        }
    }
    game.Teardown();
    game.device->Release();
    game.device = nullptr;

    const long long steadyFrames = frames - 1;
    const double steadySeconds = Seconds(lastPresent - firstPresent);
    std::vector<double> sorted = counterWindows;
    std::sort(sorted.begin(), sorted.end());
    std::printf("entered_unix_ms=%lld\n", enteredUnixMs);
    std::printf("first_present_unix_ms=%lld\n", firstPresentUnixMs);
    std::printf("setup_ms=%.1f\n", 1000.0 * Seconds(setUp - entered));
    std::printf("main_to_first_present_ms=%.1f\n", 1000.0 * Seconds(firstPresent - entered));
    std::printf("first_frame_ms=%.1f\n", 1000.0 * Seconds(firstPresent - setUp));
    std::printf("frames=%lld\n", frames);
    std::printf("seconds=%.3f\n", steadySeconds);
    std::printf("frames_per_second_overall=%.1f\n", steadySeconds > 0 ? steadyFrames / steadySeconds : 0.0);
    std::printf("counter_windows=");
    for (std::size_t i = 0; i < counterWindows.size(); ++i) {
        std::printf("%s%.3f", i ? "," : "", counterWindows[i]);
    }
    std::printf("\n");
    std::printf("counter_median=%.3f\n", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
    std::printf("counter_min=%.3f\n", sorted.empty() ? 0.0 : sorted.front());
    std::printf("counter_max=%.3f\n", sorted.empty() ? 0.0 : sorted.back());
    std::printf("render_frame_ms=%.3f\n", steadyFrames > 0 ? 1000.0 * renderSeconds / steadyFrames : 0.0);
    std::printf("outside_render_frame_ms=%.3f\n",
                steadyFrames > 0 ? 1000.0 * (steadySeconds - renderSeconds) / steadyFrames : 0.0);
    std::printf("idle_polls=%lld\n", idlePolls);
    std::fflush(stdout);
    return 0;
}
