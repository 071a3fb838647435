// Point sprites at the viewport's edges, of the device tests
// (device_edge_sprite_tests.cpp, natively and in the page). Direct3D 9 draws a sprite as a
// square around its point: one whose centre lies just outside the viewport
// still draws the part of the square inside it, one wholly outside draws
// nothing, and nothing is drawn outside the viewport. Screen coordinates in
// pixels, centres on integers, on the fill-rule back buffer (64 x 48).
#pragma once

#include "fill_rule_cases.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace edge_sprites {

using fill_rule::Box;
using fill_rule::kHeight;
using fill_rule::kWidth;

constexpr float kJust = 1.0f / 64;              // "just outside": clear of any tie
constexpr Box kNothing{kWidth, kHeight, 0, 0};  // what fill_rule::Covered gives for no ink
constexpr std::uint32_t kInk = 0xFF20C040;

struct Viewport {
    unsigned x, y, width, height;
};
constexpr Viewport kFull{0, 0, kWidth, kHeight};
constexpr Viewport kInner{16, 8, 32, 24};  // pixels 16-47, rows 8-31
constexpr Viewport kOdd{15, 7, 33, 25};    // pixels 15-47, rows 7-31: sizes no power of two widens exactly

struct Case {
    const char* what;
    Viewport viewport;
    float x, y, size;  // the sprite's centre on the screen, and its size
    bool transformed;  // given as an XYZ vertex (identity transforms) rather than XYZRHW
    Box expected;      // every pixel in it is ink, every other is not
};

inline std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.what << " (" << c.x << ", " << c.y << "), size " << c.size;
}

// Size 8 unless said: the square [x - 4, x + 4) covers the pixel centres in it.
constexpr Case kCases[] = {
    {"centre just left of the viewport", kFull, -0.5f - kJust, 20.0f, 8.0f, false, {0, 16, 4, 24}},
    {"centre just right of the viewport", kFull, 63.5f + kJust, 20.0f, 8.0f, false, {60, 16, 64, 24}},
    {"centre just above the viewport", kFull, 30.0f, -0.5f - kJust, 8.0f, false, {26, 0, 34, 4}},
    {"centre just below the viewport", kFull, 30.0f, 47.5f + kJust, 8.0f, false, {26, 44, 34, 48}},
    {"centre just outside a corner", kFull, -0.5f - kJust, -0.5f - kJust, 8.0f, false, {0, 0, 4, 4}},
    {"transformed, centre just left", kFull, -0.5f - kJust, 20.0f, 8.0f, true, {0, 16, 4, 24}},
    {"transformed, centre just below", kFull, 30.0f, 47.5f + kJust, 8.0f, true, {26, 44, 34, 48}},
    {"size 64, centre just right", kFull, 63.5f + kJust, 20.0f, 64.0f, false, {32, 0, 64, 48}},
    {"size 64, centre just left", kFull, -0.5f - kJust, 20.0f, 64.0f, false, {0, 0, 32, 48}},
    {"size 64, centre just above", kFull, 30.0f, -0.5f - kJust, 64.0f, false, {0, 0, 62, 32}},
    {"size 64, centre just below", kFull, 30.0f, 47.5f + kJust, 64.0f, false, {0, 16, 62, 48}},
    {"odd viewport, size 64, centre just left of it", kOdd, 14.5f - kJust, 20.0f, 64.0f, false, {15, 7, 47, 32}},
    {"odd viewport, size 64, centre just above it", kOdd, 30.0f, 6.5f - kJust, 64.0f, false, {15, 7, 48, 32}},
    {"wholly left, its edge on the viewport's", kFull, -4.5f, 20.0f, 8.0f, false, kNothing},
    {"wholly above, far", kFull, 30.0f, -40.0f, 8.0f, false, kNothing},
    {"wholly right, beyond any guard band", kFull, 5000.0f, 20.0f, 8.0f, false, kNothing},
    {"small viewport, centre inside near its left", kInner, 17.0f, 20.0f, 8.0f, false, {16, 16, 21, 24}},
    {"small viewport, centre inside near its bottom", kInner, 30.0f, 30.0f, 8.0f, false, {26, 26, 34, 32}},
    {"small viewport, centre just right of it", kInner, 47.5f + kJust, 20.0f, 8.0f, false, {44, 16, 48, 24}},
    {"small viewport, centre just above it", kInner, 30.0f, 7.5f - kJust, 8.0f, false, {26, 8, 34, 12}},
    {"small viewport, wholly left of it", kInner, 11.0f, 20.0f, 8.0f, false, kNothing},
    {"small viewport, transformed, just left", kInner, 15.5f - kJust, 20.0f, 8.0f, true, {16, 16, 20, 24}},
    {"odd viewport, centre just right of it", kOdd, 47.5f + kJust, 20.0f, 8.0f, false, {44, 16, 48, 24}},
    {"odd viewport, transformed, just above", kOdd, 30.0f, 6.5f - kJust, 8.0f, true, {26, 7, 34, 11}},
    {"odd viewport, centre inside near its top", kOdd, 30.0f, 8.0f, 8.0f, false, {26, 7, 34, 12}},
};

// The vertex of a case as the device takes it. XYZ vertices go through
// identity transforms: x and y are the viewport's -1..1, which Direct3D puts
// on the centres of its first and one past its last pixel.
struct Position {
    float x, y, z;
};
inline Position VertexPosition(const Case& c)
{
    if (!c.transformed) return {c.x, c.y, 0.5f};
    const Viewport& v = c.viewport;
    return {(c.x - float(v.x)) * 2.0f / float(v.width) - 1.0f, 1.0f - (c.y - float(v.y)) * 2.0f / float(v.height),
            0.5f};
}

// The pixels (rows top-down, 0 the background) that differ from the case's picture.
inline int WrongPixels(const std::vector<std::uint32_t>& pixels, const Case& c)
{
    int wrong = 0;
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            const Box& b = c.expected;
            const bool inside = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            wrong += pixels[std::size_t(y) * kWidth + x] != (inside ? kInk : 0u);
        }
    }
    return wrong;
}

}  // namespace edge_sprites
