// One bomb's Update plus Render per iteration against the recording device,
// reported as time per particle, with the device's log switched off. Also
// counts the heap allocations made per frame (expected: none).
//
// BombFrameOpenGL does the same through the real device of the portable layer
// (OpenGL; SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise) in an
// 800 x 600 window seen by the game's camera and projection. Every iteration is
// a whole frame: Clear, BeginScene, Update, Render, EndScene and Present, so
// the figure includes the driver drawing the sprites (llvmpipe: on the CPU).
#include "particles/CBomb.h"
#include "platform/d3dx.h"
#include "platform/direct3d9.h"
#include "platform/testing/RealDevice.h"
#include "platform/testing/RecordingDevice.h"
#include "platform/win32.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {

long long allocations = 0;

}  // namespace

// Counting replacement of the global allocator; free() is the right partner
// of malloc() here, whatever GCC infers from the operator's name.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BombFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    platform::testing::RecordingDevice device;
    const D3DXVECTOR3 origin(10.0f, 0.0f, 0.0f);
    CBomb bomb(count, &origin, 0.9f);
    // Set up by hand so the benchmark does not depend on the working directory.
    bomb.device = &device;
    device.logging = false;  // measure the bomb, not the device's log
    device.CreateVertexBuffer(2048 * 16, D3DUSAGE_DYNAMIC | D3DUSAGE_POINTS | D3DUSAGE_WRITEONLY,
                              D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &bomb.vertexBuffer, nullptr);
    for (int i = 0; i < count; ++i) bomb.AddParticle();
    // One frame first: the device stores each render state it sees for the
    // first time, which is its allocation, not the bomb's.
    bomb.Update(0.016f);
    bomb.Render();

    long long bombAllocations = 0;
    for (auto _ : state) {
        const long long before = allocations;
        bomb.Update(0.016f);
        benchmark::DoNotOptimize(bomb.Render());
        bombAllocations += allocations - before;
    }
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(bombAllocations),
                                                            benchmark::Counter::kAvgIterations);
}

BENCHMARK(BombFrame)->Arg(500)->Arg(2000)->Arg(200000);

// A window with a real device set up as the game sets it: 800 x 600, camera at
// (0, 0, -30), the game's projection, world at rest.
struct RealDevice {
    RealDevice()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // keep a driver the caller chose
        window = platform::testing::CreatePlainWindow("BombBench", 800, 600);
        direct3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
        if (!direct3d) return;
        D3DPRESENT_PARAMETERS p = platform::testing::ProgramPresentation(window, 800, 600);
        if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device))) {
            device = nullptr;
            return;
        }
        D3DXMATRIX matrix;
        D3DXMatrixPerspectiveFovLH(&matrix, 1.5707964f, 1.0f, 0.1f, 1000.0f);
        device->SetTransform(D3DTS_PROJECTION, &matrix);
        D3DXMatrixIdentity(&matrix);
        device->SetTransform(D3DTS_WORLD, &matrix);
        matrix._43 = 30.0f;
        device->SetTransform(D3DTS_VIEW, &matrix);
    }
    ~RealDevice()
    {
        if (device) device->Release();
        if (direct3d) direct3d->Release();
        if (window) DestroyWindow(window);
    }
    RealDevice(const RealDevice&) = delete;
    RealDevice& operator=(const RealDevice&) = delete;

    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

void BombFrameOpenGL(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    RealDevice real;
    if (!real.device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    IDirect3DDevice9* device = real.device;
    const D3DXVECTOR3 origin(10.0f, 0.0f, 0.0f);
    CBomb bomb(count, &origin, 0.9f);
    // Set up by hand so the benchmark does not depend on the working directory.
    bomb.device = device;
    if (FAILED(device->CreateVertexBuffer(2048 * 16, D3DUSAGE_DYNAMIC | D3DUSAGE_POINTS | D3DUSAGE_WRITEONLY,
                                          D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &bomb.vertexBuffer, nullptr)) ||
        FAILED(D3DXCreateTextureFromFileA(device, D3D9APP_SOURCE_DIR "/Resource/particle.bmp", &bomb.texture))) {
        bomb.Release();
        state.SkipWithError("no vertex buffer or texture");
        return;
    }
    for (int i = 0; i < count; ++i) bomb.AddParticle();

    const auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        bomb.Update(0.016f);
        const bool drawn = bomb.Render();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return drawn;
    };
    // The first frame builds the shader program and the device's caches.
    frame();

    long long frameAllocations = 0;
    for (auto _ : state) {
        const long long before = allocations;
        benchmark::DoNotOptimize(frame());
        frameAllocations += allocations - before;
    }
    bomb.Release();
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(frameAllocations),
                                                            benchmark::Counter::kAvgIterations);
}

// Wall time: llvmpipe draws on threads of its own.
BENCHMARK(BombFrameOpenGL)->Arg(500)->Arg(2000)->Arg(200000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
