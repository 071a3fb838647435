/*
 * Checks the exact device calls, vertices and colours produced when a particle system renders. The
 * vertex buffer works as a ring of 2048 vertices in four segments of 512: Render copies live
 * particles into one segment after another, draws each segment that received any, and leaves the
 * next position in segmentStart for the following call. The start of the ring is locked with
 * discard and later segments with no-overwrite, so data the device may still be reading is not
 * touched. The fixture creates the buffer directly, and helpers read the calls and vertices back
 * from the recording.
 */
#include "particles/CBomb.h"
#include "particles/O_CParticle.h"
#include "platform/testing/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using platform::testing::RecordingDevice;

namespace {

// A particle system wired to a recording device without loading a texture:
// Render needs only the device and the vertex buffer.
class ParticleRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        system.device = &device;
        device.inScene = true;  // particles are drawn inside a frame's scene
        // The size is 2048 vertices of 16 bytes each: three 4-byte floats for the position and a
        // 4-byte packed colour.
        ASSERT_EQ(device.CreateVertexBuffer(2048 * 16, D3DUSAGE_DYNAMIC | D3DUSAGE_POINTS | D3DUSAGE_WRITEONLY,
                                            D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &system.vertexBuffer,
                                            nullptr),
                  S_OK);
        // Removes the buffer creation from the log, so tests can compare it with the calls made by
        // Render alone.
        device.ClearLog();
    }

    // count particles; particle i sits at x = i (dead ones at x = -1).
    void Fill(int count, int deadEvery = 0)
    {
        system.particles.clear();
        for (int i = 0, next = 0; i < count; ++i) {
            Particle p;
            // With deadEvery 3 the particles at index 2, 5, 8 and so on are dead; with 1 all are,
            // as i % 1 is 0. The test for 0 comes first because a modulo by zero is undefined.
            p.alive = deadEvery == 0 || i % deadEvery != deadEvery - 1;
            // The counter moves on only for live particles, so their x values run 0, 1, 2 without
            // gaps. A -1 among the drawn vertices would mean that a dead particle was drawn.
            p.position = D3DXVECTOR3(p.alive ? static_cast<float>(next++) : -1.0f, 2.0f, 3.0f);
            p.colour = D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f);
            system.particles.push_back(p);
        }
    }

    std::vector<std::string> BufferAndDrawCalls() const
    {
        // Calling rfind with position 0 matches only at the start of an entry, which leaves out
        // entries such as SetStreamSource that merely mention the buffer.
        std::vector<std::string> out;
        for (const auto& entry : device.log)
            if (entry.rfind("vb1.", 0) == 0 || entry.rfind("DrawPrimitive", 0) == 0) out.push_back(entry);
        return out;
    }

    // The x coordinates of every vertex drawn, in draw order.
    std::vector<float> DrawnXs() const
    {
        std::vector<float> out;
        for (const auto& draw : device.draws) {
            // The bound checks that a whole vertex is left, so a trailing fragment would be
            // ignored and not read past the end.
            for (size_t at = 0; at + sizeof(ParticleVertex) <= draw.vertices.size(); at += sizeof(ParticleVertex)) {
                ParticleVertex v;
                // Copying the bytes avoids the alignment and aliasing problems of casting the byte
                // buffer to a vertex pointer.
                std::memcpy(&v, draw.vertices.data() + at, sizeof v);
                out.push_back(v.position.x);
            }
        }
        return out;
    }

    // Declared before system so that it is destroyed after it, since system holds pointers into
    // it.
    RecordingDevice device;
    O_CParticle system{"a.bmp", 0.9f};
};

// startAt and nextStart count vertices, while the Lock arguments in calls are byte offsets and
// sizes: vertex 512 is byte 8192.
struct SegmentCase {
    const char* name;
    int alive;
    UINT startAt;
    std::vector<std::string> calls;  // locks, unlocks and draws in order
    UINT nextStart;
};

// GoogleTest finds this overload by argument lookup and prints the case name; without it, the raw
// bytes of the struct would be shown.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class ParticleSegments : public ParticleRender, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(ParticleSegments, LocksDrawsAndMovesTheRing)
{
    const SegmentCase& c = GetParam();
    Fill(c.alive);
    system.segmentStart = c.startAt;
    EXPECT_TRUE(system.Render());
    EXPECT_EQ(BufferAndDrawCalls(), c.calls);
    // The ring moves by whole segments even when the last one is partly filled: 500 particles
    // starting at 0 leave it at 512, not 500.
    EXPECT_EQ(system.segmentStart, c.nextStart);

    // Every live particle is drawn once, in list order, with no gap.
    const std::vector<float> xs = DrawnXs();
    ASSERT_EQ(xs.size(), static_cast<size_t>(c.alive));
    for (size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(xs[i], static_cast<float>(i)) << "vertex " << i;
}

// A full segment is drawn and the next one locked at once, before it is known whether more
// particles follow. So exactly 512 particles cause a second lock and unlock with no draw, and the
// ring ends at 1024. With 2100, four segments take 2048 and the remaining 52 go to the start of
// the ring under a discard lock. A start of 2048 is a valid stored value and wraps to 0 at the
// next lock.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleSegments,
    ::testing::Values(
        SegmentCase{"Fill500",
                    500,
                    0,
                    {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 0, 500)"},
                    512},
        SegmentCase{"Exactly512",
                    512,
                    0,
                    {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 0, 512)",
                     "vb1.Lock(8192, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()"},
                    1024},
        SegmentCase{"Fill1300",
                    1300,
                    0,
                    {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 0, 512)",
                     "vb1.Lock(8192, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()",
                     "DrawPrimitive(D3DPT_POINTLIST, 512, 512)", "vb1.Lock(16384, 8192, D3DLOCK_NOOVERWRITE)",
                     "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 1024, 276)"},
                    1536},
        SegmentCase{
            "Fill2100WrapsWithinCall",
            2100,
            0,
            {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 0, 512)",
             "vb1.Lock(8192, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 512, 512)",
             "vb1.Lock(16384, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 1024, 512)",
             "vb1.Lock(24576, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 1536, 512)",
             "vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 0, 52)"},
            512},
        SegmentCase{"Fill1024From1024",
                    1024,
                    1024,
                    {"vb1.Lock(16384, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()",
                     "DrawPrimitive(D3DPT_POINTLIST, 1024, 512)", "vb1.Lock(24576, 8192, D3DLOCK_NOOVERWRITE)",
                     "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 1536, 512)", "vb1.Lock(0, 8192, D3DLOCK_DISCARD)",
                     "vb1.Unlock()"},
                    512},
        SegmentCase{"StartAtCapacityWraps",
                    10,
                    2048,
                    {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()", "DrawPrimitive(D3DPT_POINTLIST, 0, 10)"},
                    512}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

TEST_F(ParticleRender, FullCallSequence)
{
    Fill(3);
    ASSERT_TRUE(system.Render());
    // Comparing the whole log fixes the order too: states are set before the draw, and four of
    // them are switched back after it. With scale factors A = 0, B = 0 and C = 1, Direct3D makes a
    // sprite's screen size viewport height * point size / distance, within the size limits. A size
    // of 0.9 at distance 10 in a 600-pixel-high viewport gives 54 pixels.
    const std::vector<std::string> expected = {
        "SetRenderState(D3DRS_LIGHTING, FALSE)",
        "SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE)",
        "SetRenderState(D3DRS_POINTSCALEENABLE, TRUE)",
        "SetRenderState(D3DRS_POINTSIZE, 0.9f)",
        "SetRenderState(D3DRS_POINTSIZE_MIN, 0.0f)",
        "SetRenderState(D3DRS_POINTSCALE_A, 0.0f)",
        "SetRenderState(D3DRS_POINTSCALE_B, 0.0f)",
        "SetRenderState(D3DRS_POINTSCALE_C, 1.0f)",
        "SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE)",
        "SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1)",
        "SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)",
        "SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)",
        "SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)",
        "SetTexture(0, null)",
        "SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE)",
        "SetStreamSource(0, vb1, 0, 16)",
        "vb1.Lock(0, 8192, D3DLOCK_DISCARD)",
        "vb1.Unlock()",
        "DrawPrimitive(D3DPT_POINTLIST, 0, 3)",
        "SetRenderState(D3DRS_LIGHTING, TRUE)",
        "SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE)",
        "SetRenderState(D3DRS_POINTSCALEENABLE, FALSE)",
        "SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)",
    };
    EXPECT_EQ(device.log, expected);
}

TEST_F(ParticleRender, EmptyListDoesNothing)
{
    // A start other than 0 makes it visible that an empty list neither advances nor resets the
    // ring.
    system.segmentStart = 1024;
    EXPECT_FALSE(system.Render());
    EXPECT_TRUE(device.log.empty());
    EXPECT_EQ(system.segmentStart, 1024u);
}

// Only an empty list makes Render return early. A list of dead particles still sets the states,
// locks and unlocks a segment, advances the ring and restores the states, just without a draw.
TEST_F(ParticleRender, NoLiveParticleStillUsesASegment)
{
    Fill(3, 1);  // every particle dead
    EXPECT_TRUE(system.Render());
    EXPECT_EQ(BufferAndDrawCalls(), (std::vector<std::string>{"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", "vb1.Unlock()"}));
    EXPECT_EQ(system.segmentStart, 512u);
    EXPECT_EQ(device.log.front(), "SetRenderState(D3DRS_LIGHTING, FALSE)");
    EXPECT_EQ(device.log.back(), "SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)");
}

TEST_F(ParticleRender, MixedListPacksLiveVerticesWithoutGaps)
{
    Fill(1200, 3);  // every third particle dead: 800 alive over two segments
    EXPECT_TRUE(system.Render());
    ASSERT_EQ(device.draws.size(), 2u);
    // Segments fill up by live vertices, not by list entries: 1200 entries hold 800 live
    // particles, which split into 512 and 288.
    EXPECT_EQ(device.draws[0].primitiveCount, 512u);
    EXPECT_EQ(device.draws[1].primitiveCount, 288u);
    const std::vector<float> xs = DrawnXs();
    ASSERT_EQ(xs.size(), 800u);
    for (size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(xs[i], static_cast<float>(i)) << "vertex " << i;
}

TEST_F(ParticleRender, VertexHoldsPositionAndPackedColour)
{
    Particle p;
    p.alive = true;
    p.position = D3DXVECTOR3(1.5f, -2.0f, 30.0f);
    p.colour = D3DXCOLOR(0.75f, 0.3f, 0.0f, 1.0f);
    system.particles.push_back(p);
    ASSERT_TRUE(system.Render());
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].vertices.size(), 16u);
    float xyz[3];
    DWORD diffuse;
    // The position takes bytes 0 to 11 and the colour bytes 12 to 15, matching the order that the
    // XYZ and DIFFUSE vertex format requires.
    std::memcpy(xyz, device.draws[0].vertices.data(), 12);
    std::memcpy(&diffuse, device.draws[0].vertices.data() + 12, 4);
    EXPECT_EQ(xyz[0], 1.5f);
    EXPECT_EQ(xyz[1], -2.0f);
    EXPECT_EQ(xyz[2], 30.0f);
    // Alpha 1 gives FF, red 0.75 * 255 = 191.25 gives BF, green 0.3 * 255 = 76.5 rounds up to 77
    // or 4D, and blue gives 00.
    EXPECT_EQ(diffuse, 0xFFBF4D00u);
}

// Each call of 500 particles takes a fresh segment and leaves its last 12 slots unused, so four
// calls use up the ring and the fifth discards and starts over.
TEST_F(ParticleRender, FiveCallsWalkTheRingAndWrap)
{
    Fill(500);
    struct Step {
        const char* lock;
        UINT nextStart;
    };
    const Step steps[] = {
        {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", 512},          {"vb1.Lock(8192, 8192, D3DLOCK_NOOVERWRITE)", 1024},
        {"vb1.Lock(16384, 8192, D3DLOCK_NOOVERWRITE)", 1536}, {"vb1.Lock(24576, 8192, D3DLOCK_NOOVERWRITE)", 2048},
        {"vb1.Lock(0, 8192, D3DLOCK_DISCARD)", 512},
    };
    UINT drawStart = 0;
    for (const Step& step : steps) {
        device.ClearLog();
        device.draws.clear();
        ASSERT_TRUE(system.Render());
        EXPECT_EQ(device.Filter("vb1.Lock"), std::vector<std::string>{step.lock});
        ASSERT_EQ(device.draws.size(), 1u);
        // After the fourth call the stored start is 2048, yet the fifth draw begins at vertex 0;
        // the modulo accounts for that wrap.
        EXPECT_EQ(device.draws[0].startVertex, drawStart % 2048);
        EXPECT_EQ(system.segmentStart, step.nextStart);
        drawStart = step.nextStart;
    }
}

// A segment that cannot be locked is skipped: nothing written, unlocked or
// drawn; the ring still moves on and Render still succeeds.
TEST_F(ParticleRender, FailedLockDrawsNothingFromThatSegment)
{
    device.vertexBuffers[0]->lockFails = true;
    Fill(1300);
    EXPECT_TRUE(system.Render());
    // Three attempts for 1300 particles show that a failed segment still uses up its share of the
    // list, 512, 512 and then 276, with no retry.
    EXPECT_EQ(BufferAndDrawCalls(), (std::vector<std::string>{"vb1.Lock(0, 8192, D3DLOCK_DISCARD)",
                                                              "vb1.Lock(8192, 8192, D3DLOCK_NOOVERWRITE)",
                                                              "vb1.Lock(16384, 8192, D3DLOCK_NOOVERWRITE)"}));
    EXPECT_EQ(system.segmentStart, 1536u);
    // The last state is still restored, so a failed lock does not leave the device set up for
    // particles.
    EXPECT_EQ(device.log.back(), "SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)");
    for (BYTE b : device.vertexBuffers[0]->bytes) ASSERT_EQ(b, 0);

    // The next frame draws again once the buffer can be locked.
    device.vertexBuffers[0]->lockFails = false;
    device.ClearLog();
    Fill(10);
    EXPECT_TRUE(system.Render());
    // Drawing resumes where the failed frame left the ring: vertex 1536 is byte 24576, still under
    // a no-overwrite lock.
    EXPECT_EQ(BufferAndDrawCalls(),
              (std::vector<std::string>{"vb1.Lock(24576, 8192, D3DLOCK_NOOVERWRITE)", "vb1.Unlock()",
                                        "DrawPrimitive(D3DPT_POINTLIST, 1536, 10)"}));
}

TEST_F(ParticleRender, BombAddsAdditiveBlendingWithoutDepthWrites)
{
    CBomb bomb(1, nullptr, 0.9f);
    bomb.device = &device;
    // The bomb borrows this pointer without adding a reference, so calling Release on it would
    // drop the one that belongs to system.
    bomb.vertexBuffer = system.vertexBuffer;
    bomb.AddParticle();
    ASSERT_TRUE(bomb.Render());
    // The base class sets its alpha blend factors first and the bomb then replaces them with ONE
    // and ONE, so the order of these entries matters. Colours now add up, for example 0.5 over 0.3
    // gives 0.8, and the result does not depend on drawing order. Depth writes are off during the
    // draw so that near particles do not hide those behind them, and are switched on again
    // afterwards.
    const std::vector<std::string> expected = {
        "SetRenderState(D3DRS_LIGHTING, FALSE)",
        "SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE)",
        "SetRenderState(D3DRS_POINTSCALEENABLE, TRUE)",
        "SetRenderState(D3DRS_POINTSIZE, 0.9f)",
        "SetRenderState(D3DRS_POINTSIZE_MIN, 0.0f)",
        "SetRenderState(D3DRS_POINTSCALE_A, 0.0f)",
        "SetRenderState(D3DRS_POINTSCALE_B, 0.0f)",
        "SetRenderState(D3DRS_POINTSCALE_C, 1.0f)",
        "SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)",
        "SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)",
        "SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)",
        "SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE)",
        "SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE)",
        "SetRenderState(D3DRS_ZWRITEENABLE, FALSE)",
        "SetRenderState(D3DRS_LIGHTING, TRUE)",
        "SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE)",
        "SetRenderState(D3DRS_POINTSCALEENABLE, FALSE)",
        "SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)",
        "SetRenderState(D3DRS_ZWRITEENABLE, TRUE)",
    };
    EXPECT_EQ(device.Filter("SetRenderState"), expected);
    // The additive factors remain set after Render; only blending itself is switched off. Whatever
    // enables blending next has to choose its own factors.
    EXPECT_EQ(device.state.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ONE));
}

// Each channel is limited to 0..1, scaled to 255 and rounded to the nearest integer, then packed
// with alpha in the top byte, followed by red, green and blue.
TEST(ToPackedColour, ClampsRoundsAndPacksArgb)
{
    struct Case {
        D3DXCOLOR colour;
        D3DCOLOR packed;
    };
    // In the third case 1.5 becomes FF, -0.2 becomes 00, 0.25 * 255 = 63.75 becomes 40 and alpha
    // 0.5 becomes 80. NaN needs a defined result because converting it to an integer is undefined
    // in C++.
    const Case cases[] = {
        {D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF8000u},  // 127.5 rounds up
        {D3DXCOLOR(0.75f, 0.3f, 0.0f, 1.0f), 0xFFBF4D00u},
        {D3DXCOLOR(1.5f, -0.2f, 0.25f, 0.5f), 0x80FF0040u},                                   // clamped both ways
        {D3DXCOLOR(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 1.0f), 0xFF00FFFFu},  // NaN gives 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToPackedColour(c.colour), c.packed)
            << c.colour.r << " " << c.colour.g << " " << c.colour.b << " " << c.colour.a;
}

}  // namespace
