#include "platform/testing/RecordingDevice.h"
#include "scene/CObject.h"

#include <gtest/gtest.h>

namespace {

// CObject's destructor is protected; a bare derived type exposes its defaults.
class PlainObject final : public CObject {};

TEST(CObjectDefaults, InitStoresWhateverDeviceItIsGivenAndSucceeds)
{
    platform::testing::RecordingDevice recording;
    // A null device must overwrite the stored one, not be skipped.
    struct Case {
        IDirect3DDevice9* before;
        IDirect3DDevice9* given;
    } const cases[] = {{nullptr, &recording}, {&recording, nullptr}};
    for (const Case& c : cases) {
        PlainObject object;
        object.device = c.before;
        EXPECT_TRUE(object.Init(c.given));
        EXPECT_EQ(object.device, c.given);
    }
    EXPECT_TRUE(recording.log.empty());
}

TEST(CObjectDefaults, UninitialisedObjectRendersUpdatesAndReleasesWithoutADevice)
{
    PlainObject object;
    EXPECT_EQ(object.device, nullptr);
    object.Update(0.25f);
    EXPECT_TRUE(object.Render());
    object.Release();
    EXPECT_EQ(object.device, nullptr);
}

TEST(CObjectDefaults, RenderAndUpdateTouchNoDevice)
{
    platform::testing::RecordingDevice recording;
    PlainObject object;
    ASSERT_TRUE(object.Init(&recording));
    object.Update(1.0f);
    EXPECT_TRUE(object.Render());
    object.Release();
    EXPECT_TRUE(recording.log.empty());
    EXPECT_EQ(recording.refCount, 1u);  // borrowed, not referenced
}

}  // namespace
