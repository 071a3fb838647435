// Draws the demo's scene (CGame through the shell's InitD3D and Setup) for
// a fixed number of frames with a fixed random seed and time step, reads the
// last presented frame back and writes it as a 24-bit BMP: the picture a
// window shows, which ignores alpha. The same source builds natively and for
// the web, so the two can be compared pixel by pixel.
//   frame_capture OUTPUT.bmp [SEED [FRAMES [STEP]]]   (defaults 1, 200, 0.025)
// The frame is read right after Present: natively under SDL's offscreen
// driver, whose single-buffered surface keeps it; in the page, before the
// browser gets a turn, which is when it would let the frame go.
#include "app/CGame.h"
#include "particles/Random.h"
#include "platform/portable/d3d9/readback.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Put(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

bool WriteBmp(const char* path, const std::vector<std::uint32_t>& pixels, UINT width, UINT height)
{
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<unsigned char> file{'B', 'M'};
    Put(file, 54 + rowBytes * height, 4);
    Put(file, 0, 4);
    Put(file, 54, 4);
    Put(file, 40, 4);
    Put(file, width, 4);
    Put(file, height, 4);
    Put(file, 1, 2);
    Put(file, 24, 2);
    Put(file, 0, 4);
    Put(file, rowBytes * height, 4);
    Put(file, 2835, 4);
    Put(file, 2835, 4);
    Put(file, 0, 4);
    Put(file, 0, 4);
    for (UINT y = height; y-- > 0;) {
        for (UINT x = 0; x < width; ++x) Put(file, pixels[std::size_t(y) * width + x], 3);
        for (UINT pad = width * 3; pad < rowBytes; ++pad) file.push_back(0);
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: frame_capture OUTPUT.bmp [SEED [FRAMES [STEP]]]\n");
        return 2;
    }
    const std::uint32_t seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const long frames = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 200;
    const float step = argc > 4 ? std::strtof(argv[4], nullptr) : 0.025f;
    if (frames < 1 || !(step >= 0.001f && step <= 60.0f)) {
        std::fprintf(stderr, "frame_capture: bad frame count or step\n");
        return 2;
    }

    SeedRandom(seed);
    CGame game;
    game.width = 800;
    game.height = 600;
    game.windowed = true;
    if (!game.InitD3D(D3DDEVTYPE_HAL) || !game.Setup()) {
        std::fprintf(stderr, "frame_capture: the scene could not be set up\n");
        return 1;
    }
    for (long frame = 0; frame < frames; ++frame) game.RenderFrame(step);
    std::vector<std::uint32_t> pixels;
    UINT width = 0;
    UINT height = 0;
    const bool read = platform::d3d9::ReadBackBuffer(game.device, pixels, &width, &height);
    game.Teardown();
    game.device->Release();
    game.device = nullptr;
    if (!read || !WriteBmp(argv[1], pixels, width, height)) {
        std::fprintf(stderr, "frame_capture: could not read or write the frame\n");
        return 1;
    }
    std::printf("frame_capture: %ld frames of %.4f s, seed %lu: %s\n", frames, static_cast<double>(step),
                static_cast<unsigned long>(seed), argv[1]);
    return 0;
}
