// One bomb's Update plus Render per iteration against the recording device,
// reported as time per particle, with the device's log switched off. Also
// counts the heap allocations made per frame (expected: none).
#include "particles/CBomb.h"
#include "platform/testing/RecordingDevice.h"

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

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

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
    state.counters["per_particle"] = benchmark::Counter(static_cast<double>(count),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bombAllocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BombFrame)->Arg(500)->Arg(2000)->Arg(200000);

}  // namespace
