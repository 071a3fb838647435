// Runs the demo's own scene (CGame through the shell's InitD3D and Setup)
// for a fixed number of frames with a fixed random seed and a fixed time
// step, then reads the back buffer back through Direct3D 9 and writes it as
// an uncompressed 32-bit BMP. Built from the same sources for every
// platform, so the same frame can be drawn by two Direct3D 9s and compared.
//   frame_capture OUTPUT.bmp [SEED [FRAMES [STEP]]]   (defaults 1, 200, 0.025)
// Run it from a directory holding Resource/. In a browser it is a page of
// its own (tools/lib/web/capture_page.js passes the arguments and collects the
// file).
//
// The last frame is read between the scene's drawing and its Present: with
// the discard swap effect the back buffer is undefined after Present (Wine's
// Direct3D 9 hands back zeros there).
#include "app/CGame.h"
#include "particles/Random.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Options {
    const char* output = nullptr;
    std::uint32_t seed = 1;
    long frames = 200;
    float step = 0.025f;
};

bool ParseOptions(int argc, char** argv, Options* options)
{
    if (argc < 2 || argc > 5) return false;
    options->output = argv[1];
    char* end = nullptr;
    if (argc > 2) {
        const unsigned long seed = std::strtoul(argv[2], &end, 10);
        if (*end != '\0' || seed > 0xFFFFFFFFul) return false;
        options->seed = static_cast<std::uint32_t>(seed);
    }
    if (argc > 3) {
        options->frames = std::strtol(argv[3], &end, 10);
        if (*end != '\0' || options->frames < 1 || options->frames > 1000000) return false;
    }
    if (argc > 4) {
        options->step = std::strtof(argv[4], &end);
        // The shell never hands out less than a millisecond.
        if (*end != '\0' || !(options->step >= 0.001f && options->step <= 60.0f)) return false;
    }
    return true;
}

void PutLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A bottom-up 32-bit BI_RGB bitmap: each pixel's bytes are blue, green, red
// and the back buffer's alpha, which is how an A8R8G8B8 word lies in memory.
bool WriteBmp(const char* path, const D3DLOCKED_RECT& locked, UINT width, UINT height)
{
    const std::uint32_t rowBytes = width * 4;
    const std::uint32_t imageBytes = rowBytes * height;
    std::vector<unsigned char> file;
    file.reserve(54 + imageBytes);
    file.push_back('B');
    file.push_back('M');
    PutLittleEndian(file, 54 + imageBytes, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 54, 4);
    PutLittleEndian(file, 40, 4);
    PutLittleEndian(file, width, 4);
    PutLittleEndian(file, height, 4);
    PutLittleEndian(file, 1, 2);
    PutLittleEndian(file, 32, 2);
    PutLittleEndian(file, 0, 4);  // BI_RGB
    PutLittleEndian(file, imageBytes, 4);
    PutLittleEndian(file, 2835, 4);  // 72 dots per inch
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 0, 4);
    for (UINT y = height; y-- > 0;) {
        const auto* row = static_cast<const unsigned char*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
        const auto* words = reinterpret_cast<const std::uint32_t*>(row);
        for (UINT x = 0; x < width; ++x) PutLittleEndian(file, words[x], 4);
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// The back buffer through GetBackBuffer, a system-memory copy made by
// GetRenderTargetData, and that copy locked and written out.
bool CaptureBackBuffer(IDirect3DDevice9* device, const char* path)
{
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer) {
        std::fprintf(stderr, "frame_capture: GetBackBuffer failed\n");
        return false;
    }
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    bool done = false;
    IDirect3DSurface9* copy = nullptr;
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) {
        std::fprintf(stderr, "frame_capture: back buffer format %d is not 32-bit ARGB\n", int(desc.Format));
    } else if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                          &copy, nullptr)) ||
               !copy) {
        std::fprintf(stderr, "frame_capture: CreateOffscreenPlainSurface failed\n");
    } else if (FAILED(device->GetRenderTargetData(backBuffer, copy))) {
        std::fprintf(stderr, "frame_capture: GetRenderTargetData failed\n");
    } else {
        D3DLOCKED_RECT locked{};
        if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) {
            std::fprintf(stderr, "frame_capture: LockRect failed\n");
        } else {
            done = WriteBmp(path, locked, desc.Width, desc.Height);
            if (!done) std::fprintf(stderr, "frame_capture: cannot write %s\n", path);
            copy->UnlockRect();
        }
    }
    if (copy) copy->Release();
    backBuffer->Release();
    return done;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: frame_capture OUTPUT.bmp [SEED [FRAMES [STEP]]]\n");
        return 2;
    }

    SeedRandom(options.seed);
    CGame game;
    game.instance = nullptr;
    game.width = 800;
    game.height = 600;
    game.windowed = true;
    if (!game.InitD3D(D3DDEVTYPE_HAL) || !game.Setup()) {
        std::fprintf(stderr, "frame_capture: the scene could not be set up\n");
        return 1;
    }

    // The shell's loop without its clock: pending messages, then a frame.
    MSG msg{};
    bool captured = false;
    for (long frame = 1; frame <= options.frames && msg.message != WM_QUIT; ++frame) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (msg.message == WM_QUIT) break;
        if (frame < options.frames) {
            game.RenderFrame(options.step);
        } else {
            game.DrawFrame(options.step);
            captured = CaptureBackBuffer(game.device, options.output);
            game.device->Present(nullptr, nullptr, nullptr, nullptr);
        }
    }

    game.Teardown();
    game.device->Release();
    game.device = nullptr;
    if (game.window) DestroyWindow(game.window);
    if (!captured) return 1;
    std::printf("frame_capture: %ld frames of %.4f s, seed %lu: %s\n", options.frames,
                static_cast<double>(options.step), static_cast<unsigned long>(options.seed), options.output);
    return 0;
}
