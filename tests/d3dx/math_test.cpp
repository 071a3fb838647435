// The D3DX math against hand-computed values in the left-handed, row-vector
// conventions: v' = v * M.
#include "platform/d3dx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;
// An absolute bound per component: the cosine of a float quarter turn is not exactly zero, so
// exact comparison would fail.
constexpr float kTolerance = 1e-5f;

void ExpectVector(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Compares all sixteen elements and names row and column, counted from zero, so a transposed or
// sign-flipped term can be located from the failure message.
void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected, const std::string& what)
{
    for (UINT row = 0; row < 4; ++row) {
        for (UINT column = 0; column < 4; ++column) {
            EXPECT_NEAR(actual(row, column), expected(row, column), kTolerance)
                << what << " at row " << row << " column " << column;
        }
    }
}

// Treats v as a point with w = 1 and divides by the resulting w, so translation and projection
// both take effect.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(D3DXRotation, TurnsBasisVectorsTheLeftHandedWay)
{
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const D3DXVECTOR3 longAxis(0, 0, 5);     // not unit length: must be normalised
    const D3DXVECTOR3 diagonal(-2, -2, -2);  // a third of a turn about it cycles the axes backwards
    struct Case {
        std::string name;
        std::function<void(D3DXMATRIX*)> make;
        D3DXVECTOR3 in;
        D3DXVECTOR3 expected;
    };
    // Each case names the basis vector it sends in and where it must land. For X by a quarter
    // turn, the second matrix row is (0, cos, sin) = (0, 0, 1), so y becomes z; a transposed
    // matrix would give -z.
    const Case cases[] = {
        {"X quarter turn takes y to z", [](D3DXMATRIX* m) { D3DXMatrixRotationX(m, kPi / 2); }, y, z},
        {"X quarter turn takes z to -y", [](D3DXMATRIX* m) { D3DXMatrixRotationX(m, kPi / 2); }, z, -y},
        {"Y quarter turn takes z to x", [](D3DXMATRIX* m) { D3DXMatrixRotationY(m, kPi / 2); }, z, x},
        {"Y quarter turn takes x to -z", [](D3DXMATRIX* m) { D3DXMatrixRotationY(m, kPi / 2); }, x, -z},
        {"Z quarter turn takes x to y", [](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, kPi / 2); }, x, y},
        {"Z half turn takes y to -y", [](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, kPi); }, y, -y},
        {"long z axis quarter turn takes x to y", [&](D3DXMATRIX* m) { D3DXMatrixRotationAxis(m, &longAxis, kPi / 2); },
         x, y},
        {"negative diagonal third turn takes x to z",
         [&](D3DXMATRIX* m) { D3DXMatrixRotationAxis(m, &diagonal, 2 * kPi / 3); }, x, z},
        {"negative diagonal third turn takes z to y",
         [&](D3DXMATRIX* m) { D3DXMatrixRotationAxis(m, &diagonal, 2 * kPi / 3); }, z, y},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        c.make(&m);
        ExpectVector(Transform(c.in, m), c.expected, c.name);
        // These elements are compared exactly because a rotation sets them to constants; no
        // rounded sine or cosine should reach them.
        EXPECT_EQ(m._14, 0.0f) << c.name;
        EXPECT_EQ(m._41, 0.0f) << c.name;
        EXPECT_EQ(m._44, 1.0f) << c.name;
    }
}

TEST(D3DXRotation, AxisFormulaAtAnAngleThatIsNoQuarterTurn)
{
    // Axis (0, 3, 4) normalises to (0, 0.6, 0.8); angle with cos 0.5, sin sqrt(3)/2.
    const D3DXVECTOR3 axis(0, 3, 4);
    const float s = std::sqrt(3.0f) / 2, k = 0.5f, t = 0.5f;
    const float y = 0.6f, z = 0.8f;
    // With no x component in the axis, the x products vanish and the first row is just k, z * s,
    // -y * s, about (0.5, 0.693, -0.520). The diagonal continues with 0.36 * 0.5 + 0.5 = 0.68 and
    // 0.64 * 0.5 + 0.5 = 0.82, and both y * z * t terms are 0.24.
    const D3DXMATRIX expected(k, z * s, -y * s, 0, -z * s, y * y * t + k, y * z * t, 0, y * s, y * z * t, z * z * t + k,
                              0, 0, 0, 0, 1);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, kPi / 3);
    ExpectMatrix(m, expected, "rotation about (0, 3, 4) by 60 degrees");
}

TEST(D3DXMatrixMultiply, RowVectorOrderAndAliasing)
{
    const D3DXMATRIX scale(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    const D3DXMATRIX move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    // scale then move; and move then scale, whose translation is scaled too
    const D3DXMATRIX scaleThenMove(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
    // The translation row passes through the scale: 5 * 2 = 10, 6 * 3 = 18, 7 * 4 = 28.
    const D3DXMATRIX moveThenScale(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 18, 28, 1);

    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &scale, &move);
    ExpectMatrix(out, scaleThenMove, "scale * move");
    D3DXMatrixMultiply(&out, &move, &scale);
    ExpectMatrix(out, moveThenScale, "move * scale");

    // The output may be the same object as an operand, so the product has to be complete before it
    // overwrites its source. Writing elements straight into the output would feed results back in
    // as inputs.
    D3DXMATRIX a = move;
    D3DXMatrixMultiply(&a, &a, &scale);
    ExpectMatrix(a, moveThenScale, "out aliasing the left operand");
    D3DXMATRIX b = scale;
    D3DXMatrixMultiply(&b, &move, &b);
    ExpectMatrix(b, moveThenScale, "out aliasing the right operand");
    // A shear squared: row 0, column 1 is 1 * 2 + 2 * 1 = 4, which needs the original 2 and both
    // ones still intact.
    D3DXMATRIX both(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMatrixMultiply(&both, &both, &both);
    ExpectMatrix(both, D3DXMATRIX(1, 4, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "out aliasing both operands");
}

TEST(D3DXMatrixPerspectiveFovLH, RowsFromTheFieldOfView)
{
    // fovy 90 degrees: h = cot(45) = 1; aspect 4/3: w = 0.75; zn 1, zf 101: q = 1.01.
    D3DXMATRIX m;
    // Here q = zf / (zf - zn) = 101 / 100, and the last row holds -q * zn = -1.01. The 1 at the
    // end of the third row copies view z into w for the later divide.
    D3DXMatrixPerspectiveFovLH(&m, kPi / 2, 4.0f / 3.0f, 1.0f, 101.0f);
    ExpectMatrix(m, D3DXMATRIX(0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0), "perspective");

    // Through it the near plane maps to depth 0, the far plane to 1 (w divided out).
    const struct {
        D3DXVECTOR3 in;
        D3DXVECTOR3 expected;
    } points[] = {
        {{0, 0, 1}, {0, 0, 0}},
        {{0, 0, 101}, {0, 0, 1}},
        {{2, 1, 2}, {0.75f, 0.5f, 0.505f}},
    };
    // The third point shows the divide: (2, 1, 2) becomes (1.5, 1, 2 * 1.01 - 1.01 = 1.01) with w
    // = 2, hence (0.75, 0.5, 0.505). Depth is not linear, so z = 2 already lands past the middle
    // of the range.
    for (const auto& p : points) {
        D3DXVECTOR3 v = p.in;
        D3DXVec3TransformCoord(&v, &v, &m);  // in place, as the callers use it
        ExpectVector(v, p.expected, "projected point");
    }
}

TEST(D3DXVec3, TransformCoordAppliesTranslationAndNormaliseHandlesZero)
{
    const D3DXMATRIX move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    // The implied w of 1 picks up the last matrix row once, giving (1 + 5, 2 + 6, 3 + 7).
    ExpectVector(Transform({1, 2, 3}, move), {6, 8, 10}, "translation row");

    const struct {
        D3DXVECTOR3 in;
        D3DXVECTOR3 expected;
    } cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 v = c.in;
        // Input and output are the same vector, so the length must be taken before any component
        // changes: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). The zero vector has to stay
        // zero, since dividing by its length would be 0 / 0 and produce NaN.
        D3DXVec3Normalize(&v, &v);
        ExpectVector(v, c.expected, "normalised in place");
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}

}  // namespace
