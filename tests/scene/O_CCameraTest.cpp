/*
 * Checks the camera's keyboard handling and what Render sends to the device. The fixture routes
 * key queries to a FakeKeyboard, so a test sets key states, calls Update with a time step and
 * reads the camera's position and axes. The Render tests use a RecordingDevice and compare its log
 * of calls, after Init has handed the device over. The expected numbers follow from 20 units a
 * second for W, S, A and D, 4 for R and F, and one radian a second for the turning keys.
 */
#include "FrameAsserts.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"
#include "platform/win32.h"
#include "scene/O_CCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Key states as the platform reports them: the top bit while a key is down,
// bit 0 when it was pressed since the previous query (cleared by the query).
struct FakeKeyboard {
    std::map<int, SHORT> held;         // state returned on every query
    std::map<int, bool> pressedSince;  // adds bit 0 to the next query only
    std::vector<int> queries;

    SHORT Query(int virtualKey)
    {
        queries.push_back(virtualKey);
        int state = held.count(virtualKey) ? held[virtualKey] : 0;
        // Indexing a key that was never set inserts false, so unknown keys count as not pressed.
        if (pressedSince[virtualKey]) {
            state |= 0x0001;
            pressedSince[virtualKey] = false;
        }
        // A held key widens to a negative int, and the cast drops the extra sign bits again:
        // 0x8000 with bit 0 added comes back as 0x8001.
        return static_cast<SHORT>(state);
    }
};

// As a signed 16-bit value this is -32768, so it becomes 0xFFFF8000 when widened to int.
const SHORT kDown = static_cast<SHORT>(0x8000);

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seams::SetKeyState([this](int virtualKey) { return keyboard.Query(virtualKey); });
    }
    // The installed function captures this fixture, so it has to be replaced before the keyboard
    // is destroyed, or a later query would reach a dead object.
    void TearDown() override { platform::seams::SetKeyState({}); }

    FakeKeyboard keyboard;
    // Must be declared before camera, whose initialiser takes its address; members are initialised
    // in order of declaration.
    const D3DXVECTOR3 start{0.0f, 0.0f, -30.0f};
    O_CCamera camera{nullptr, &start, FreeFlight};
};

TEST_F(CameraTest, PollsTheTwelveKeysOnceEachInOrder)
{
    // Copies just the transform part of the camera, which is enough to compare position and axes.
    const CTransform before = camera;
    camera.Update(0.5f);
    const std::vector<int> order = {'W', 'S', 'A', 'D', 'R', 'F', VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'N', 'M'};
    EXPECT_EQ(keyboard.queries, order);

    // No key active: nothing moves.
    EXPECT_EQ(camera.position, before.position);
    EXPECT_EQ(camera.right, before.right);
    EXPECT_EQ(camera.up, before.up);
    EXPECT_EQ(camera.look, before.look);

    // Cleared so that the second update is judged alone. With all twelve keys down, the same list
    // shows that an active key does not keep later ones from being polled.
    keyboard.queries.clear();
    for (int key : order) {
        keyboard.held[key] = kDown;
    }
    camera.Update(0.5f);
    EXPECT_EQ(keyboard.queries, order);
}

// What each key does over half a second, from (0, 0, -30) with the initial axes.
struct KeyCase {
    const char* name;
    int key;
    // State after one update of 0.5 s.
    D3DXVECTOR3 position, right, up, look;
};

// Half a second at one radian a second is a turn of 0.5 rad. The constants must be initialised
// before the table below copies them.
const float kC = std::cos(0.5f);
const float kS = std::sin(0.5f);

const KeyCase kKeyCases[] = {
    {"W", 'W', {0, 0, -20}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"S", 'S', {0, 0, -40}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"A", 'A', {-10, 0, -30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"D", 'D', {10, 0, -30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"R", 'R', {0, 2, -30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"F", 'F', {0, -2, -30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"Up", VK_UP, {0, 0, -30}, {1, 0, 0}, {0, kC, kS}, {0, -kS, kC}},      // view tilts down
    {"Down", VK_DOWN, {0, 0, -30}, {1, 0, 0}, {0, kC, -kS}, {0, kS, kC}},  // view tilts up
    {"Left", VK_LEFT, {0, 0, -30}, {kC, 0, kS}, {0, 1, 0}, {-kS, 0, kC}},
    {"Right", VK_RIGHT, {0, 0, -30}, {kC, 0, -kS}, {0, 1, 0}, {kS, 0, kC}},
    {"N", 'N', {0, 0, -30}, {kC, kS, 0}, {-kS, kC, 0}, {0, 0, 1}},
    {"M", 'M', {0, 0, -30}, {kC, -kS, 0}, {kS, kC, 0}, {0, 0, 1}},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class CameraKey : public CameraTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CameraKey, HeldForHalfASecond)
{
    const KeyCase& c = GetParam();
    keyboard.held[c.key] = kDown;
    camera.Update(0.5f);
    // Moves are exact: W raises z by exactly 10.
    EXPECT_EQ(camera.position, c.position);
    EXPECT_TRUE(Near(camera.right, c.right, 1e-6f));
    EXPECT_TRUE(Near(camera.up, c.up, 1e-6f));
    EXPECT_TRUE(Near(camera.look, c.look, 1e-6f));
}

INSTANTIATE_TEST_SUITE_P(TwelveKeys, CameraKey, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Any of the down bit or the four low bits makes a key active; the other
// bits do not. Catches both a 0x8000-only mask and a mask without sign widening.
TEST_F(CameraTest, KeyActiveForTheDownBitAndTheLowFourBits)
{
    // 0x7FF0 sets all the bits that should be ignored at once, so a mask that is too wide fails on
    // it.
    struct Case {
        int state;
        bool active;
    } const cases[] = {
        {0x0000, false}, {0x8000, true},  {0x8001, true},  {0x0001, true},  {0x0002, true},
        {0x0008, true},  {0x0010, false}, {0x4000, false}, {0x7FF0, false},
    };
    for (const Case& c : cases) {
        // A new camera for each state, so that movement from an earlier case cannot count as
        // activity in this one.
        O_CCamera fresh(nullptr, &start, FreeFlight);
        keyboard.held['W'] = static_cast<SHORT>(c.state);
        fresh.Update(0.5f);
        EXPECT_EQ(fresh.position.z != start.z, c.active) << std::hex << "state 0x" << c.state;
    }
}

TEST_F(CameraTest, OppositeKeysTogetherCancel)
{
    const int pairs[][2] = {{'W', 'S'}, {'A', 'D'}, {'R', 'F'}};
    for (const auto& pair : pairs) {
        O_CCamera fresh(nullptr, &start, FreeFlight);
        // Assigning the whole map also lets go of the previous pair.
        keyboard.held = {{pair[0], kDown}, {pair[1], kDown}};
        // 20 x 0.37 is not exact in binary, so going out and back may leave a rounding error;
        // hence Near.
        fresh.Update(0.37f);
        EXPECT_TRUE(Near(fresh.position, start, 1e-5f)) << static_cast<char>(pair[0]);
    }
}

// Moves come before turns, so a move uses the axes from the start of the update.
TEST_F(CameraTest, MovesUseTheAxesFromBeforeTheTurns)
{
    keyboard.held = {{'W', kDown}, {VK_RIGHT, kDown}};
    // Turning first would send the move along (0.479, 0, 0.878) and end near (4.79, 0, -21.22)
    // instead of (0, 0, -20).
    camera.Update(0.5f);
    EXPECT_EQ(camera.position, D3DXVECTOR3(0.0f, 0.0f, -20.0f));
    EXPECT_TRUE(Near(camera.look, D3DXVECTOR3(kS, 0.0f, kC), 1e-6f));
}

TEST_F(CameraTest, KeyTappedBetweenUpdatesActsOnceWithThatUpdatesTime)
{
    // The first query returns 0x0001 and clears the flag, so W moves 20 x 0.25 = 5 units. The
    // second update reads 0 and stays at -25.
    keyboard.pressedSince['W'] = true;
    camera.Update(0.25f);
    EXPECT_EQ(camera.position, D3DXVECTOR3(0.0f, 0.0f, -25.0f));
    camera.Update(0.5f);
    EXPECT_EQ(camera.position, D3DXVECTOR3(0.0f, 0.0f, -25.0f));
}

TEST_F(CameraTest, GroundedCameraCannotRoll)
{
    O_CCamera walker(nullptr, &start, Grounded);
    keyboard.held['N'] = kDown;
    walker.Update(0.5f);
    EXPECT_EQ(walker.right, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(walker.up, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

// --- construction and Render ---

TEST(CameraConstruction, ViewportIsCopiedOrDefaultsTo200Square)
{
    const D3DVIEWPORT9 given{10, 20, 300, 400, 0.25f, 0.75f};
    struct Case {
        const D3DVIEWPORT9* viewport;
        const char* logged;
    } const cases[] = {
        {&given, "SetViewport(10, 20, 300, 400, 0.25, 0.75)"},
        {nullptr, "SetViewport(0, 0, 200, 200, 0, 1)"},
    };
    for (const Case& c : cases) {
        O_CCamera camera(c.viewport, nullptr, FreeFlight);
        EXPECT_EQ(camera.device, nullptr);
        EXPECT_EQ(camera.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        platform::testing::RecordingDevice device;
        ASSERT_TRUE(camera.Init(&device));
        EXPECT_TRUE(camera.Render());
        ASSERT_FALSE(device.log.empty());
        // The viewport must be the first call in the log, so this also fixes its order ahead of
        // the view transform.
        EXPECT_EQ(device.log.front(), c.logged);
    }
}

TEST(CameraRender, FirstRenderSetsViewportThenViewFromBehindTheOrigin)
{
    const D3DVIEWPORT9 window{0, 0, 800, 600, 0.0f, 1.0f};
    const D3DXVECTOR3 start(0.0f, 0.0f, -30.0f);
    O_CCamera camera(&window, &start, FreeFlight);
    platform::testing::RecordingDevice device;
    ASSERT_TRUE(camera.Init(&device));
    EXPECT_TRUE(camera.Render());
    // The matrix is logged row by row. The 30 is minus the dot product of (0, 0, -30) and look, so
    // the origin lies 30 units in front of the camera.
    const std::vector<std::string> expected = {
        "SetViewport(0, 0, 800, 600, 0, 1)",
        "SetTransform(D3DTS_VIEW, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 30 1)",
    };
    EXPECT_EQ(device.log, expected);
    EXPECT_EQ(device.refCount, 1u);  // borrowed, not referenced
}

TEST(CameraRender, RenderSquaresUpTheCameraItself)
{
    O_CCamera camera(nullptr, nullptr, FreeFlight);
    // Look is four units long and right leans towards y. Squaring up gives right of about (0.995,
    // 0.0995, 0) and up of about (-0.0995, 0.995, 0), so the drifted values could not pass the
    // matrix checks below.
    camera.look = D3DXVECTOR3(0.0f, 0.0f, 4.0f);
    camera.right = D3DXVECTOR3(1.0f, 0.1f, 0.0f);
    platform::testing::RecordingDevice device;
    ASSERT_TRUE(camera.Init(&device));
    EXPECT_TRUE(camera.Render());
    EXPECT_TRUE(Orthonormal(camera));
    // at() throws if Render never set a view matrix, so a missing call fails the test.
    const D3DMATRIX& view = device.transforms.at(D3DTS_VIEW);
    EXPECT_FLOAT_EQ(view._11, camera.right.x);
    EXPECT_FLOAT_EQ(view._12, camera.up.x);
}

}  // namespace
