// Comparisons of vectors and frames shared by the scene tests.
#pragma once

#include "platform/d3dx.h"
#include "scene/CTransform.h"

#include <gtest/gtest.h>

#include <cmath>

inline float Dot3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order of the arguments sets the sign: Cross3 of look (0, 0, 1) and right (1, 0, 0) is (0, 1,
// 0), which is up, and swapping them gives -up.
inline D3DXVECTOR3 Cross3(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline ::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-5f)
{
    // Compares component by component, not by distance. The limit is inclusive, so a tolerance of
    // 0 accepts equal values, and a NaN fails because its comparisons are false.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Unit axes, mutually perpendicular, left-handed (up = look x right).
inline ::testing::AssertionResult Orthonormal(const CTransform& t, float tolerance = 1e-5f)
{
    const D3DXVECTOR3* axes[] = {&t.right, &t.up, &t.look};
    for (const D3DXVECTOR3* axis : axes) {
        // This is the squared length, so a tolerance of 1e-5 allows an error of about 5e-6 in the
        // length itself.
        if (std::fabs(Dot3(*axis, *axis) - 1.0f) > tolerance) {
            return ::testing::AssertionFailure() << "an axis is not of unit length";
        }
    }
    if (std::fabs(Dot3(t.right, t.up)) > tolerance || std::fabs(Dot3(t.up, t.look)) > tolerance ||
        std::fabs(Dot3(t.look, t.right)) > tolerance) {
        return ::testing::AssertionFailure() << "the axes are not perpendicular";
    }
    // A mirrored frame, with up negated, passes both checks above; this one catches the wrong
    // handedness.
    auto crossed = Near(Cross3(t.look, t.right), t.up, tolerance);
    if (!crossed) {
        return ::testing::AssertionFailure() << "up is not look x right: " << crossed.message();
    }
    return ::testing::AssertionSuccess();
}
