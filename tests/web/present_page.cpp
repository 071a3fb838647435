// What Present shows in the page (WebGL2): the device draws the orientation
// frame (tests/device/orientation_frame.h) and presents it until Escape; the
// page script compares the canvas on screen with the frame read back, which
// only the browser's own picture of the page can tell. It prints:
//   target: window|framebuffer          where the device draws
//   orientation frame: RRGGBB...        the frame as read back, rows top-first
// and exits with 0. An argument N makes the window N times the back buffer's
// size, so the device draws into its own object and Present stretches it.
#include "platform/direct3d9.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RealDevice.h"
#include "platform/win32.h"
#include "tests/device/orientation_frame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using orientation::kHeight;
using orientation::kWidth;

namespace {

class Page {
public:
    bool Start(int scale)
    {
        window_ = platform::testing::CreatePlainWindow("Present", int(kWidth) * scale, int(kHeight) * scale);
        if (!window_) return false;
        ShowWindow(window_, SW_SHOW);
        direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        if (!direct3d_) return false;
        D3DPRESENT_PARAMETERS p = platform::testing::ProgramPresentation(window_, kWidth, kHeight);
        if (FAILED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_))) {
            return false;
        }
        texture_ = orientation::MakeQuarterTexture(device_);
        return texture_ != nullptr;
    }

    ~Page()
    {
        if (texture_) texture_->Release();
        if (device_) device_->Release();
        if (direct3d_) direct3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    IDirect3DDevice9* Device() const { return device_; }

    void DrawFrame() { orientation::Draw(device_, texture_); }

    // The back buffer as a program reads it; black where it cannot be read.
    std::vector<std::uint32_t> ReadBack()
    {
        std::vector<std::uint32_t> pixels;
        platform::testing::ReadBackThroughSurface(device_, kWidth, kHeight, pixels);
        pixels.resize(std::size_t(kWidth) * kHeight);
        return pixels;
    }

private:
    HWND window_ = nullptr;
    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    const int scale = argc > 1 ? std::atoi(argv[1]) : 1;
    Page page;
    if (scale < 1 || scale > 4 || !page.Start(scale)) {
        std::printf("present: no window or device\n");
        return 100;
    }
    std::printf("target: %s\n", platform::d3d9::DrawsIntoWindow(page.Device()) ? "window" : "framebuffer");

    page.DrawFrame();
    std::string hex = "orientation frame: ";
    char text[8];
    for (std::uint32_t pixel : page.ReadBack()) {
        std::snprintf(text, sizeof text, "%06X", unsigned(pixel & 0xFFFFFF));
        hex += text;
    }
    std::printf("%s\n", hex.c_str());

    // Shown until Escape, so the page script can look at it.
    for (MSG msg{};;) {
        bool escape = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            escape = escape || msg.message == WM_QUIT || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE);
            DispatchMessageA(&msg);
        }
        if (escape) break;
        page.DrawFrame();
        page.Device()->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return 0;
}
