/*
 * Checks the camera frame maths: construction, the view matrix, moves along the axes and turns
 * about them, in both Grounded and FreeFlight modes. Most tests fill the public axis and position
 * fields by hand, make one call and compare the fields afterwards. Tilted supplies a frame off the
 * world axes, and tables of member pointers run one test body over several methods. Comparisons
 * are exact where the arithmetic is exact or a field must stay untouched, and use Near where
 * sines, cosines or normalising bring in rounding.
 */
#include "FrameAsserts.h"
#include "scene/CTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Axis = D3DXVECTOR3 CTransform::*;
using Turn = void (CTransform::*)(float);
using Move = void (CTransform::*)(float);

// A frame turned away from every world axis, squared up.
CTransform Tilted(TransformType type)
{
    const D3DXVECTOR3 position(3.0f, -4.0f, 5.0f);
    CTransform free(&position, FreeFlight);
    // The tilting is done in FreeFlight because a Grounded transform ignores Roll, so it could not
    // reach this frame by itself.
    free.Pitch(0.4f);
    free.Yaw(0.7f);
    free.Roll(0.2f);
    D3DXMATRIX unused;
    // Called for its side effect: it squares up the axes in place, and the matrix is thrown away.
    // Without it, rounding left by the three turns would show up as changes in tests that expect
    // an orthonormal frame to be kept.
    free.BuildViewMatrix(unused);

    CTransform t(&position, type);
    t.right = free.right;
    t.up = free.up;
    t.look = free.look;
    return t;
}

// Compares with exact equality, so it suits calls that must do nothing. A frame that was turned
// and turned back differs by rounding and needs Near instead.
void ExpectSameTransform(const CTransform& a, const CTransform& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.up, b.up);
    EXPECT_EQ(a.look, b.look);
    EXPECT_EQ(a.position, b.position);
}

TEST(CTransformConstruction, NullPositionGivesOriginAndDefaultAxes)
{
    const CTransform t(nullptr, Grounded);
    EXPECT_EQ(t.type, Grounded);
    EXPECT_EQ(t.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t.right, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(t.up, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(t.look, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // Pins the enumerator's number and the four-byte size of the enum, which code using it as a
    // raw integer would depend on.
    EXPECT_EQ(static_cast<int>(FreeFlight), 1);
    EXPECT_EQ(sizeof(TransformType), 4u);
}

// --- view matrix ---

TEST(CTransformView, DefaultAxesGiveIdentityWithTheNegatedPositionInRowFour)
{
    const D3DXVECTOR3 behind(0.0f, 0.0f, -30.0f);
    const D3DXVECTOR3 offAxis(1.0f, -2.0f, 3.0f);
    struct Case {
        const D3DXVECTOR3* position;
        float row4[3];
    } const cases[] = {
        {nullptr, {0.0f, 0.0f, 0.0f}},
        {&behind, {0.0f, 0.0f, 30.0f}},
        {&offAxis, {-1.0f, 2.0f, -3.0f}},
    };
    for (const Case& c : cases) {
        CTransform t(c.position, FreeFlight);
        D3DXMATRIX view;
        t.BuildViewMatrix(view);
        // With the world axes as the frame, each entry of row four is minus the dot product of
        // position and one axis, so (1, -2, 3) gives (-1, 2, -3).
        const D3DXMATRIX expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.row4[0], c.row4[1], c.row4[2], 1);
        for (UINT row = 0; row < 4; ++row) {
            for (UINT column = 0; column < 4; ++column) {
                // Exact float comparison still works for the zero position, because 0.0f and -0.0f
                // compare equal.
                EXPECT_EQ(view(row, column), expected(row, column))
                    << "row " << row << " column " << column << " at row4 z " << c.row4[2];
            }
        }
    }
}

TEST(CTransformView, OrthonormalFrameIsKeptAndWrittenAsColumns)
{
    for (TransformType type : {Grounded, FreeFlight}) {
        CTransform t = Tilted(type);
        // Copied before the call, because BuildViewMatrix writes the rebuilt axes back into t.
        const CTransform before = t;
        D3DXMATRIX view;
        t.BuildViewMatrix(view);
        EXPECT_TRUE(Near(t.right, before.right, 1e-6f));
        EXPECT_TRUE(Near(t.up, before.up, 1e-6f));
        EXPECT_TRUE(Near(t.look, before.look, 1e-6f));
        // A tolerance of zero demands that the matrix holds the very floats left in the axes. The
        // translation below gets some slack, since its dot products may be rounded in another
        // order.
        EXPECT_TRUE(Near(D3DXVECTOR3(view._11, view._21, view._31), t.right, 0.0f));
        EXPECT_TRUE(Near(D3DXVECTOR3(view._12, view._22, view._32), t.up, 0.0f));
        EXPECT_TRUE(Near(D3DXVECTOR3(view._13, view._23, view._33), t.look, 0.0f));
        EXPECT_TRUE(Near(D3DXVECTOR3(view._41, view._42, view._43),
                         D3DXVECTOR3(-Dot3(t.position, t.right), -Dot3(t.position, t.up), -Dot3(t.position, t.look)),
                         1e-5f));
        EXPECT_EQ(view._14, 0.0f);
        EXPECT_EQ(view._24, 0.0f);
        EXPECT_EQ(view._34, 0.0f);
        EXPECT_EQ(view._44, 1.0f);
    }
}

TEST(CTransformView, DriftedFrameIsSquaredUpInPlaceKeepingTheLookDirection)
{
    CTransform t(nullptr, FreeFlight);
    t.look = D3DXVECTOR3(0.0f, 1.0f, 2.0f);    // not unit
    t.right = D3DXVECTOR3(1.0f, 0.2f, -0.3f);  // not perpendicular
    t.up = D3DXVECTOR3(5.0f, 5.0f, 5.0f);      // ignored: rebuilt from look and right
    // A position away from the origin is needed for the last check: at the origin the translation
    // would be zero whichever axes were used.
    t.position = D3DXVECTOR3(2.0f, 1.0f, -7.0f);
    D3DXMATRIX view;
    t.BuildViewMatrix(view);

    const float length = std::sqrt(5.0f);
    EXPECT_TRUE(Near(t.look, D3DXVECTOR3(0.0f, 1.0f / length, 2.0f / length)));
    EXPECT_TRUE(Orthonormal(t));
    EXPECT_TRUE(Near(Cross3(t.up, t.look), t.right));
    // Rebuilding gives right.x of about 0.954 here. A flipped right axis would also be unit and
    // perpendicular, but would land near -0.954.
    EXPECT_GT(Dot3(t.right, D3DXVECTOR3(1.0f, 0.0f, 0.0f)), 0.9f);  // right keeps its side
    // The matrix is built from the rebuilt axes, not the drifted ones.
    EXPECT_TRUE(Near(D3DXVECTOR3(view._11, view._21, view._31), t.right, 0.0f));
    EXPECT_TRUE(Near(D3DXVECTOR3(view._12, view._22, view._32), t.up, 0.0f));
    EXPECT_FLOAT_EQ(view._42, -Dot3(t.position, t.up));
}

// --- movement ---

struct MoveCase {
    const char* name;
    TransformType type;
    Move move;
    // Position after a step of 0.5 from the shared start point.
    D3DXVECTOR3 expected;
};

// Axes deliberately neither unit nor perpendicular: moves use them as they are.
TEST(CTransformMove, StepsAlongTheAxesOrTheirHorizontalPart)
{
    // Half of look (7, 8, 9) is (3.5, 4, 4.5). Free flight adds all of it, giving (13.5, 24,
    // 34.5), while grounded leaves y at 20 and does not rescale x and z. Grounded up adds 0.5 to y
    // and ignores the up axis. All these values are exact in binary, so EXPECT_EQ holds, even
    // after stepping back.
    const D3DXVECTOR3 start(10.0f, 20.0f, 30.0f);
    const MoveCase cases[] = {
        {"grounded forward", Grounded, &CTransform::MoveForward, {13.5f, 20.0f, 34.5f}},
        {"grounded right", Grounded, &CTransform::MoveRight, {10.5f, 20.0f, 31.5f}},
        {"grounded up", Grounded, &CTransform::MoveUp, {10.0f, 20.5f, 30.0f}},
        {"free forward", FreeFlight, &CTransform::MoveForward, {13.5f, 24.0f, 34.5f}},
        {"free right", FreeFlight, &CTransform::MoveRight, {10.5f, 21.0f, 31.5f}},
        {"free up", FreeFlight, &CTransform::MoveUp, {12.0f, 22.5f, 33.0f}},
    };
    for (const MoveCase& c : cases) {
        CTransform t(&start, c.type);
        t.right = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
        t.up = D3DXVECTOR3(4.0f, 5.0f, 6.0f);
        t.look = D3DXVECTOR3(7.0f, 8.0f, 9.0f);
        const CTransform before = t;
        (t.*c.move)(0.5f);
        EXPECT_EQ(t.position, c.expected) << c.name;
        EXPECT_EQ(t.right, before.right) << c.name;
        EXPECT_EQ(t.up, before.up) << c.name;
        EXPECT_EQ(t.look, before.look) << c.name;

        (t.*c.move)(-0.5f);  // negative distances go the other way
        EXPECT_EQ(t.position, start) << c.name;
    }
}

TEST(CTransformMove, GroundedForwardWithAVerticalLookStaysPut)
{
    CTransform t = Tilted(Grounded);
    // The horizontal part of this look is zero, so the distance of 12 has nothing to scale and no
    // direction is made up in its place.
    t.look = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 start = t.position;
    t.MoveForward(12.0f);
    EXPECT_EQ(t.position, start);
}

// --- rotation ---

struct TurnCase {
    const char* name;
    TransformType type;
    Turn turn;
    Axis fixedAxis;  // the axis the turn leaves alone
    // The axes after turning the default frame by +0.3 rad.
    D3DXVECTOR3 right, up, look;
};

// These three constants must stay above kTurns: globals in one file are initialised from top to
// bottom, and the table copies their values.
const float kA = 0.3f;
const float kC = std::cos(kA);
const float kS = std::sin(kA);

const TurnCase kTurns[] = {
    // Pitch turns look toward -up and up toward look.
    {"GroundedPitch", Grounded, &CTransform::Pitch, &CTransform::right, {1, 0, 0}, {0, kC, kS}, {0, -kS, kC}},
    {"FreeFlightPitch", FreeFlight, &CTransform::Pitch, &CTransform::right, {1, 0, 0}, {0, kC, kS}, {0, -kS, kC}},
    // Yaw turns look toward right and right toward -look.
    {"GroundedYaw", Grounded, &CTransform::Yaw, &CTransform::up, {kC, 0, -kS}, {0, 1, 0}, {kS, 0, kC}},
    {"FreeFlightYaw", FreeFlight, &CTransform::Yaw, &CTransform::up, {kC, 0, -kS}, {0, 1, 0}, {kS, 0, kC}},
    // Roll turns right toward up and up toward -right; a walker cannot roll.
    {"GroundedRoll", Grounded, &CTransform::Roll, &CTransform::look, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"FreeFlightRoll", FreeFlight, &CTransform::Roll, &CTransform::look, {kC, kS, 0}, {-kS, kC, 0}, {0, 0, 1}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TurnCase. Failures then show the case name instead of raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class CTransformTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(CTransformTurn, PositiveAngleTurnsTheDefaultFrameTheDocumentedWay)
{
    const TurnCase& c = GetParam();
    CTransform t(nullptr, c.type);
    (t.*c.turn)(kA);
    EXPECT_TRUE(Near(t.right, c.right, 1e-6f));
    EXPECT_TRUE(Near(t.up, c.up, 1e-6f));
    EXPECT_TRUE(Near(t.look, c.look, 1e-6f));
}

TEST_P(CTransformTurn, OppositeAngleRestoresATiltedFrameAndTheThirdAxisIsUntouched)
{
    const TurnCase& c = GetParam();
    CTransform t = Tilted(c.type);
    const CTransform before = t;

    (t.*c.turn)(0.9f);
    // Exact equality, on a tilted frame: the fixed axis must not pass through the rotation at all,
    // as even a turn about itself would add rounding.
    EXPECT_EQ(t.*c.fixedAxis, before.*c.fixedAxis);
    EXPECT_EQ(t.position, before.position);
    const bool turned = t.right != before.right || t.up != before.up || t.look != before.look;
    const bool groundedRoll = c.type == Grounded && c.turn == &CTransform::Roll;
    // Passes when exactly one of the two is true, so a grounded roll must change nothing and the
    // other five cases must change something.
    EXPECT_NE(turned, groundedRoll);
    if (groundedRoll) {
        ExpectSameTransform(t, before);
    }

    (t.*c.turn)(-0.9f);
    EXPECT_TRUE(Near(t.right, before.right));
    EXPECT_TRUE(Near(t.up, before.up));
    EXPECT_TRUE(Near(t.look, before.look));
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllTurns, CTransformTurn, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// On a pitched frame the walker turns about the world's vertical, keeping
// the view's height; a flyer turns about its own up.
TEST(CTransformYaw, GroundedTurnsAboutWorldVerticalFreeFlightAboutItsOwnUp)
{
    CTransform grounded(nullptr, Grounded);
    CTransform flying(nullptr, FreeFlight);
    for (CTransform* t : {&grounded, &flying}) {
        t->Pitch(0.5f);
    }
    const CTransform pitched = flying;
    grounded.Yaw(0.4f);
    flying.Yaw(0.4f);

    // A grounded yaw turns right and look but leaves up alone. On a pitched frame up and look are
    // then slightly out of square, which BuildViewMatrix evens out.
    EXPECT_EQ(grounded.up, pitched.up);
    EXPECT_NEAR(grounded.look.y, pitched.look.y, 1e-6f);
    EXPECT_NEAR(grounded.right.y, 0.0f, 1e-6f);

    EXPECT_NEAR(Dot3(flying.look, pitched.up), 0.0f, 1e-6f);  // still perpendicular to its up
    // After the pitch look.y is -sin 0.5, about -0.479. Yawing about the tilted up scales it by
    // cos 0.4 to about -0.442, a change of 0.038, well above the limit.
    EXPECT_GT(std::fabs(flying.look.y - pitched.look.y), 0.01f);
}

}  // namespace
