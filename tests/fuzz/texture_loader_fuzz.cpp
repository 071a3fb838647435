// Feeds arbitrary bytes, as a file, to D3DXCreateTextureFromFileA. A failure
// must leave no texture; a success must give a texture that the decoded
// size fits and that holds one reference.
#include "platform/d3dx.h"
#include "platform/testing/RecordingDevice.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One scratch file per process, removed when the fuzzer exits.
struct ScratchFile {
    ScratchFile() : path("/tmp/texture_loader_fuzz_" + std::to_string(getpid()) + ".bmp") {}
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};

const std::string& InputPath()
{
    static const ScratchFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;

    platform::testing::RecordingDevice device;
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = D3DXCreateTextureFromFileA(&device, InputPath().c_str(), &texture);
    if (FAILED(result)) {
        if (texture != nullptr || !device.textures.empty()) std::abort();
        return 0;
    }
    if (texture == nullptr || device.textures.size() != 1 || device.textures[0]->locked ||
        device.textures[0]->refCount != 1 || device.textures[0]->width > 16384 || device.textures[0]->height > 16384) {
        std::abort();
    }
    texture->Release();
    return 0;
}
