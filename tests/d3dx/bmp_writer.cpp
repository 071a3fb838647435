/*
 * Turns an Image description into the bytes of a BMP file: a 14-byte file header, the info header,
 * masks and palette where present, then the pixel data. Encode appends the fields in file order
 * through little-endian helpers and validates nothing, so an inconsistent description is written
 * as it stands. WriteFile stores a byte vector on disk unchanged.
 */
#include "bmp_writer.h"

#include <fstream>

namespace bmp {
namespace {

// Keeps only the low 16 bits, low byte first, so a core header's width or height is cut to that
// size.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> Encode(const Image& image)
{
    // A bare 40-byte header carries its masks after it: three for bit
    // fields, four for alpha bit fields.
    const uint32_t maskCount = image.compression == 3 ? 3 : image.compression == 6 ? 4 : 0;
    const uint32_t trailingMasks = image.infoSize == 40 ? maskCount * 4 : 0;
    // A core header has 16-bit sizes and three-byte palette entries.
    const bool core = image.infoSize == 12;
    // With a 40-byte header, bit fields and no palette this gives 14 + 40 + 12 = 66; a core header
    // with two palette entries gives 14 + 12 + 6 = 32.
    const uint32_t offset = 14 + image.infoSize + trailingMasks +
                            static_cast<uint32_t>(image.palette.size()) * (core ? 3 : 4);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + static_cast<uint32_t>(image.pixels.size()));
    Put32(out, 0);
    Put32(out, offset);

    Put32(out, image.infoSize);
    if (core) {
        Put16(out, static_cast<uint32_t>(image.width));
        Put16(out, static_cast<uint32_t>(image.height));
        Put16(out, 1);
        Put16(out, image.bitCount);
        for (uint32_t colour : image.palette) {
            out.push_back(static_cast<uint8_t>(colour));
            out.push_back(static_cast<uint8_t>(colour >> 8));
            out.push_back(static_cast<uint8_t>(colour >> 16));
        }
        out.insert(out.end(), image.pixels.begin(), image.pixels.end());
        return out;
    }
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, image.bitCount);
    Put32(out, image.compression);
    Put32(out, static_cast<uint32_t>(image.pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    // Any negative count means the real palette size; an explicit one may disagree with the
    // entries stored.
    Put32(out, static_cast<uint32_t>(image.coloursUsed < 0 ? image.palette.size() : image.coloursUsed));
    Put32(out, 0);
    // Longer headers hold all four masks inside: 40 + 16 fills a 56-byte header exactly, while
    // larger ones are zero-padded to their stated size.
    if (image.infoSize > 40) {
        for (uint32_t mask : image.masks) Put32(out, mask);
        if (image.infoSize >= 108) Put32(out, 0x73524742);  // 'sRGB', from V4 on
        while (out.size() < 14 + image.infoSize) out.push_back(0);
    } else if (trailingMasks != 0) {
        for (uint32_t i = 0; i < maskCount; ++i) Put32(out, image.masks[i]);
    }
    for (uint32_t colour : image.palette) Put32(out, colour);
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open makes the write a no-op and gives false here.
    return static_cast<bool>(file);
}

}  // namespace bmp
