// Writes small BMP files byte by byte so that the loader tests (and the fuzz
// seeds) can describe exactly the header variant they exercise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp {

struct Image {
    int32_t width = 0;
    int32_t height = 0;  // negative: rows top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;         // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields, 6 alpha bit fields
    uint32_t infoSize = 40;           // 12 (core), 40, 56 (V3), 108 (V4) or 124 (V5)
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    std::vector<uint32_t> palette;    // 0x00RRGGBB
    int64_t coloursUsed = -1;         // the header's palette size; -1: palette.size()
    std::vector<uint8_t> pixels;      // the pixel data exactly as stored
};

std::vector<uint8_t> Encode(const Image& image);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bmp
