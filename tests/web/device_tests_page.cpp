// The device tests (tests/device) in the page, over WebGL2. The first
// argument names the target as DEVICE_TESTS_TARGET does natively: "window"
// (the canvas is the back buffer's size) or "framebuffer" (a larger canvas,
// so the device draws into its own object). gtest's summary goes to the
// console; the exit code is RUN_ALL_TESTS's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* target = argc > 1 ? argv[1] : "window";
    setenv("DEVICE_TESTS_TARGET", target, 1);
    // WebGL2 has no polygon mode: the device refuses wireframe and point fill.
    setenv("DEVICE_TESTS_SOLID_FILL_ONLY", "1", 1);
    std::printf("device tests: target %s\n", target);
    return RUN_ALL_TESTS();
}
