// D3DXCreateTextureFromFileA for BMP files.
//
// Our own BMP reader (1/4/8/16/24/32 bits per pixel, RLE4/RLE8, bit fields,
// top-down rows, core/V3/V4/V5 headers), the same on every platform; the
// header is checked first, so an absurd size is refused before anything is
// allocated, and every read is bounded by the file. The texture is made the
// way the D3DX defaults make it: one level, usage 0, managed pool, its
// format taken from the file: X8R8G8B8 (alpha forced opaque) unless the
// header declares an alpha mask, then A8R8G8B8.
#include "d3dx_api.h"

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
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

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
    bool topDown = false;
    bool alpha = false;
    uint32_t pixelOffset = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t masks[4] = {};       // red, green, blue, alpha for 16 and 32 bits
    std::vector<uint32_t> palette;  // 0x00RRGGBB
};

bool ReadHeader(const std::vector<uint8_t>& bytes, BmpHeader* header)
{
    constexpr size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 12 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t pixelOffset = ReadU32(bytes, 10);
    const uint32_t infoSize = ReadU32(bytes, kFileHeader);
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t paletteSize = 0;
    if (infoSize == 12) {  // the old core header: 16-bit sizes, no compression
        header->width = ReadU16(bytes, kFileHeader + 4);
        header->height = ReadU16(bytes, kFileHeader + 6);
        bitCount = ReadU16(bytes, kFileHeader + 10);
    } else {
        if (infoSize < 40 || bytes.size() < kFileHeader + 40) return false;
        header->width = static_cast<int32_t>(ReadU32(bytes, kFileHeader + 4));
        const int64_t height = static_cast<int32_t>(ReadU32(bytes, kFileHeader + 8));
        header->height = height < 0 ? -height : height;
        header->topDown = height < 0;
        bitCount = ReadU16(bytes, kFileHeader + 14);
        compression = ReadU32(bytes, kFileHeader + 16);
        paletteSize = ReadU32(bytes, kFileHeader + 32);
        const bool masked = compression == kBitFields || compression == kAlphaBitFields;
        // The alpha mask sits in the header from V3 on, or after the colour masks of a bare header.
        size_t alphaAt = 0;
        if (infoSize >= 56) alphaAt = kFileHeader + 52;
        else if (compression == kAlphaBitFields) alphaAt = kFileHeader + 40 + 12;
        header->alpha = masked && (bitCount == 16 || bitCount == 32) && alphaAt != 0 &&
                        alphaAt + 4 <= bytes.size() && ReadU32(bytes, alphaAt) != 0;
        if (masked) {
            // From V2 on the masks are in the header; a bare one has them after it.
            const size_t masksAt = kFileHeader + 40;
            const size_t count = alphaAt != 0 ? 4 : 3;
            if (masksAt + count * 4 > bytes.size()) return false;
            for (size_t i = 0; i < count; ++i) header->masks[i] = ReadU32(bytes, masksAt + i * 4);
            if (!header->alpha) header->masks[3] = 0;
        } else if (bitCount == 16) {
            header->masks[0] = 0x7C00;  // 5-5-5
            header->masks[1] = 0x03E0;
            header->masks[2] = 0x001F;
        } else if (bitCount == 32) {
            header->masks[0] = 0x00FF0000;  // the fourth byte is not alpha
            header->masks[1] = 0x0000FF00;
            header->masks[2] = 0x000000FF;
        }
    }
    if (header->width <= 0 || header->height <= 0 || header->width > kLargestSide ||
        header->height > kLargestSide || header->width * header->height > kLargestArea) {
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return false;
    }
    const bool masked = compression == kBitFields || compression == kAlphaBitFields;
    const bool runLength = (compression == kRle8 && bitCount == 8) || (compression == kRle4 && bitCount == 4);
    if (compression != kRgb && !runLength && !(masked && (bitCount == 16 || bitCount == 32))) return false;
    // Run-length rows always run bottom-up.
    if (runLength && header->topDown) return false;
    if (bitCount <= 8) {
        const uint32_t largest = 1u << bitCount;
        const uint32_t entries = paletteSize == 0 || paletteSize > largest ? largest : paletteSize;
        const size_t entrySize = infoSize == 12 ? 3 : 4;
        const size_t paletteAt = kFileHeader + infoSize + (compression == kBitFields ? 12 : 0);
        if (paletteAt + entries * entrySize > bytes.size()) return false;
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t at = paletteAt + i * entrySize;
            header->palette.push_back(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                                      uint32_t{bytes[at + 2]} << 16);
        }
    }
    header->pixelOffset = pixelOffset;
    header->bitCount = bitCount;
    header->compression = compression;
    if (pixelOffset > bytes.size()) return false;
    // Uncompressed rows must all be in the file, so a short file cannot make
    // the decoder allocate an image it will never fill. (Run-length data
    // can legitimately describe a large image in a few bytes.)
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        const int64_t rowBytes = (header->width * bitCount + 31) / 32 * 4;
        if (int64_t{pixelOffset} + rowBytes * header->height > static_cast<int64_t>(bytes.size())) return false;
    }
    return true;
}

// One channel of a masked pixel, scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint64_t largest = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint32_t>((value * 255 + largest / 2) / largest);
}

// The palette index at column x of a packed row.
uint32_t PackedIndex(const uint8_t* row, int64_t x, int bits)
{
    const int64_t bit = x * bits;
    const uint8_t byte = row[bit / 8];
    return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Expands RLE8/RLE4 data into one palette index per pixel, rows top-down.
// Anything that would leave the data or end before its end-of-bitmap
// marker is a broken file; pixels the data skips keep index 0.
bool ExpandRunLength(const std::vector<uint8_t>& bytes, const BmpHeader& header, std::vector<uint8_t>* indices)
{
    const bool four = header.bitCount == 4;
    const int64_t width = header.width;
    const int64_t height = header.height;
    indices->assign(static_cast<size_t>(width * height), 0);
    int64_t x = 0;
    int64_t y = 0;  // counted from the bottom row
    size_t at = header.pixelOffset;
    const auto put = [&](uint32_t index) {
        // Runs may spill past the row's end (an odd RLE4 width): not drawn.
        if (x < width && y < height) (*indices)[static_cast<size_t>((height - 1 - y) * width + x)] = static_cast<uint8_t>(index);
        ++x;
    };
    while (at + 2 <= bytes.size()) {
        const uint8_t count = bytes[at];
        const uint8_t value = bytes[at + 1];
        at += 2;
        if (count != 0) {
            for (int i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        case 2:  // delta
            if (at + 2 > bytes.size()) return false;
            x += bytes[at];
            y += bytes[at + 1];
            at += 2;
            break;
        default: {  // a literal run, padded to a 16-bit boundary
            const size_t length = four ? (value + 1u) / 2u : value;
            if (at + length > bytes.size()) return false;
            for (int i = 0; i < value; ++i) {
                const uint8_t byte = bytes[at + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            at += length + (length & 1u);
            break;
        }
        }
        if (y > height) return false;
    }
    return false;
}

// The image as A8R8G8B8 texels, rows top-down; false for a broken file.
bool Decode(const std::vector<uint8_t>& bytes, const BmpHeader& header, std::vector<uint32_t>* texels)
{
    const int64_t width = header.width;
    const int64_t height = header.height;
    texels->resize(static_cast<size_t>(width * height));
    const auto paletted = [&](uint32_t index, uint32_t* texel) {
        if (index >= header.palette.size()) return false;  // a colour the file does not have
        *texel = 0xFF000000u | header.palette[index];
        return true;
    };
    if (header.compression == kRle8 || header.compression == kRle4) {
        std::vector<uint8_t> indices;
        if (!ExpandRunLength(bytes, header, &indices)) return false;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (!paletted(indices[i], &(*texels)[i])) return false;
        }
        return true;
    }
    const int bits = header.bitCount;
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;  // ReadHeader checked that every row is there
    for (int64_t y = 0; y < height; ++y) {
        const int64_t fileRow = header.topDown ? y : height - 1 - y;
        const uint8_t* row = bytes.data() + header.pixelOffset + fileRow * rowBytes;
        uint32_t* target = texels->data() + y * width;
        for (int64_t x = 0; x < width; ++x) {
            if (bits <= 8) {
                if (!paletted(PackedIndex(row, x, bits), &target[x])) return false;
                continue;
            }
            if (bits == 24) {
                const uint8_t* p = row + x * 3;
                target[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                continue;
            }
            uint32_t pixel = 0;
            for (int i = 0; i < bits / 8; ++i) pixel |= uint32_t{row[x * (bits / 8) + i]} << (8 * i);
            const uint32_t alpha = header.alpha ? Channel(pixel, header.masks[3]) : 0xFF;
            target[x] = alpha << 24 | Channel(pixel, header.masks[0]) << 16 | Channel(pixel, header.masks[1]) << 8 |
                        Channel(pixel, header.masks[2]);
        }
    }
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
    BmpHeader header;
    if (!ReadHeader(bytes, &header)) return D3DXERR_INVALIDDATA;
    std::vector<uint32_t> image;
    if (!Decode(bytes, header, &image)) return D3DXERR_INVALIDDATA;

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
    const uint32_t opaque = header.alpha ? 0 : 0xFF000000u;
    for (UINT y = 0; y < height; ++y) {
        const uint32_t* source = image.data() + static_cast<size_t>(y) * width;
        auto* target = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < width; ++x) {
            const uint32_t texel = source[x] | opaque;
            std::memcpy(target + x * 4, &texel, 4);
        }
    }
    created->UnlockRect(0);
    *texture = created;
    return S_OK;
}
