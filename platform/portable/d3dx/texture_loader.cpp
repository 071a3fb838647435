// D3DXCreateTextureFromFileA for BMP files, decoded by stb_image.
//
// The file is read whole into memory and its header checked before stb
// decodes it: the size is capped, so an absurd one is refused before
// anything is allocated; every row of pixels must be in the file (stb would
// read zeros past its end); a palette image may only use colours its
// palette has (stb would read colours it never set). stb itself refuses
// run-length data and the header variants it does not know. The texture is
// made the way the D3DX defaults make it: each side rounded up to a power of
// two (the image stretched to it, every source texel weighing as much as any
// other), the whole mip chain, each level the 2 x 2 box average of the one
// above, usage 0, managed pool, its format taken from the file: X8R8G8B8
// (alpha forced opaque) unless the header declares an alpha mask, then
// A8R8G8B8.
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

// Texels as the texture holds them, A8R8G8B8 values, rows top-down.
struct Texels {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> argb;
};

uint32_t RoundUpToPowerOfTwo(uint32_t n)
{
    uint32_t power = 1;
    while (power < n) power <<= 1;
    return power;
}

// Where one target texel of an axis stretched from `from` to `to` texels
// (to >= from) takes its source: at most two source texels, by how much of
// the target texel each covers.
struct Tap {
    UINT first;
    float firstWeight;  // the second texel, first + 1, weighs the rest
};

std::vector<Tap> StretchTaps(UINT from, UINT to)
{
    std::vector<Tap> taps(to);
    for (UINT i = 0; i < to; ++i) {
        // In units of 1 / to of a source texel: the target texel covers
        // [i * from, (i + 1) * from).
        const uint64_t begin = uint64_t{i} * from;
        const uint64_t end = begin + from;
        const UINT first = static_cast<UINT>(begin / to);
        const uint64_t split = (uint64_t{first} + 1) * to;
        taps[i].first = first;
        taps[i].firstWeight = end <= split ? 1.0f : static_cast<float>(split - begin) / static_cast<float>(from);
    }
    return taps;
}

uint32_t Channel(uint32_t texel, int shift) { return (texel >> shift) & 0xFFu; }

// The image stretched to width x height, each channel weighted by coverage.
Texels Stretch(const Texels& source, UINT width, UINT height)
{
    if (source.width == width && source.height == height) return source;
    const std::vector<Tap> across = StretchTaps(source.width, width);
    const std::vector<Tap> down = StretchTaps(source.height, height);
    Texels target{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (UINT y = 0; y < height; ++y) {
        const Tap& row = down[y];
        const UINT nextRow = std::min(row.first + 1, source.height - 1);
        for (UINT x = 0; x < width; ++x) {
            const Tap& column = across[x];
            const UINT nextColumn = std::min(column.first + 1, source.width - 1);
            const uint32_t corners[4] = {source.argb[size_t{row.first} * source.width + column.first],
                                         source.argb[size_t{row.first} * source.width + nextColumn],
                                         source.argb[size_t{nextRow} * source.width + column.first],
                                         source.argb[size_t{nextRow} * source.width + nextColumn]};
            const float weights[4] = {row.firstWeight * column.firstWeight, row.firstWeight * (1 - column.firstWeight),
                                      (1 - row.firstWeight) * column.firstWeight,
                                      (1 - row.firstWeight) * (1 - column.firstWeight)};
            uint32_t texel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                float sum = 0;
                for (int i = 0; i < 4; ++i) sum += weights[i] * static_cast<float>(Channel(corners[i], shift));
                const auto value = static_cast<uint32_t>(std::min(255.0f, sum + 0.5f));
                texel |= value << shift;
            }
            target.argb[size_t{y} * width + x] = texel;
        }
    }
    return target;
}

// The next mip level: half the size on each side (never below 1), each texel
// the rounded average of the 2 x 2 (or 2 x 1) texels it covers.
Texels HalveByBox(const Texels& level)
{
    const UINT width = std::max(1u, level.width / 2);
    const UINT height = std::max(1u, level.height / 2);
    const UINT stepX = level.width / width;
    const UINT stepY = level.height / height;
    const uint32_t count = stepX * stepY;
    Texels half{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            uint32_t texel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (UINT dy = 0; dy < stepY; ++dy) {
                    for (UINT dx = 0; dx < stepX; ++dx) {
                        sum += Channel(level.argb[size_t{y * stepY + dy} * level.width + x * stepX + dx], shift);
                    }
                }
                texel |= (sum + count / 2) / count << shift;
            }
            half.argb[size_t{y} * width + x] = texel;
        }
    }
    return half;
}

// Writes one level through LockRect; the texture's rows may be padded.
HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const Texels& texels)
{
    D3DLOCKED_RECT locked{};
    HRESULT result = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(result)) return result;
    if (locked.pBits == nullptr || locked.Pitch < static_cast<INT>(texels.width * 4)) {
        texture->UnlockRect(level);
        return E_FAIL;
    }
    for (UINT y = 0; y < texels.height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    texels.argb.data() + static_cast<size_t>(y) * texels.width, size_t{texels.width} * 4);
    }
    return texture->UnlockRect(level);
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
    // The texture's size, checked against the same limit before anything
    // is decoded.
    const UINT width = RoundUpToPowerOfTwo(static_cast<uint32_t>(header.width));
    const UINT height = RoundUpToPowerOfTwo(static_cast<uint32_t>(header.height));
    if (int64_t{width} * height > kLargestArea) return D3DXERR_INVALIDDATA;
    int decodedWidth = 0;
    int decodedHeight = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, ImageFree> image(stbi_load_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &decodedWidth, &decodedHeight, &channels, STBI_rgb_alpha));
    if (!image || decodedWidth != header.width || decodedHeight != header.height) return D3DXERR_INVALIDDATA;

    // stb gives R, G, B, A bytes, rows top-down.
    Texels decoded{static_cast<UINT>(header.width), static_cast<UINT>(header.height), {}};
    decoded.argb.resize(static_cast<size_t>(decoded.width) * decoded.height);
    const stbi_uc* source = image.get();
    for (uint32_t& texel : decoded.argb) {
        const uint32_t alpha = header.alpha ? source[3] : 0xFF;
        texel = alpha << 24 | uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
        source += 4;
    }
    UINT levels = 1;
    while ((width | height) >> levels) ++levels;

    IDirect3DTexture9* created = nullptr;
    const HRESULT result = device->CreateTexture(
        width, height, levels, 0, header.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &created, nullptr);
    if (FAILED(result)) return result;
    if (created == nullptr) return E_FAIL;
    Texels level = Stretch(decoded, width, height);
    for (UINT index = 0; index < levels; ++index) {
        if (index > 0) level = HalveByBox(level);
        const HRESULT written = WriteLevel(created, index, level);
        if (FAILED(written)) {
            created->Release();
            return written;
        }
    }
    *texture = created;
    return S_OK;
}
