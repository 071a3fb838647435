// The fill-rule fixtures and the pixels each must cover, of the device tests
// (device_fill_rule_tests.cpp, natively and in the page). Screen coordinates
// in pixels, centres on integers; a back buffer of kWidth x kHeight.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace fill_rule {

constexpr unsigned kWidth = 64;
constexpr unsigned kHeight = 48;

struct Box {
    unsigned left, top, right, bottom;  // the pixels covered, right and bottom exclusive
};

inline bool operator==(const Box& a, const Box& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "[" << b.left << ", " << b.right << ") x [" << b.top << ", " << b.bottom << ")";
}

// The bounding box of the pixels (rows top-down) that are not the background.
inline Box Covered(const std::vector<std::uint32_t>& pixels, std::uint32_t background)
{
    Box box{kWidth, kHeight, 0, 0};
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            if (pixels[std::size_t(y) * kWidth + x] != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// x 20..26, y 10..14 exactly, as two triangles: columns 20-25, rows 10-13.
struct Corner {
    float x, y;
};
constexpr Corner kQuadTriangles[6] = {{20, 14}, {20, 10}, {26, 14}, {26, 10}, {26, 14}, {20, 10}};
constexpr Box kQuadCovers{20, 10, 26, 14};

// Point sprites of a fixed size (no scaling). `subpixelBits`: the precision
// of vertex positions a rasteriser needs to tell the case from a tie (8 for
// a step of 1/256 pixel); one with fewer snaps it onto the tie.
struct SpriteCase {
    float x, y, size;
    Box expected;
    int subpixelBits;
};
constexpr SpriteCase kSprites[] = {
    {30.0f, 20.0f, 6.0f, {27, 17, 33, 23}, 0},  // every edge on a centre
    {30.0f, 20.0f, 4.0f, {28, 18, 32, 22}, 0},
    {10.5f, 7.5f, 5.0f, {8, 5, 13, 10}, 0},       // centre of a pixel: edges on centres too
    {40.25f, 30.25f, 3.0f, {39, 29, 42, 32}, 0},  // no edge on a centre
    // One 1/256 pixel step off the ties, either way: plain inside/outside.
    {30.0f, 20.0f + 1.0f / 256, 6.0f, {27, 18, 33, 24}, 8},
    {30.0f, 20.0f - 1.0f / 256, 6.0f, {27, 17, 33, 23}, 8},
    {30.0f + 1.0f / 256, 20.0f, 6.0f, {28, 17, 34, 23}, 8},
};

}  // namespace fill_rule
