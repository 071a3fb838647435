/*
 * Runs a game scene against a recording device and checks the logged calls, vertex bytes and
 * matrices. The fixture sets the device and size that Setup needs; most tests then call Setup,
 * clear the log so that it holds one frame's calls, and draw with DrawFrame or RenderFrame.
 * SpinWorld is tested without Setup, since it needs just the device and the stored angle. Keys,
 * random numbers and the spin angle are shared beyond one game object, so they are set or reset
 * around each test.
 */
#include "app/CGame.h"
#include "particles/CBomb.h"
#include "particles/Random.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"
#include "scene/O_CCamera.h"
#include "text/CTextureFont.h"
#include "text/O_CTimer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using platform::testing::RecordingDevice;
using ::testing::ElementsAre;

namespace apptest {
namespace {

// A game scene on a recording device, as the shell would leave it before
// Setup: no window, the device and the size set.
class GameTest : public ::testing::Test {
protected:
    // The spin angle is static, so a value left by an earlier test would turn the world matrix of
    // the next one.
    void SetUp() override
    {
        CGame::spinAngle = 0.0f;
        platform::seams::ResetWindowSystem();
        game.device = &device;
        game.width = 1024;
        game.height = 768;
    }
    void TearDown() override
    {
        // Drops a source that a test installed: the one in the frame order test captures a local
        // string by reference, and that string is gone by now.
        SetRandomSource({});
        platform::seams::ResetWindowSystem();
    }

    // The log entries that start with prefix, with their positions.
    std::vector<size_t> Positions(const std::string& prefix) const
    {
        std::vector<size_t> out;
        // A search limited to position 0 matches at the very start or not at all, so an entry that
        // merely contains the prefix later is skipped. Positions come out ascending, which lets
        // callers use front and back as the first and last call.
        for (size_t i = 0; i < device.log.size(); ++i)
            if (device.log[i].rfind(prefix, 0) == 0) out.push_back(i);
        return out;
    }

    // Declared before game so that it is destroyed after it; game holds a plain pointer to it.
    RecordingDevice device;
    CGame game;
};

// The expected world matrix: one angle about X, then Y, then Z. The tests compare it bit for bit,
// so the order and grouping of the products matter, down to the rounding.
D3DXMATRIX Spin(float angle)
{
    D3DXMATRIX x, y, z, xy, out;
    D3DXMatrixRotationX(&x, angle);
    D3DXMatrixRotationY(&y, angle);
    D3DXMatrixRotationZ(&z, angle);
    D3DXMatrixMultiply(&xy, &x, &y);
    D3DXMatrixMultiply(&out, &xy, &z);
    return out;
}

// What Setup builds, seen in the frames drawn after it.

TEST_F(GameTest, TheCameraSeesTheWholeBackBufferFromThirtyUnitsBeforeTheOrigin)
{
    // With no key down the camera stays where Setup placed it.
    platform::seams::SetKeyState([](int) -> SHORT { return 0; });
    ASSERT_TRUE(game.Setup());
    device.ClearLog();

    game.DrawFrame(0.0f);

    EXPECT_THAT(device.Filter("SetViewport("), ElementsAre("SetViewport(0, 0, 1024, 768, 0, 1)"));
    // The last row holds 0 minus the position's dot product with each axis. For a camera at (0, 0,
    // -30) with unrotated axes that is 0, 0 and 0 - (-30) = 30.
    EXPECT_THAT(device.Filter("SetTransform(D3DTS_VIEW, "),
                ElementsAre("SetTransform(D3DTS_VIEW, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 30 1)"));
}

TEST_F(GameTest, TheCameraFliesFreely)
{
    ASSERT_TRUE(game.Setup());
    // N rolls a free-flying camera about its line of sight; a grounded one would not.
    platform::seams::SetKeyState([](int key) -> SHORT { return key == 'N' ? SHORT(0x8000) : SHORT(0); });

    // The roll rate is 1 radian per second, so half a second turns the camera by 0.5 radians.
    game.DrawFrame(0.5f);

    const D3DMATRIX& view = device.transforms.at(D3DTS_VIEW);
    EXPECT_NEAR(view._11, std::cos(0.5f), 1e-5f);
    // This element is the y component of the right axis. Its sign depends on the direction of the
    // roll, which the test leaves open.
    EXPECT_NEAR(std::fabs(view._21), std::sin(0.5f), 1e-5f);
}

TEST_F(GameTest, FourBombsEachDrawFiveHundredSpritesFromTheirOrigins)
{
    platform::seams::SetKeyState([](int) -> SHORT { return 0; });
    ASSERT_TRUE(game.Setup());
    device.ClearLog();

    // No time passes, so the sprites must still be at their bomb's origin.
    game.DrawFrame(0.0f);

    // Each bomb made its buffer after the counter's (vb1), in order.
    EXPECT_THAT(device.Filter("SetStreamSource("),
                ElementsAre("SetStreamSource(0, vb2, 0, 16)", "SetStreamSource(0, vb3, 0, 16)",
                            "SetStreamSource(0, vb4, 0, 16)", "SetStreamSource(0, vb5, 0, 16)",
                            "SetStreamSource(0, vb1, 0, 28)"));
    EXPECT_THAT(device.Filter("SetRenderState(D3DRS_POINTSIZE, "),
                ElementsAre("SetRenderState(D3DRS_POINTSIZE, 0.9f)", "SetRenderState(D3DRS_POINTSIZE, 0.9f)",
                            "SetRenderState(D3DRS_POINTSIZE, 0.9f)", "SetRenderState(D3DRS_POINTSIZE, 0.9f)"));
    // Ten units above, right of, below and left of the centre, in the order of the buffers vb2 to
    // vb5.
    const D3DXVECTOR3 origins[] = {{0.0f, 10.0f, 0.0f},
                                   {10.0f, 0.0f, 0.0f},
                                   {0.0f, -10.0f, 0.0f},
                                   {-10.0f, 0.0f, 0.0f}};
    ASSERT_EQ(device.draws.size(), 4u);  // the counter has no text before its first second
    for (size_t b = 0; b < 4; ++b) {
        const RecordingDevice::Draw& draw = device.draws[b];
        EXPECT_EQ(draw.type, D3DPT_POINTLIST) << "bomb " << b + 1;
        EXPECT_EQ(draw.primitiveCount, 500u) << "bomb " << b + 1;
        // Must hold before the loop below, which copies whole vertices out of the raw bytes.
        ASSERT_EQ(draw.vertices.size(), 500 * sizeof(ParticleVertex)) << "bomb " << b + 1;
        for (size_t at = 0; at < draw.vertices.size(); at += sizeof(ParticleVertex)) {
            ParticleVertex vertex;
            // Copied rather than cast, because a byte buffer promises neither the type nor the
            // alignment of a vertex.
            std::memcpy(&vertex, draw.vertices.data() + at, sizeof vertex);
            ASSERT_EQ(vertex.position, origins[b]) << "bomb " << b + 1 << ", sprite " << at / sizeof vertex;
        }
    }
}

TEST_F(GameTest, TheCounterIsWhiteSixteenPointTextFromTheTopLeftCorner)
{
    platform::seams::SetKeyState([](int) -> SHORT { return 0; });
    ASSERT_TRUE(game.Setup());
    // This frame adds no time but is counted, so the next one completes the second with a count of
    // two.
    game.DrawFrame(0.0f);
    // Removes the first frame's draws, so the text examined below can come from the second frame
    // alone.
    device.draws.clear();

    game.DrawFrame(1.0f);  // two frames in one second

    // The expected vertices come from a second font with the same face, size and flags on its own
    // device, so no glyph geometry has to be written down here.
    RecordingDevice referenceDevice;
    // Set by hand because no BeginScene is called on this device.
    referenceDevice.inScene = true;
    CTextureFont reference("Times New Roman", 16, 0);
    ASSERT_EQ(reference.BuildAtlas(&referenceDevice), S_OK);
    ASSERT_EQ(reference.CreateBatchResources(), S_OK);
    // Two frames over one second, shown with three decimals.
    ASSERT_EQ(reference.DrawString(0.0f, 0.0f, 0xFFFFFFFF, "2.000", 0), S_OK);
    ASSERT_EQ(referenceDevice.draws.size(), 1u);
    ASSERT_FALSE(device.draws.empty());
    const RecordingDevice::Draw& text = device.draws.back();  // drawn last, over the sprites
    EXPECT_EQ(text.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(text.primitiveCount, referenceDevice.draws[0].primitiveCount);
    EXPECT_EQ(text.vertices, referenceDevice.draws[0].vertices);
}

TEST_F(GameTest, SetupEndsWithASquareProjectionAndTheLight)
{
    ASSERT_TRUE(game.Setup());

    // Aspect 1 although the back buffer is 1024 x 768.
    const D3DMATRIX& p = device.transforms.at(D3DTS_PROJECTION);
    // Far over far minus near, for planes at 0.1 and 1000: about 1.0001. The two width and height
    // scales of 1 correspond to a 90 degree field of view, as the cotangent of 45 degrees is 1.
    const float depthScale = 1000.0f / (1000.0f - 0.1f);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, depthScale, 1}, {0, 0, -0.1f * depthScale, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(p.m[r][c], expected[r][c], 1e-6f) << r << "," << c;

    const D3DLIGHT9& light = device.lights.at(0);
    // Starts zeroed because the comparison covers the whole record: fields not named here, such as
    // range and attenuation, must be zero in the game's light too.
    D3DLIGHT9 want{};
    want.Type = D3DLIGHT_DIRECTIONAL;
    want.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    want.Specular = {0.2f, 0.2f, 0.2f, 1.0f};
    want.Ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    want.Direction = {1.0f, -1.0f, 0.0f};
    EXPECT_EQ(std::memcmp(&light, &want, sizeof want), 0);

    const size_t n = device.log.size();
    // Without this, n - 5 would wrap round to a huge index on a short log.
    ASSERT_GE(n, 5u);
    // Compared by prefix alone, since the matrix values were already checked with a tolerance.
    EXPECT_EQ(device.log[n - 5].rfind("SetTransform(D3DTS_PROJECTION, ", 0), 0u);
    EXPECT_THAT(std::vector<std::string>(device.log.end() - 4, device.log.end()),
                ElementsAre("SetLight(0, D3DLIGHT_DIRECTIONAL)", "LightEnable(0, TRUE)",
                            "SetRenderState(D3DRS_NORMALIZENORMALS, TRUE)",
                            "SetRenderState(D3DRS_SPECULARENABLE, TRUE)"));
}

TEST_F(GameTest, FailingCounterLeavesTheBombsUninitialisedAndSetsNoProjection)
{
    // The counter creates its vertex buffer before the bombs do, so it is the first to meet the
    // failure.
    device.createVertexBufferResult = E_FAIL;

    EXPECT_FALSE(game.Setup());

    // Four bombs, the counter and the camera.
    EXPECT_EQ(game.objects.size(), 6u);  // all created before any Init
    // The camera has its device, so its Init came before the counter's.
    EXPECT_EQ(game.camera->device, &device);
    for (CBomb* bomb : {game.bomb1, game.bomb2, game.bomb3, game.bomb4}) {
        EXPECT_EQ(bomb->device, nullptr);
        EXPECT_TRUE(bomb->particles.empty());
    }
    // The projection and the light are set after the objects' Init calls, so a failure there must
    // leave both untouched.
    EXPECT_TRUE(device.transforms.empty());
    EXPECT_TRUE(device.lights.empty());
}

TEST_F(GameTest, RenderFrameUpdatesThenDrawsInTheFixedOrder)
{
    ASSERT_TRUE(game.Setup());
    device.ClearLog();
    // Every particle outlives its lifetime (at most 20 s), so each bomb's
    // Update draws random numbers; the camera's Update reads the keys.
    std::string sources;
    // Each random draw adds an r and each key query below adds a k, so one string shows how the
    // two kinds of call interleave.
    SetRandomSource([&] {
        sources += 'r';
        return 16384;
    });
    platform::seams::SetKeyState([&](int key) -> SHORT {
        sources += 'k';
        return key == 'W' ? SHORT(0x8000) : SHORT(0);
    });

    EXPECT_TRUE(game.RenderFrame(25.0f));

    // One frame over 25 seconds. The step is longer than a second, so the counter has a result at
    // once and its text appears in this frame.
    EXPECT_EQ(game.timer->framesPerSecond, 1.0f / 25.0f);
    ASSERT_NE(sources.find('r'), std::string::npos);
    ASSERT_NE(sources.find('k'), std::string::npos);
    // The last random draw must precede the first key query, which rules out any overlap.
    EXPECT_LT(sources.rfind('r'), sources.find('k')) << "bombs are updated before the camera";
    // W moves at 20 units per second: -30 + 20 * 25 = 470.
    EXPECT_EQ(game.camera->position.z, -30.0f + 20.0f * 25.0f);
    // The view handed over is this frame's: built after the camera moved.
    const D3DMATRIX& viewSet = device.transforms.at(D3DTS_VIEW);
    // The camera still looks along +z, so this element is 0 - 470. A view built before the move
    // would hold 30.
    EXPECT_EQ(viewSet._43, -game.camera->position.z) << "the view lags the camera by a frame";

    // Asking for element 0 with at throws when the call is absent, which fails the test instead of
    // reading past the end.
    const size_t viewport = Positions("SetViewport(").at(0);
    const size_t view = Positions("SetTransform(D3DTS_VIEW, ").at(0);
    const size_t clear = Positions("Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1, 0)").at(0);
    const size_t begin = Positions("BeginScene()").at(0);
    const size_t world = Positions("SetTransform(D3DTS_WORLD, ").at(0);
    const std::vector<size_t> pointDraws = Positions("DrawPrimitive(D3DPT_POINTLIST, ");
    const std::vector<size_t> textDraws = Positions("DrawPrimitive(D3DPT_TRIANGLELIST, ");
    const size_t end = Positions("EndScene()").at(0);
    ASSERT_EQ(Positions("Present(").size(), 1u);
    ASSERT_FALSE(pointDraws.empty());
    ASSERT_FALSE(textDraws.empty());

    // Clear is confined to the current viewport, so the camera has to set it beforehand.
    EXPECT_LT(viewport, clear);
    EXPECT_LT(view, clear);
    EXPECT_LT(clear, begin);
    EXPECT_LT(begin, world);
    EXPECT_LT(world, pointDraws.front());
    EXPECT_LT(pointDraws.back(), textDraws.front()) << "the text is drawn over the particles";
    EXPECT_LT(textDraws.back(), end);
    EXPECT_EQ(device.log.back(), "Present(null, null, null, null)");
    EXPECT_EQ(device.log[device.log.size() - 2], "EndScene()");
    // Four bombs of 500 particles each.
    UINT particlesDrawn = 0;
    for (const auto& draw : device.draws)
        if (draw.type == D3DPT_POINTLIST) particlesDrawn += draw.primitiveCount;
    // In a point list each primitive is one particle: 4 * 500.
    EXPECT_EQ(particlesDrawn, 2000u);
}

// The frame capture reads the back buffer between the two.
TEST_F(GameTest, DrawFrameIsRenderFrameUpToItsPresent)
{
    RecordingDevice otherDevice;
    CGame other;
    other.device = &otherDevice;
    other.width = game.width;
    other.height = game.height;

    // Both games start from the same seed, so their particles get the same random values and the
    // logs can be compared as text.
    SeedRandom(5);
    ASSERT_TRUE(game.Setup());
    device.ClearLog();
    EXPECT_TRUE(game.RenderFrame(0.02f));

    SeedRandom(5);
    // The first game's frame moved the shared angle on by 0.02 * 0.5 = 0.01; without the reset the
    // second world matrix would differ.
    CGame::spinAngle = 0.0f;
    ASSERT_TRUE(other.Setup());
    otherDevice.ClearLog();
    other.DrawFrame(0.02f);

    ASSERT_FALSE(device.log.empty());
    EXPECT_EQ(device.log.back(), "Present(null, null, null, null)");
    const std::vector<std::string> beforePresent(device.log.begin(), device.log.end() - 1);
    // Equal logs without the last entry mean that Present is the sole difference between the two
    // calls.
    EXPECT_EQ(otherDevice.log, beforePresent);
    EXPECT_EQ(device.draws.size(), otherDevice.draws.size());
}

struct SpinCase {
    const char* name;
    float startAngle;
    float elapsed;
    // Compared exactly when not negative, so it has to be written with the same float steps as the
    // code under test.
    float storedAfter;  // < 0: only required to be wrapped into [0, 6.28)
};

// Makes a failing case print its name instead of its raw bytes.
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class SpinWorldTest : public GameTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinWorldTest, DrawsTheUnwrappedAngleAndWrapsForTheNextFrame)
{
    const SpinCase& c = GetParam();
    CGame::spinAngle = c.startAngle;
    // The world turns half a radian per second.
    const float drawn = c.startAngle + c.elapsed * 0.5f;

    game.SpinWorld(c.elapsed);

    // The angle is drawn before it is wrapped: 6.2 + 0.1 draws 6.3, while about 0.02 is stored.
    const D3DXMATRIX expected = Spin(drawn);
    EXPECT_EQ(std::memcmp(&device.transforms.at(D3DTS_WORLD), &expected, sizeof expected), 0);
    if (c.storedAfter >= 0.0f) {
        EXPECT_EQ(CGame::spinAngle, c.storedAfter);
    } else {
        EXPECT_GE(CGame::spinAngle, 0.0f);
        EXPECT_LT(CGame::spinAngle, 6.28f);
    }

    // The next frame continues from the stored angle.
    const float next = CGame::spinAngle + 0.001f * 0.5f;
    game.SpinWorld(0.001f);
    const D3DXMATRIX following = Spin(next);
    EXPECT_EQ(std::memcmp(&device.transforms.at(D3DTS_WORLD), &following, sizeof following), 0);
}

// An angle of exactly 6.28 wraps to 0, so the upper bound is excluded. The huge pause gives 1.5e8,
// where neighbouring floats are 16 apart: subtracting 6.28 rounds back to the same value, so a
// loop of subtractions would never end.
INSTANTIATE_TEST_SUITE_P(Game, SpinWorldTest,
                         ::testing::Values(SpinCase{"FromZero", 0.0f, 0.016f, 0.008f},
                                           SpinCase{"JustBelowTheWrap", 6.2f, 0.1f, 6.2f + 0.05f},
                                           SpinCase{"AcrossTheWrap", 6.2f, 0.2f, (6.2f + 0.1f) - 6.28f},
                                           SpinCase{"ExactlyOnTheWrap", 6.28f - 0.25f, 0.5f, 0.0f},
                                           SpinCase{"VeryLongPause", 0.0f, 100000.0f, -1.0f},
                                           // 1.5e8 is too large for taking 6.28 away to change it
                                           SpinCase{"HugePause", 0.0f, 3.0e8f, -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, TeardownReleasesEveryObjectsResourcesAndEmptiesTheList)
{
    ASSERT_TRUE(game.Setup());
    // Without these two checks the loops below could pass over empty lists and prove nothing.
    ASSERT_FALSE(device.vertexBuffers.empty());
    ASSERT_FALSE(device.textures.empty());

    game.Teardown();

    EXPECT_TRUE(game.objects.empty());
    // The device keeps its records of released buffers, so their counts can still be read here.
    for (const auto& vb : device.vertexBuffers) EXPECT_EQ(vb->refCount, 0u) << vb->name;
    for (const auto& texture : device.textures) EXPECT_EQ(texture->refCount, 0u) << texture->name;
    for (const auto& block : device.stateBlocks) EXPECT_EQ(block->refCount, 0u) << block->name;
    // The timer object is still readable after the list is emptied; its font pointer must have
    // been cleared.
    EXPECT_EQ(game.timer->font, nullptr);
}

}  // namespace
}  // namespace apptest
