// The game scene's own per-frame work, apart from the layer: CGame's
// RenderFrame (six updates, vertex filling, the counter's text) against the
// recording device with its log off, and the six updates alone. The device
// still keeps the states it is given, so a little of its time is in here.
#include "app/CGame.h"
#include "particles/CBomb.h"
#include "platform/testing/RecordingDevice.h"
#include "scene/O_CCamera.h"
#include "text/O_CTimer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

namespace {

// The scene loads Resource/particle.bmp relative to the working directory.
bool EnterSourceDirectory()
{
    std::error_code error;
    std::filesystem::current_path(D3D9APP_SOURCE_DIR, error);
    return !error;
}

class SceneOnRecordingDevice {
public:
    SceneOnRecordingDevice()
    {
        game.width = 800;
        game.height = 600;
        game.device = &device;
        ready = EnterSourceDirectory() && game.Setup();
        device.logging = false;
        device.ClearLog();
    }
    ~SceneOnRecordingDevice()
    {
        game.Teardown();
        game.device = nullptr;  // the recording device is not the shell's to release
    }
    SceneOnRecordingDevice(const SceneOnRecordingDevice&) = delete;
    SceneOnRecordingDevice& operator=(const SceneOnRecordingDevice&) = delete;

    platform::testing::RecordingDevice device;
    CGame game;
    bool ready = false;
};

// Argument: the frame's elapsed milliseconds (1 is the clock's cap, 1000 frames/s).
void GameRenderFrame(benchmark::State& state)
{
    SceneOnRecordingDevice scene;
    if (!scene.ready) {
        state.SkipWithError("Setup failed (Resource/particle.bmp or the font not found)");
        return;
    }
    const float elapsed = static_cast<float>(state.range(0)) * 0.001f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.game.RenderFrame(elapsed));
        // Draws are not kept with the log off; states are overwritten: the device does not grow.
    }
}

void GameUpdatesOnly(benchmark::State& state)
{
    SceneOnRecordingDevice scene;
    if (!scene.ready) {
        state.SkipWithError("Setup failed (Resource/particle.bmp or the font not found)");
        return;
    }
    CGame& game = scene.game;
    const float elapsed = static_cast<float>(state.range(0)) * 0.001f;
    for (auto _ : state) {
        game.timer->Update(elapsed);
        game.bomb1->Update(elapsed);
        game.bomb2->Update(elapsed);
        game.bomb3->Update(elapsed);
        game.bomb4->Update(elapsed);
        game.camera->Update(elapsed);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(GameRenderFrame)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(GameUpdatesOnly)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
