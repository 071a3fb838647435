// Direct3DCreate9, capabilities, format checks and device creation.
#include "device_test_support.h"

using namespace device_tests;

TEST_F(DeviceTest, ClearFillsTheBackBufferWithTheArgbColour)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204080, 1.0f, 0), D3D_OK);
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0xFF204080u);
    EXPECT_EQ(Pixel(pixels, kWidth - 1, kHeight - 1), 0xFF204080u);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}
