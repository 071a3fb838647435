/*
 * Checks a frame-rate text that is averaged over windows of at least one second and drawn through
 * CTextureFont. Update needs no device, so its arithmetic is tested on bare timers by feeding
 * frame times and reading the text and the open window's sums. Init, Render and Release run on the
 * recording device: Init builds the atlas and then the drawing resources, Render draws the last
 * finished text, and Release frees the font even after a failed Init.
 */
#include "TextFixture.h"
#include "text/O_CTimer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace text_tests {
namespace {

TEST(O_CTimerConstruction, KeepsItsArgumentsAndStartsEmpty)
{
    O_CTimer timer(0xFFFFFFFF, 1.0f, 2.0f, 16);
    EXPECT_EQ(timer.font, nullptr);
    EXPECT_EQ(timer.device, nullptr);
    EXPECT_EQ(timer.colour, 0xFFFFFFFFu);
    EXPECT_EQ(timer.x, 1.0f);
    EXPECT_EQ(timer.y, 2.0f);
    EXPECT_EQ(timer.fontPointSize, 16u);
    EXPECT_STREQ(timer.text, "");
}

struct UpdateCase {
    std::vector<float> frames;
    const char* text;  // after the last frame
    DWORD frameCount;  // left in the open window
    float elapsedSum;
};

class TimerUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

// A window closes once its sum reaches 1, that value included: 0.001 + 0.999 gives 2 / 1 = 2.000.
// Count and sum then restart from 0, so after a frame of 1.5 s (1 / 1.5 = 0.667) the next two
// leave 2 frames and 0.75 s open.
TEST_P(TimerUpdateTest, RateOfTheLastCompletedWindow)
{
    O_CTimer timer(0xFFFFFFFF, 0.0f, 0.0f, 16);
    for (float dt : GetParam().frames) timer.Update(dt);
    EXPECT_STREQ(timer.text, GetParam().text);
    EXPECT_EQ(timer.frameCount, GetParam().frameCount);
    EXPECT_EQ(timer.elapsedSum, GetParam().elapsedSum);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Windows, TimerUpdateTest,
    ::testing::Values(UpdateCase{{0.25f, 0.25f, 0.25f, 0.25f}, "4.000", 0, 0.0f}, UpdateCase{{1.5f}, "0.667", 0, 0.0f},
                      UpdateCase{{0.5f, 0.49f}, "", 2, 0.99f},             // just below a second
                      UpdateCase{{0.5f, 0.49f, 0.02f}, "2.970", 0, 0.0f},  // 3 frames / 1.01 s
                      UpdateCase{{1.5f, 0.5f, 0.25f}, "0.667", 2, 0.75f},  // overshoot is not carried
                      UpdateCase{{0.001f, 0.999f}, "2.000", 0, 0.0f}, UpdateCase{{0.001f, 0.001f}, "", 2, 0.002f}));

TEST(O_CTimerUpdate, ANumberThatIsNotANumberNeverCompletesAWindow)
{
    // Adding to NaN gives NaN, and comparing it with a second is false, so even the 5 s frame
    // cannot close the window.
    O_CTimer timer(0xFFFFFFFF, 0.0f, 0.0f, 16);
    timer.Update(NaN);
    timer.Update(5.0f);
    EXPECT_STREQ(timer.text, "");
    EXPECT_EQ(timer.frameCount, 2u);
    EXPECT_TRUE(std::isnan(timer.elapsedSum));
}

TEST(O_CTimerUpdate, TextTooLongIsCutToItsField)
{
    O_CTimer timer(0xFFFFFFFF, 0.0f, 0.0f, 16);
    // Update adds one frame and divides by 1 s. A float cannot hold 4000000001 and rounds it to
    // 4000000000, which prints as 14 characters with three decimals; 11 of them fit before the
    // terminator.
    timer.frameCount = 4000000000u;
    timer.Update(1.0f);
    EXPECT_EQ(std::strlen(timer.text), sizeof timer.text - 1);
    EXPECT_EQ(std::string(timer.text), "4000000000.");
    timer.Update(1.0f);  // a short text then replaces the long one whole
    EXPECT_STREQ(timer.text, "1.000");
}

class O_CTimerTest : public TextFixture {
protected:
    // Not initialised here, because some tests set a failure on the device or the hooks first.
    O_CTimer timer{0xFFFFFFFF, 0.0f, 0.0f, 16};
};

TEST_F(O_CTimerTest, InitBuildsTheFontAndItsDrawingResources)
{
    ASSERT_TRUE(timer.Init(&device));
    EXPECT_EQ(timer.device, &device);
    ASSERT_NE(timer.font, nullptr);
    EXPECT_STREQ(timer.font->faceName, "Times New Roman");
    EXPECT_EQ(timer.font->pointSize, 16u);
    EXPECT_EQ(timer.font->fontFlags, 0u);
    EXPECT_NE(timer.font->vertexBuffer, nullptr);
    // 16 points at 96 dots per inch are 16 * 96 / 72 = 21.3, cut to 21; the minus sign asks GDI
    // for character height. A single entry means the font was created once.
    EXPECT_EQ(fontHeights, std::vector<int>{-21});
    EXPECT_EQ(fontFaces, std::vector<std::string>{"Times New Roman"});
}

TEST_F(O_CTimerTest, InitFailsWhenTheAtlasCannotBeBuilt)
{
    failCreateFont = true;
    EXPECT_FALSE(timer.Init(&device));
    EXPECT_NE(timer.font, nullptr);  // kept until Release
    // The atlas comes first, and its failure ends Init before the buffer is tried.
    EXPECT_TRUE(device.Filter("CreateVertexBuffer").empty());
    timer.Release();
    EXPECT_EQ(timer.font, nullptr);
}

TEST_F(O_CTimerTest, InitFailsWhenTheVertexBufferCannotBeMade)
{
    device.createVertexBufferResult = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_FALSE(timer.Init(&device));
    EXPECT_NE(timer.font, nullptr);
    timer.Release();
    // The atlas had been built when the second step failed, so Release must free it.
    EXPECT_EQ(device.textures.at(0)->refCount, 0u);
}

TEST_F(O_CTimerTest, RenderBeforeTheFirstWindowDrawsNoGlyph)
{
    ASSERT_TRUE(timer.Init(&device));
    device.ClearLog();
    EXPECT_TRUE(timer.Render());
    EXPECT_TRUE(device.draws.empty());
    // The text is still empty, which DrawString accepts: it locks and unlocks without a draw.
    EXPECT_EQ(device.Filter("vb1.Lock").size(), 1u);
}

TEST_F(O_CTimerTest, RenderDrawsTheRateAtItsPlace)
{
    const struct {
        float x, y;
    } places[] = {{0.0f, 0.0f}, {120.0f, 45.0f}};  // the corner, and a place where x and y differ
    for (const auto& place : places) {
        SCOPED_TRACE(::testing::Message() << place.x << ", " << place.y);
        O_CTimer placed(0xFFFFFFFF, place.x, place.y, 16);
        ASSERT_TRUE(placed.Init(&device));
        for (int i = 0; i < 4; ++i) placed.Update(0.25f);
        // Init's calls and the draws of the previous place would otherwise be counted below.
        device.ClearLog();
        device.draws.clear();
        EXPECT_TRUE(placed.Render());
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].primitiveCount, 10u);  // five glyphs of "4.000"
        FontVertex first;
        // Skips one vertex, since the second of a quad is its left top corner.
        std::memcpy(&first, device.draws[0].vertices.data() + sizeof(FontVertex), sizeof first);
        const float margin = static_cast<float>(placed.font->glyphMargin);
        EXPECT_EQ(first.x, place.x - margin - 0.5f);
        EXPECT_EQ(first.y, place.y - 0.5f);
        EXPECT_EQ(first.colour, 0xFFFFFFFFu);
        EXPECT_TRUE(device.Filter("SetSamplerState").empty());  // point sampling, no centring
        placed.Release();
    }
}

TEST_F(O_CTimerTest, ReleaseFreesEverythingOnce)
{
    ASSERT_TRUE(timer.Init(&device));
    timer.Release();
    // A second call must not release again, which would move the counts below away from 0.
    timer.Release();
    EXPECT_EQ(timer.font, nullptr);
    EXPECT_EQ(device.textures.at(0)->refCount, 0u);
    EXPECT_EQ(device.vertexBuffers.at(0)->refCount, 0u);
    for (const auto& block : device.stateBlocks) EXPECT_EQ(block->refCount, 0u);
}

}  // namespace
}  // namespace text_tests
