// D3DXCreateTextureFromFileA for BMP files, decoded by stb_image.
//
// The file is read whole into memory and its header checked before stb
// decodes it: the size is capped, so an absurd one is refused before
// anything is allocated; every row of pixels must be in the file (stb would
// read zeros past its end); a palette image may only use colours its
// palette has (stb would read colours it never set). stb itself refuses
// run-length data and the header variants it does not know. The texture is
// made the way the D3DX defaults make it: one level, usage 0, managed pool,
// its format taken from the file: X8R8G8B8 (alpha forced opaque) unless the
// header declares an alpha mask, then A8R8G8B8.
#include "d3dx_api.h"
#include "stb_image_bmp.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kLargestSide = STBI_MAX_DIMENSIONS;
constexpr int64_t kLargestArea = int64_t{1} << 26;  // texels, 256 MiB at 32 bits
constexpr int64_t kLargestFile = kLargestArea * 4 + 65536;
static_assert(kLargestFile <= INT_MAX, "stb_image takes the file's length as an int");

constexpr size_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kV3Header = 56;
constexpr size_t kMasks = kFileHeader + 40;  // after a bare header, inside the larger ones
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ImageFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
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

// True for a mask whose bits, if any, are one run.
bool OneRun(uint32_t mask)
{
    if (mask == 0) return true;
    while ((mask & 1u) == 0) mask >>= 1;
    return (mask & (mask + 1u)) == 0;
}

// The palette index at column x of a packed row.
uint32_t PackedIndex(const uint8_t* row, int64_t x, int bits)
{
    const int64_t bit = x * bits;
    const uint8_t byte = row[bit / 8];
    return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

struct Header {
    int64_t width = 0;
    int64_t height = 0;
    bool alpha = false;
};

// What stb leaves to its caller; false refuses the file.
bool CheckHeader(const std::vector<uint8_t>& bytes, Header* header)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb knows the header variants it decodes, and refuses run-length data.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) return false;
    const int64_t rows = height < 0 ? -int64_t{height} : height;  // negative: rows run top-down
    if (width <= 0 || rows <= 0 || width > kLargestSide || rows > kLargestSide ||
        int64_t{width} * rows > kLargestArea) {
        return false;
    }
    // stb reads a header cut short as zeros; the fields read here must be there.
    if (bytes.size() < kFileHeader + 4) return false;
    const uint32_t infoSize = ReadU32(bytes, kFileHeader);
    if (bytes.size() < kFileHeader + infoSize) return false;
    const bool core = infoSize == kCoreHeader;
    const uint16_t bitCount = ReadU16(bytes, kFileHeader + (core ? 10 : 14));
    const uint32_t compression = core ? 0 : ReadU32(bytes, kFileHeader + 16);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return false;
    }
    // stb reads the compression signed, and takes one of 2^31 or more for none.
    if (compression != kRgb && compression != kBitFields) return false;
    if (compression == kBitFields) {
        // stb looks for a V3 header's masks after it, among the pixels.
        if (infoSize == kV3Header) return false;
        // Red, green, blue (after a bare header, in the others), and alpha
        // in V4 and V5: each one run of bits, or stb would decode nonsense.
        const size_t count = infoSize > kV3Header ? 4 : 3;
        if (bytes.size() < kMasks + count * 4) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!OneRun(ReadU32(bytes, kMasks + i * 4))) return false;
        }
    }
    // Every row must be in the file, so a short file cannot make stb
    // allocate an image it would fill with zeros.
    const uint32_t pixelOffset = ReadU32(bytes, 10);
    const int64_t rowBytes = (int64_t{width} * bitCount + 31) / 32 * 4;
    if (int64_t{pixelOffset} + rowBytes * rows > static_cast<int64_t>(bytes.size())) return false;

    if (bitCount <= 8) {
        // stb 2.27 counts a core header's palette four entries short.
        if (core) return false;
        // The colours the header declares, of those stb reads (it takes the
        // whole gap between header and pixels as the palette).
        const int64_t largest = int64_t{1} << bitCount;
        const uint32_t declared = ReadU32(bytes, kFileHeader + 32);
        const int64_t stored = (int64_t{pixelOffset} - static_cast<int64_t>(kFileHeader + infoSize)) / 4;
        const int64_t entries = std::min(declared == 0 || declared > largest ? largest : int64_t{declared}, stored);
        if (entries <= 0) return false;
        for (int64_t y = 0; y < rows; ++y) {
            const uint8_t* row = bytes.data() + pixelOffset + y * rowBytes;
            for (int64_t x = 0; x < width; ++x) {
                if (PackedIndex(row, x, bitCount) >= entries) return false;
            }
        }
    }
    // An alpha mask sits in V4 and V5 headers; stb decodes it with bit fields.
    header->alpha = compression == kBitFields && infoSize > kV3Header && ReadU32(bytes, kMasks + 12) != 0;
    header->width = width;
    header->height = rows;
    return true;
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
    Header header;
    if (!CheckHeader(bytes, &header)) return D3DXERR_INVALIDDATA;
    int decodedWidth = 0;
    int decodedHeight = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, ImageFree> image(stbi_load_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &decodedWidth, &decodedHeight, &channels, STBI_rgb_alpha));
    if (!image || decodedWidth != header.width || decodedHeight != header.height) return D3DXERR_INVALIDDATA;

    const UINT width = static_cast<UINT>(header.width);
    const UINT height = static_cast<UINT>(header.height);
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
    // stb gives R, G, B, A bytes, rows top-down.
    for (UINT y = 0; y < height; ++y) {
        const stbi_uc* source = image.get() + static_cast<size_t>(y) * width * 4;
        auto* target = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < width; ++x, source += 4) {
            const uint32_t alpha = header.alpha ? source[3] : 0xFF;
            const uint32_t texel = alpha << 24 | uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
            std::memcpy(target + x * 4, &texel, 4);
        }
    }
    created->UnlockRect(0);
    *texture = created;
    return S_OK;
}
