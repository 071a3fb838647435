// The shell's default frame (Clear + Present of an 800 x 600 window through
// Direct3DCreate9 / CreateDevice of the layer) beside plain SDL2 + OpenGL 3.3
// clearing and swapping a window of the same size, in the same process.
// Both windows stay open, side by side, for the whole run so that neither
// benchmark pays for the other's set-up or teardown; give the X server a
// screen at least 1640 x 600 (tools/bench.sh empty_frame does).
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
    // For the variant that presents the way the layer does: draw into a
    // framebuffer object, then blit it into the window.
    void (*genFramebuffers)(int, unsigned int*) = nullptr;
    void (*bindFramebuffer)(unsigned int, unsigned int) = nullptr;
    void (*genRenderbuffers)(int, unsigned int*) = nullptr;
    void (*bindRenderbuffer)(unsigned int, unsigned int) = nullptr;
    void (*renderbufferStorage)(unsigned int, unsigned int, int, int) = nullptr;
    void (*framebufferRenderbuffer)(unsigned int, unsigned int, unsigned int, unsigned int) = nullptr;
    void (*blitFramebuffer)(int, int, int, int, int, int, int, int, unsigned int, unsigned int) = nullptr;
    unsigned int framebuffer = 0;
};

// Created once in main, used by the benchmarks, closed before exit.
EmptyShell* shell = nullptr;
PlainGL plain;

// The few GL enumerants used here (from the OpenGL 3.3 core registry).
constexpr unsigned int kColourBit = 0x00004000u;
constexpr unsigned int kColourAndDepth = kColourBit | 0x00000100u;
constexpr unsigned int kFramebuffer = 0x8D40u;
constexpr unsigned int kReadFramebuffer = 0x8CA8u;
constexpr unsigned int kDrawFramebuffer = 0x8CA9u;
constexpr unsigned int kRenderbuffer = 0x8D41u;
constexpr unsigned int kRgba8 = 0x8058u;
constexpr unsigned int kDepth24Stencil8 = 0x88F0u;
constexpr unsigned int kColourAttachment0 = 0x8CE0u;
constexpr unsigned int kDepthStencilAttachment = 0x821Au;
constexpr unsigned int kNearest = 0x2600u;

template <class F>
bool Load(F& f, const char* name)
{
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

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
    if (!Load(gl.clearColor, "glClearColor") || !Load(gl.clear, "glClear") ||
        !Load(gl.genFramebuffers, "glGenFramebuffers") || !Load(gl.bindFramebuffer, "glBindFramebuffer") ||
        !Load(gl.genRenderbuffers, "glGenRenderbuffers") || !Load(gl.bindRenderbuffer, "glBindRenderbuffer") ||
        !Load(gl.renderbufferStorage, "glRenderbufferStorage") ||
        !Load(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer") ||
        !Load(gl.blitFramebuffer, "glBlitFramebuffer")) {
        return false;
    }
    unsigned int buffers[2] = {};
    gl.genRenderbuffers(2, buffers);
    gl.genFramebuffers(1, &gl.framebuffer);
    gl.bindFramebuffer(kFramebuffer, gl.framebuffer);
    gl.bindRenderbuffer(kRenderbuffer, buffers[0]);
    gl.renderbufferStorage(kRenderbuffer, kRgba8, 800, 600);
    gl.framebufferRenderbuffer(kFramebuffer, kColourAttachment0, kRenderbuffer, buffers[0]);
    gl.bindRenderbuffer(kRenderbuffer, buffers[1]);
    gl.renderbufferStorage(kRenderbuffer, kDepth24Stencil8, 800, 600);
    gl.framebufferRenderbuffer(kFramebuffer, kDepthStencilAttachment, kRenderbuffer, buffers[1]);
    gl.bindFramebuffer(kFramebuffer, 0);
    return true;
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

// Clear a framebuffer object and blit it into the window, upright (0) or
// turned bottom-up (1) as the layer does, then swap: where the layer's
// overhead over a plain clear goes.
void PlainGLBlitFrame(benchmark::State& state)
{
    const bool flip = state.range(0) != 0;
    SDL_GL_MakeCurrent(plain.window, plain.context);
    SDL_Event event;
    for (auto _ : state) {
        while (SDL_PollEvent(&event)) {
        }
        plain.bindFramebuffer(kFramebuffer, plain.framebuffer);
        plain.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        plain.clear(kColourAndDepth);
        plain.bindFramebuffer(kReadFramebuffer, plain.framebuffer);
        plain.bindFramebuffer(kDrawFramebuffer, 0);
        plain.blitFramebuffer(0, 0, 800, 600, 0, flip ? 600 : 0, 800, flip ? 0 : 600, kColourBit, kNearest);
        SDL_GL_SwapWindow(plain.window);
    }
    plain.bindFramebuffer(kFramebuffer, 0);
}

BENCHMARK(LayerEmptyFrame)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGLEmptyFrame)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGLBlitFrame)->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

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
