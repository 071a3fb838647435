// The font's two costs: building the atlas (paid once, at setup) and drawing
// the frame-rate text (paid every frame), against the recording device with
// the real GDI rasteriser.
#include "platform/testing/RecordingDevice.h"
#include "text/CTextureFont.h"

#include <benchmark/benchmark.h>

namespace {

using platform::testing::RecordingDevice;

void BuildAtlas(benchmark::State& state)
{
    for (auto _ : state) {
        RecordingDevice device;
        CTextureFont font("Times New Roman", 16, 0);
        if (font.BuildAtlas(&device) != S_OK) {
            state.SkipWithError("BuildAtlas failed");
            return;
        }
        benchmark::DoNotOptimize(font.atlas);
    }
}
BENCHMARK(BuildAtlas)->Unit(benchmark::kMillisecond);

void DrawCounterText(benchmark::State& state)
{
    RecordingDevice device;
    CTextureFont font("Times New Roman", 16, 0);
    if (font.BuildAtlas(&device) != S_OK || font.CreateBatchResources() != S_OK) {
        state.SkipWithError("font set-up failed");
        return;
    }
    device.BeginScene();  // the counter draws inside a frame's scene
    for (auto _ : state) {
        benchmark::DoNotOptimize(font.DrawString(0.0f, 0.0f, 0xFFFFFFFF, "59.940", 0));
        // Keep the recording from growing without bound.
        device.log.clear();
        device.draws.clear();
    }
}
BENCHMARK(DrawCounterText)->Unit(benchmark::kMicrosecond);

}  // namespace
