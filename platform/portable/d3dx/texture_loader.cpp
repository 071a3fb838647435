// D3DXCreateTextureFromFileA for BMP files.
//
// SDL2's BMP reader does the decoding (1/4/8/16/24/32 bits per pixel,
// RLE4/RLE8, bit fields, top-down rows, core/V3/V4/V5 headers); before it
// runs, the header is checked here so that an absurd size is refused before
// anything is allocated. The texture is made the way the D3DX defaults make
// it: one level, usage 0, managed pool, its format taken from the file:
// X8R8G8B8 (alpha forced opaque) unless the header declares an alpha mask,
// then A8R8G8B8.
#include "d3dx_api.h"

#include <SDL.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kLargestSide = 16384;
constexpr int64_t kLargestArea = int64_t{1} << 26;  // texels, 256 MiB at 32 bits
constexpr int64_t kLargestFile = kLargestArea * 4 + 65536;

constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}
uint16_t ReadU16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Reads a whole regular file; false for a missing, unreadable or oversized one.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestFile) return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    bytes->resize(static_cast<size_t>(info.st_size));
    if (!bytes->empty() && std::fread(bytes->data(), 1, bytes->size(), file.get()) != bytes->size()) return false;
    return std::fgetc(file.get()) == EOF;  // the file did not grow under us
}

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0;  // rows, whichever way they run
    bool alpha = false;
};

bool ReadHeader(const std::vector<uint8_t>& bytes, BmpHeader* header)
{
    constexpr size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 12 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t pixelOffset = ReadU32(bytes, 10);
    const uint32_t infoSize = ReadU32(bytes, kFileHeader);
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    if (infoSize == 12) {  // the old core header: 16-bit sizes, no compression
        header->width = ReadU16(bytes, kFileHeader + 4);
        header->height = ReadU16(bytes, kFileHeader + 6);
        bitCount = ReadU16(bytes, kFileHeader + 10);
    } else {
        if (infoSize < 40 || bytes.size() < kFileHeader + 40) return false;
        header->width = static_cast<int32_t>(ReadU32(bytes, kFileHeader + 4));
        const int64_t height = static_cast<int32_t>(ReadU32(bytes, kFileHeader + 8));
        header->height = height < 0 ? -height : height;
        bitCount = ReadU16(bytes, kFileHeader + 14);
        compression = ReadU32(bytes, kFileHeader + 16);
        const bool masked = compression == kBitFields || compression == kAlphaBitFields;
        // The alpha mask sits in the header from V3 on, or after the colour masks of a bare header.
        size_t alphaAt = 0;
        if (infoSize >= 56) alphaAt = kFileHeader + 52;
        else if (compression == kAlphaBitFields) alphaAt = kFileHeader + 40 + 12;
        header->alpha = masked && (bitCount == 16 || bitCount == 32) && alphaAt != 0 &&
                        alphaAt + 4 <= bytes.size() && ReadU32(bytes, alphaAt) != 0;
    }
    if (header->width <= 0 || header->height <= 0 || header->width > kLargestSide ||
        header->height > kLargestSide || header->width * header->height > kLargestArea) {
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return false;
    }
    // Uncompressed rows must all be in the file, so a short file cannot make
    // the decoder allocate an image it will never fill. (Run-length data
    // can legitimately describe a large image in a few bytes.)
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        const int64_t rowBytes = (header->width * bitCount + 31) / 32 * 4;
        if (int64_t{pixelOffset} + rowBytes * header->height > static_cast<int64_t>(bytes.size())) return false;
    }
    return true;
}

Surface Decode(const std::vector<uint8_t>& bytes)
{
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) return nullptr;
    Surface decoded(SDL_LoadBMP_RW(stream, 1));
    if (!decoded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture)
{
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr || path == nullptr) return D3DERR_INVALIDCALL;

    std::string nativePath(path);
    for (char& c : nativePath) {
        if (c == '\\') c = '/';
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(nativePath, &bytes)) return E_FAIL;
    BmpHeader header;
    if (!ReadHeader(bytes, &header)) return D3DXERR_INVALIDDATA;
    Surface image = Decode(bytes);
    if (!image || image->w != header.width || image->h != header.height) return D3DXERR_INVALIDDATA;

    const UINT width = static_cast<UINT>(image->w);
    const UINT height = static_cast<UINT>(image->h);
    IDirect3DTexture9* created = nullptr;
    const HRESULT result = device->CreateTexture(width, height, 1, 0, header.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                                                 D3DPOOL_MANAGED, &created, nullptr);
    if (FAILED(result)) return result;
    if (created == nullptr) return E_FAIL;

    D3DLOCKED_RECT locked{};
    HRESULT lockResult = created->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(lockResult) && (locked.pBits == nullptr || locked.Pitch < static_cast<INT>(width * 4))) {
        created->UnlockRect(0);
        lockResult = E_FAIL;
    }
    if (FAILED(lockResult)) {
        created->Release();
        return lockResult;
    }
    const uint32_t opaque = header.alpha ? 0 : 0xFF000000u;
    for (UINT y = 0; y < height; ++y) {
        const auto* source = static_cast<const uint8_t*>(image->pixels) + static_cast<size_t>(y) * image->pitch;
        auto* target = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < width; ++x) {
            uint32_t texel;
            std::memcpy(&texel, source + x * 4, 4);
            texel |= opaque;
            std::memcpy(target + x * 4, &texel, 4);
        }
    }
    created->UnlockRect(0);
    *texture = created;
    return S_OK;
}
