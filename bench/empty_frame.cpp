// The shell's default frame (Clear + Present of an 800 x 600 window through
// Direct3DCreate9 / CreateDevice of the layer) beside plain SDL2 + OpenGL 3.3
// clearing and swapping a window of the same size, in the same process.
// Both windows stay open, side by side, for the whole run so that neither
// benchmark pays for the other's set-up or teardown; give the X server a
// screen at least 1640 x 600 (tools/bench_empty_frame.sh does).
// Times are wall-clock: llvmpipe rasterises on threads of its own.
#include "app/CVarnel.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The shell exactly as the application gets it, with its default RenderFrame.
class EmptyShell : public CVarnel {
public:
    ~EmptyShell() = default;
};

// A message pump like the shell's loop, without its clock.
void PumpShellMessages()
{
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

struct PlainGL {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned int) = nullptr;
};

// Created once in main, used by the benchmarks, closed before exit.
EmptyShell* shell = nullptr;
PlainGL plain;

constexpr unsigned int kColourAndDepth = 0x00004000u | 0x00000100u;  // GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT

bool OpenShell(EmptyShell& s)
{
    s.instance = nullptr;
    s.width = 800;
    s.height = 600;
    s.windowed = true;
    return s.InitD3D(D3DDEVTYPE_HAL);
}

void CloseShell(EmptyShell& s)
{
    if (s.device) {
        s.device->Release();
        s.device = nullptr;
    }
    if (s.window) {
        DestroyWindow(s.window);
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            DispatchMessageA(&msg);
        }
    }
}

bool OpenPlainGL(PlainGL& gl)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The same attributes the layer asks for: 3.3 core, double buffered, depth 24, stencil 8.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // To the right of the layer's window: overlapping windows would clip each other's swaps.
    gl.window = SDL_CreateWindow("plain OpenGL", 840, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!gl.window) return false;
    gl.context = SDL_GL_CreateContext(gl.window);
    if (!gl.context) return false;
    SDL_GL_MakeCurrent(gl.window, gl.context);
    SDL_GL_SetSwapInterval(0);
    gl.clearColor = reinterpret_cast<void (*)(float, float, float, float)>(SDL_GL_GetProcAddress("glClearColor"));
    gl.clear = reinterpret_cast<void (*)(unsigned int)>(SDL_GL_GetProcAddress("glClear"));
    return gl.clearColor && gl.clear;
}

void ClosePlainGL(PlainGL& gl)
{
    if (gl.context) SDL_GL_DeleteContext(gl.context);
    if (gl.window) SDL_DestroyWindow(gl.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void LayerEmptyFrame(benchmark::State& state)
{
    for (auto _ : state) {
        PumpShellMessages();
        benchmark::DoNotOptimize(shell->RenderFrame(0.001f));
    }
}

void PlainGLEmptyFrame(benchmark::State& state)
{
    SDL_GL_MakeCurrent(plain.window, plain.context);
    SDL_Event event;
    for (auto _ : state) {
        while (SDL_PollEvent(&event)) {
        }
        plain.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        plain.clear(kColourAndDepth);
        SDL_GL_SwapWindow(plain.window);
    }
}

BENCHMARK(LayerEmptyFrame)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGLEmptyFrame)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    EmptyShell layerShell;
    if (!OpenShell(layerShell)) {
        std::fprintf(stderr, "the layer could not open its window and device (no display?)\n");
        return 1;
    }
    shell = &layerShell;
    if (!OpenPlainGL(plain)) {
        std::fprintf(stderr, "plain OpenGL window: %s\n", SDL_GetError());
        CloseShell(layerShell);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClosePlainGL(plain);
    CloseShell(layerShell);
    return 0;
}
