// Loads image files with D3DXCreateTextureFromFileA on a real Direct3D 9
// device and prints what it made: the level count, each level's format,
// pool, usage and size, and every texel. Built twice for Windows, over our
// D3DX and over the system's, so the two loaders' textures can be compared
// (tests/capture/compare_textures.sh).
//   texture_dump OUTPUT.txt IMAGE...
#include "platform/d3dx.h"
#include "platform/win32.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

template <typename T>
struct Releaser {
    void operator()(T* object) const { object->Release(); }
};
template <typename T>
using Held = std::unique_ptr<T, Releaser<T>>;

bool Dump(IDirect3DDevice9* device, const char* path, std::FILE* out)
{
    IDirect3DTexture9* loaded = nullptr;
    const HRESULT result = D3DXCreateTextureFromFileA(device, path, &loaded);
    std::fprintf(out, "image %s result %s\n", path, SUCCEEDED(result) ? "ok" : "failed");
    if (FAILED(result)) return true;
    const Held<IDirect3DTexture9> texture(loaded);
    const DWORD levels = texture->GetLevelCount();
    std::fprintf(out, "levels %lu\n", static_cast<unsigned long>(levels));
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        if (FAILED(texture->GetLevelDesc(level, &desc))) return false;
        std::fprintf(out, "level %lu format %d pool %d usage %lu size %ux%u\n", static_cast<unsigned long>(level),
                     static_cast<int>(desc.Format), static_cast<int>(desc.Pool), static_cast<unsigned long>(desc.Usage),
                     desc.Width, desc.Height);
        if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) continue;
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return false;
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {
                uint32_t texel;
                std::memcpy(&texel, row + x * 4, 4);
                std::fprintf(out, "%08lx%c", static_cast<unsigned long>(texel), x + 1 == desc.Width ? '\n' : ' ');
            }
        }
        texture->UnlockRect(level);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: texture_dump OUTPUT.txt IMAGE...\n");
        return 2;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "texture_dump";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "texture_dump", "texture_dump", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    const Held<IDirect3D9> direct3d(Direct3DCreate9(D3D_SDK_VERSION));
    if (window == nullptr || !direct3d) {
        std::fprintf(stderr, "texture_dump: no window or no Direct3D 9\n");
        return 1;
    }
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.hDeviceWindow = window;
    IDirect3DDevice9* created = nullptr;
    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                      &parameters, &created))) {
        std::fprintf(stderr, "texture_dump: CreateDevice failed\n");
        return 1;
    }
    const Held<IDirect3DDevice9> device(created);
    const std::unique_ptr<std::FILE, FileCloser> out(std::fopen(argv[1], "w"));
    if (!out) return 1;
    for (int i = 2; i < argc; ++i) {
        if (!Dump(device.get(), argv[i], out.get())) {
            std::fprintf(stderr, "texture_dump: could not read the texture of %s\n", argv[i]);
            return 1;
        }
    }
    DestroyWindow(window);
    return 0;
}
