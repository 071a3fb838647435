// Runs the program as WinMain does (CGame through the shell's CVarnel::Run:
// InitD3D, Setup, the shell's own message loop, Teardown) for a fixed time,
// then presses Escape through the message queue, and prints what it measured
// as key=value lines:
//   - each frame-rate window exactly as the on-screen counter computed it
//     (frames / seconds over windows of at least one second);
//   - the time from entering main to the end of the first Present;
//   - the wall time per frame inside RenderFrame and in the loop around it.
// It watches the loop from outside, at two places: its millisecond clock
// (the probe's stands in for timeGetTime) and the end of each Present. A
// reading that moves the clock on starts a frame, since RenderFrame follows
// it; RenderFrame ends with its Present. In this layer through its seams
// (platform/portable/test_access.h: SetClock, SetPresentHook, PostTestMessage);
// on Windows the program's import of winmm's timeGetTime and the device's
// Present in its table of methods point at the probe's.
// Builds from the same sources for Windows, so the same measurement runs under Wine.
//   demo_probe [SECONDS]   (default 10; run from a directory holding Resource/)
#include "app/CGame.h"
#include "particles/Random.h"
#include "text/O_CTimer.h"

#ifndef _WIN32
#include "platform/portable/test_access.h"
#include "platform/portable/window/window_backend.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long long UnixMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Probe {
    CGame* game = nullptr;
    double runSeconds = 10.0;

    bool looping = false;  // the loop has taken its first reading
    Clock::time_point loopEntered{};
    DWORD last = 0;        // the reading of the last frame, as the loop keeps it
    bool inFrame = false;  // a reading started a frame whose Present has not returned yet
    Clock::time_point frameStarted{};

    std::vector<double> counterWindows;  // the counter's own frames per second, one per window
    long long frames = 0;
    long long idlePolls = 0;
    double frameSeconds = 0.0;
    Clock::time_point firstFrameEnd{};
    long long firstFrameEndUnixMs = 0;
    Clock::time_point lastFrameEnd{};
    bool quitting = false;
    bool hooked = false;
    long long unpresented = 0;
};

Probe g_probe;

DWORD RealMilliseconds();
bool HookPresent(IDirect3DDevice9* device);
void PressEscape(HWND window);

// Each Present of the device returns through here.
void OnPresented()
{
    Probe& p = g_probe;
    const auto at = Clock::now();
    if (!p.inFrame) return;  // not a frame the loop started
    p.inFrame = false;
    p.lastFrameEnd = at;
    if (p.frames == 0) {
        p.firstFrameEnd = at;
        p.firstFrameEndUnixMs = UnixMilliseconds();
    } else {
        p.frameSeconds += Seconds(at - p.frameStarted);  // the first frame is start-up
    }
    ++p.frames;
    if (p.game->timer->frameCount == 0) p.counterWindows.push_back(p.game->timer->framesPerSecond);
    if (!p.quitting && Seconds(p.lastFrameEnd - p.firstFrameEnd) >= p.runSeconds) {
        p.quitting = true;
        PressEscape(p.game->window);
    }
}

// Every timeGetTime of the program lands here.
DWORD ProbeClock()
{
    Probe& p = g_probe;
    const DWORD now = RealMilliseconds();
    if (!p.looping) {
        // RunMessageLoop's first reading, before its first pass: the device
        // is made and the scene set up.
        p.loopEntered = Clock::now();
        p.looping = true;
        p.hooked = HookPresent(p.game->device);
        p.last = now;
        return now;
    }
    if (p.inFrame) {
        // The frame this clock started never reached its Present's end.
        p.inFrame = false;
        ++p.unpresented;
    }
    if (p.quitting) {
        // No frame starts once Escape waits in the queue: the clock holds still.
        return p.last;
    }
    // The loop's own test: a frame when the clock has moved on (signed, across the wrap).
    if (static_cast<int32_t>(now - p.last) > 0) {
        p.last = now;
        p.inFrame = true;
        p.frameStarted = Clock::now();
    } else {
        ++p.idlePolls;
    }
    return now;
}

#ifdef _WIN32

using PresentFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND, const RGNDATA*);
PresentFunction g_realPresent = nullptr;

HRESULT WINAPI ProbePresent(IDirect3DDevice9* device, const RECT* source, const RECT* dest, HWND window,
                            const RGNDATA* dirty)
{
    const HRESULT result = g_realPresent(device, source, dest, window, dirty);
    OnPresented();
    return result;
}

// Present is method 17 of IDirect3DDevice9 (after IUnknown's three, then
// TestCooperativeLevel ... Reset), in the table the device object points at.
bool HookPresent(IDirect3DDevice9* device)
{
    constexpr int kPresent = 17;
    if (device == nullptr) return false;
    void** methods = *reinterpret_cast<void***>(device);
    DWORD protection = 0;
    if (!VirtualProtect(&methods[kPresent], sizeof(void*), PAGE_READWRITE, &protection)) return false;
    g_realPresent = reinterpret_cast<PresentFunction>(methods[kPresent]);
    methods[kPresent] = reinterpret_cast<void*>(&ProbePresent);
    VirtualProtect(&methods[kPresent], sizeof(void*), protection, &protection);
    return true;
}

using ClockFunction = DWORD(WINAPI*)();
ClockFunction g_realTimeGetTime = nullptr;

DWORD WINAPI ProbeTimeGetTime() { return ProbeClock(); }

DWORD RealMilliseconds() { return g_realTimeGetTime(); }

// Points this program's import of winmm's timeGetTime at the probe's clock.
bool HookClock()
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0; ++dll) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), "winmm.dll") != 0) continue;
        // The names are in the lookup table; the address table holds what the loader bound.
        if (dll->OriginalFirstThunk == 0) return false;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "timeGetTime") != 0) continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection)) {
                return false;
            }
            g_realTimeGetTime = reinterpret_cast<ClockFunction>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&ProbeTimeGetTime);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            return true;
        }
    }
    return false;
}

void PressEscape(HWND window) { PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0); }

#else

DWORD RealMilliseconds() { return platform::window::SystemMilliseconds(); }

bool HookPresent(IDirect3DDevice9*)
{
    platform::seams::SetPresentHook([](IDirect3DDevice9*, HRESULT) { OnPresented(); });
    return true;
}

bool HookClock()
{
    platform::seams::SetClock(ProbeClock);
    // A failure box would wait for a click no one gives: say it and go on.
    platform::seams::SetMessageBox([](HWND, LPCSTR text, LPCSTR caption, UINT) {
        std::printf("error=%s: %s\n", caption ? caption : "Error", text ? text : "");
        return IDOK;
    });
    return true;
}

// As if the window system had delivered the key.
void PressEscape(HWND window) { platform::seams::PostTestMessage(window, WM_KEYDOWN, VK_ESCAPE, 0); }

#endif

}  // namespace

int main(int argc, char** argv)
{
    const auto entered = Clock::now();
    const long long enteredUnixMs = UnixMilliseconds();
    Probe& p = g_probe;
    p.runSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;

    if (!HookClock()) {
        std::printf("error=could not put the probe's clock in place of timeGetTime\n");
        return 1;
    }
    // As WinMain does.
    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    CGame game;
    p.game = &game;
    game.Run(nullptr, 800, 600, true);

    if (!p.looping) {
        std::printf("error=the shell never reached its message loop (InitD3D or Setup failed)\n");
        return 1;
    }
    if (!p.hooked) {
        std::printf("error=could not see the device's Present\n");
        return 1;
    }
    if (p.frames == 0) {
        std::printf("error=the loop ended before its first frame\n");
        return 1;
    }
    if (!p.quitting) {
        std::printf("error=the loop ended after %lld frames, before the probe pressed Escape\n", p.frames);
        return 1;
    }

    const long long steadyFrames = p.frames - 1;
    const double steadySeconds = Seconds(p.lastFrameEnd - p.firstFrameEnd);
    std::vector<double> sorted = p.counterWindows;
    std::sort(sorted.begin(), sorted.end());
    std::printf("entered_unix_ms=%lld\n", enteredUnixMs);
    std::printf("first_present_unix_ms=%lld\n", p.firstFrameEndUnixMs);
    std::printf("setup_ms=%.1f\n", 1000.0 * Seconds(p.loopEntered - entered));
    std::printf("main_to_first_present_ms=%.1f\n", 1000.0 * Seconds(p.firstFrameEnd - entered));
    std::printf("first_frame_ms=%.1f\n", 1000.0 * Seconds(p.firstFrameEnd - p.loopEntered));
    std::printf("frames=%lld\n", p.frames);
    std::printf("seconds=%.3f\n", steadySeconds);
    std::printf("frames_per_second_overall=%.1f\n", steadySeconds > 0 ? steadyFrames / steadySeconds : 0.0);
    std::printf("counter_windows=");
    for (std::size_t i = 0; i < p.counterWindows.size(); ++i) {
        std::printf("%s%.3f", i ? "," : "", p.counterWindows[i]);
    }
    std::printf("\n");
    std::printf("counter_median=%.3f\n", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
    std::printf("counter_min=%.3f\n", sorted.empty() ? 0.0 : sorted.front());
    std::printf("counter_max=%.3f\n", sorted.empty() ? 0.0 : sorted.back());
    std::printf("render_frame_ms=%.3f\n", steadyFrames > 0 ? 1000.0 * p.frameSeconds / steadyFrames : 0.0);
    std::printf("outside_render_frame_ms=%.3f\n",
                steadyFrames > 0 ? 1000.0 * (steadySeconds - p.frameSeconds) / steadyFrames : 0.0);
    std::printf("idle_polls=%lld\n", p.idlePolls);
    std::printf("frames_without_present=%lld\n", p.unpresented);
    std::fflush(stdout);
    return 0;
}
