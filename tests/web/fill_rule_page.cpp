// The device's rasterisation in the page (WebGL2): the fill-rule cases the
// device tests check natively (tests/device/fill_rule_cases.h), read back
// through Direct3D 9, then a frame whose orientation the page script checks
// on screen. It prints:
//   target: window|framebuffer          where the device draws
//   fill rule: CASE covers BOX, expected BOX: ok|WRONG
//   fill rule: CASE skipped: needs B sub-pixel bits, the rasteriser has S
//   fill rule: N cases, M wrong, K skipped
//   edge sprite: CASE covers BOX, expected BOX, P pixels wrong: ok|WRONG
//   edge sprites: N cases, M wrong        (tests/device/edge_sprite_cases.h)
//   orientation frame: RRGGBB...        the frame as read back, rows top-first
// then presents that frame until Escape, and exits with the number of wrong
// cases of both. An argument N makes the window N times the back buffer's size, so
// the device draws into its own object and Present stretches it.
#include "platform/direct3d9.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RealDevice.h"
#include "platform/win32.h"
#include "tests/device/edge_sprite_cases.h"
#include "tests/device/fill_rule_cases.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using fill_rule::Box;
using fill_rule::kHeight;
using fill_rule::kWidth;

namespace {

// The fields follow the order the vertex format prescribes and leave no padding, 28 bytes in all,
// so sizeof is also the stream stride. Positions are already in back-buffer pixels and skip the
// matrices.
struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// 16 bytes in the format's order. Unlike ScreenVertex, these positions go through the world, view
// and projection matrices and then the viewport.
struct Vertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR colour;
};
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Owns the window, the Direct3D object, the device and the quarter texture. Start must return true
// before any other method is used; if it fails halfway, the destructor releases just what was
// made.
class Page {
public:
    bool Start(int scale)
    {
        window_ = platform::testing::CreatePlainWindow("FillRule", int(kWidth) * scale, int(kHeight) * scale);
        if (!window_) return false;
        ShowWindow(window_, SW_SHOW);
        direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        if (!direct3d_) return false;
        D3DPRESENT_PARAMETERS p = platform::testing::ProgramPresentation(window_, kWidth, kHeight);
        if (FAILED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_))) {
            return false;
        }
        // The vertices carry no normals, so their own colours must come through unlit. With the
        // depth test off, later draws simply cover earlier ones.
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Colour is texel times vertex colour: white vertices show the texture unchanged, and
        // shapes drawn with no texture bound count on the vertex colour coming through. Alpha is
        // taken from the vertex alone.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        // Point filtering keeps each texel a flat block with hard edges; linear filtering would
        // blend the four colours where they meet.
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        return true;
    }

    ~Page()
    {
        // Released in the reverse order of creation: the texture belongs to the device, and the
        // device draws to the window, which therefore goes last.
        if (texture_) texture_->Release();
        if (device_) device_->Release();
        if (direct3d_) direct3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    IDirect3DDevice9* Device() const { return device_; }

    void Draw(const ScreenVertex* vertices, UINT count, D3DPRIMITIVETYPE type, UINT primitives)
    {
        Draw(vertices, count, sizeof(ScreenVertex), kScreenFvf, type, primitives);
    }

    // Each call fills a vertex buffer of its own, draws it in its own scene and releases it. If
    // the buffer can't be created or locked, nothing is drawn and the target keeps its earlier
    // contents. The count is in vertices, so two listed triangles need 6.
    void Draw(const void* vertices, UINT count, UINT stride, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitives)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        if (FAILED(device_->CreateVertexBuffer(count * stride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                               D3DPOOL_DEFAULT, &buffer, nullptr))) {
            return;
        }
        void* data = nullptr;
        // Offset and size 0 lock the whole buffer. The discard flag is valid only because the
        // buffer was created as dynamic.
        if (SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
            std::memcpy(data, vertices, count * stride);
            buffer->Unlock();
            device_->SetFVF(fvf);
            device_->SetStreamSource(0, buffer, 0, stride);
            device_->BeginScene();
            device_->DrawPrimitive(type, 0, primitives);
            device_->EndScene();
        }
        // Unbinds the stream first, so the device holds no reference to the buffer when it is
        // released.
        device_->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();
    }

    // The back buffer through GetBackBuffer, GetRenderTargetData and LockRect:
    // ARGB, rows top-down as Direct3D hands them out.
    std::vector<std::uint32_t> ReadBack()
    {
        std::vector<std::uint32_t> pixels;
        IDirect3DSurface9* backBuffer = nullptr;
        IDirect3DSurface9* copy = nullptr;
        D3DLOCKED_RECT locked{};
        // The steps depend on one another, and the first failure skips the rest. The copy has to
        // match the back buffer in size and format for GetRenderTargetData, and it lies in system
        // memory, where it can be locked for reading.
        if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) &&
            SUCCEEDED(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                           nullptr)) &&
            SUCCEEDED(device_->GetRenderTargetData(backBuffer, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            for (UINT y = 0; y < kHeight; ++y) {
                // Pitch is in bytes and may exceed kWidth * 4, so each row is found by byte offset
                // and only its kWidth pixels are taken.
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const unsigned char*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch);
                pixels.insert(pixels.end(), row, row + kWidth);
            }
            copy->UnlockRect();
        }
        if (copy) copy->Release();
        if (backBuffer) backBuffer->Release();
        // After a failure this fills the vector with zeros, so callers can index kWidth * kHeight
        // pixels whatever happened.
        pixels.resize(std::size_t(kWidth) * kHeight);
        return pixels;
    }

    // 2 x 2 texels: green, blue on the first row; yellow, cyan on the second.
    IDirect3DTexture9* QuarterTexture()
    {
        // Created on first use and kept. The caller borrows the pointer and must not release it,
        // since the destructor does.
        if (texture_) return texture_;
        if (FAILED(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr))) {
            return nullptr;
        }
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(texture_->LockRect(0, &locked, nullptr, 0))) {
            const std::uint32_t rows[2][2] = {{0xFF00FF00, 0xFF0000FF}, {0xFFFFFF00, 0xFF00FFFF}};
            for (int y = 0; y < 2; ++y) {
                // Copies the 8 bytes of one row at a time, because the locked rows may lie further
                // apart than that.
                std::memcpy(static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch, rows[y], sizeof rows[y]);
            }
            texture_->UnlockRect(0);
        }
        return texture_;
    }

private:
    HWND window_ = nullptr;
    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
};

std::string Describe(const Box& box)
{
    std::ostringstream out;
    out << box;
    return out.str();
}

// Returns 1 for a mismatch and 0 for a match, so callers can add the results up.
int Check(const char* what, const Box& got, const Box& expected)
{
    const bool ok = got == expected;
    std::printf("fill rule: %s covers %s, expected %s: %s\n", what, Describe(got).c_str(), Describe(expected).c_str(),
                ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}

// Every case clears, draws and reads back by itself. Skipped cases count neither as run nor as
// wrong.
int CheckFillRule(Page& page)
{
    IDirect3DDevice9* device = page.Device();
    device->SetTexture(0, nullptr);
    int wrong = 0;
    int cases = 0;

    // The clear colour is the same 0 that is handed to Covered as background. Without a clear
    // before each case, pixels of the previous one would widen the box.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    std::vector<ScreenVertex> quad;
    for (const fill_rule::Corner& c : fill_rule::kQuadTriangles) quad.push_back({c.x, c.y, 0.5f, 1, 0xFFFFFFFF, 0, 0});
    page.Draw(quad.data(), UINT(quad.size()), D3DPT_TRIANGLELIST, 2);
    wrong += Check("two triangles", fill_rule::Covered(page.ReadBack(), 0), fill_rule::kQuadCovers);
    ++cases;

    // The device's context is current: what the browser's rasteriser snaps to.
    GLint subpixelBits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
    int skipped = 0;
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    // With point scaling off, the point size is in pixels and does not depend on distance.
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    for (const fill_rule::SpriteCase& c : fill_rule::kSprites) {
        char what[96];
        std::snprintf(what, sizeof what, "sprite at (%.8g, %.8g) size %g", double(c.x), double(c.y), double(c.size));
        // A rasteriser with 4 sub-pixel bits snaps positions to 1/16 of a pixel, so an offset of
        // 1/256, which takes 8 bits, would be lost and the case would prove nothing.
        if (c.subpixelBits > subpixelBits) {
            std::printf("fill rule: %s skipped: needs %d sub-pixel bits, the rasteriser has %d\n", what, c.subpixelBits,
                        int(subpixelBits));
            ++skipped;
            continue;
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        DWORD size;
        // SetRenderState takes a DWORD but expects the float's bit pattern here: 16.0f must arrive
        // as 0x41800000, whereas a cast would pass 16.
        std::memcpy(&size, &c.size, sizeof size);
        device->SetRenderState(D3DRS_POINTSIZE, size);
        const ScreenVertex point{c.x, c.y, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
        page.Draw(&point, 1, D3DPT_POINTLIST, 1);
        wrong += Check(what, fill_rule::Covered(page.ReadBack(), 0), c.expected);
        ++cases;
    }
    std::printf("fill rule: %d cases, %d wrong, %d skipped\n", cases, wrong, skipped);
    return wrong;
}

// The sprites at the viewport's edges, as the device tests draw them.
int CheckEdgeSprites(Page& page)
{
    IDirect3DDevice9* device = page.Device();
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    const D3DMATRIX identity{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    // With all three matrices identity, an untransformed vertex is given directly in clip space,
    // where -1 to 1 spans the viewport.
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) device->SetTransform(t, &identity);
    const D3DVIEWPORT9 full{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    int wrong = 0;
    int cases = 0;
    for (const edge_sprites::Case& c : edge_sprites::kCases) {
        // Clear reaches no further than the current viewport, so the full one is set first;
        // otherwise ink outside this case's smaller viewport would survive from the case before.
        device->SetViewport(&full);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        const D3DVIEWPORT9 viewport{c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height, 0.0f, 1.0f};
        device->SetViewport(&viewport);
        DWORD size;
        std::memcpy(&size, &c.size, sizeof size);
        device->SetRenderState(D3DRS_POINTSIZE, size);
        const edge_sprites::Position p = edge_sprites::VertexPosition(c);
        // Both vertex formats are covered: one passes through the matrices and the viewport
        // mapping, the other is placed directly in pixels.
        if (c.transformed) {
            const Vertex point{p.x, p.y, p.z, edge_sprites::kInk};
            page.Draw(&point, 1, sizeof point, kVertexFvf, D3DPT_POINTLIST, 1);
        } else {
            const ScreenVertex point{p.x, p.y, p.z, 1.0f, edge_sprites::kInk, 0, 0};
            page.Draw(&point, 1, D3DPT_POINTLIST, 1);
        }
        const std::vector<std::uint32_t> pixels = page.ReadBack();
        const Box got = fill_rule::Covered(pixels, 0);
        const int pixelsWrong = edge_sprites::WrongPixels(pixels, c);
        // Both tests are needed: a box gives only the extent, so wrong pixels inside it would go
        // unnoticed.
        const bool ok = got == c.expected && pixelsWrong == 0;
        std::printf("edge sprite: %s covers %s, expected %s, %d pixels wrong: %s\n", c.what, Describe(got).c_str(),
                    Describe(c.expected).c_str(), pixelsWrong, ok ? "ok" : "WRONG");
        wrong += ok ? 0 : 1;
        ++cases;
    }
    // Later clears and draws rely on the viewport spanning the whole back buffer again.
    device->SetViewport(&full);
    std::printf("edge sprites: %d cases, %d wrong\n", cases, wrong);
    return wrong;
}

// WebGL2 fills polygons solid only: the device must refuse the other fill
// modes, and keep solid, rather than draw them as something else.
int CheckFillModes(Page& page)
{
    IDirect3DDevice9* device = page.Device();
    struct Mode {
        const char* name;
        DWORD value;
        HRESULT expected;
    };
    // Solid comes last, so the device is left in solid fill for whatever is drawn next.
    const Mode modes[] = {{"point", D3DFILL_POINT, D3DERR_INVALIDCALL},
                          {"wireframe", D3DFILL_WIREFRAME, D3DERR_INVALIDCALL},
                          {"solid", D3DFILL_SOLID, D3D_OK}};
    int wrong = 0;
    for (const Mode& mode : modes) {
        const HRESULT got = device->SetRenderState(D3DRS_FILLMODE, mode.value);
        // The exact code is compared, not just failure: a refused mode has to give
        // D3DERR_INVALIDCALL, printed as 0x8876086C.
        const bool ok = got == mode.expected;
        std::printf("fill mode: %s gives 0x%08X: %s\n", mode.name, unsigned(got), ok ? "ok" : "WRONG");
        wrong += ok ? 0 : 1;
    }
    return wrong;
}

// Red at the top-left (columns 0-15, rows 0-7); the quarter texture on a
// quad (columns 24-39, rows 8-23) and on a sprite of 16 pixels (columns
// 45-60, rows 25-40), each quarter 8 x 8.
void DrawOrientationFrame(Page& page)
{
    IDirect3DDevice9* device = page.Device();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetTexture(0, nullptr);
    const auto quad = [](float l, float t, float r, float b, D3DCOLOR colour) {
        // Direct3D 9 puts pixel centres at whole coordinates, so edges move back by half a pixel.
        // Left 0 and right 16 become -0.5 and 15.5, which cover columns 0 to 15 exactly.
        l -= 0.5f, t -= 0.5f, r -= 0.5f, b -= 0.5f;
        // Both triangles run clockwise on screen, which the default culling keeps. The texture's
        // top row lies along the upper edge.
        return std::vector<ScreenVertex>{{l, b, 0.5f, 1, colour, 0, 1}, {l, t, 0.5f, 1, colour, 0, 0},
                                         {r, b, 0.5f, 1, colour, 1, 1}, {r, t, 0.5f, 1, colour, 1, 0},
                                         {r, b, 0.5f, 1, colour, 1, 1}, {l, t, 0.5f, 1, colour, 0, 0}};
    };
    const std::vector<ScreenVertex> red = quad(0, 0, 16, 8, 0xFFFF0000);
    page.Draw(red.data(), 6, D3DPT_TRIANGLELIST, 2);
    device->SetTexture(0, page.QuarterTexture());
    const std::vector<ScreenVertex> textured = quad(24, 8, 40, 24, 0xFFFFFFFF);
    page.Draw(textured.data(), 6, D3DPT_TRIANGLELIST, 2);
    // Sprite mode spreads the texture over the whole point; without it, every pixel would use the
    // vertex's single coordinate.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    const float size = 16.0f;
    DWORD sizeBits;
    std::memcpy(&sizeBits, &size, sizeof sizeBits);
    device->SetRenderState(D3DRS_POINTSIZE, sizeBits);
    // Half of 16 either side of 52.5 gives 44.5 to 60.5, hence columns 45 to 60; 32.5 likewise
    // gives rows 25 to 40.
    const ScreenVertex sprite{52.5f, 32.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
    page.Draw(&sprite, 1, D3DPT_POINTLIST, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number becomes 0, which the range check below rejects before a window is
    // created.
    const int scale = argc > 1 ? std::atoi(argv[1]) : 1;
    Page page;
    if (scale < 1 || scale > 4 || !page.Start(scale)) {
        std::printf("fill rule: no window or device\n");
        return 100;
    }
    std::printf("target: %s\n", platform::d3d9::DrawsIntoWindow(page.Device()) ? "window" : "framebuffer");
    // C++ leaves the order of these three calls open, so each must set the states it needs and
    // leave the full viewport and solid fill behind. The sum is the exit code.
    const int wrong = CheckFillRule(page) + CheckEdgeSprites(page) + CheckFillModes(page);

    DrawOrientationFrame(page);
    std::string hex = "orientation frame: ";
    char text[8];
    // Read before the first Present, while the back buffer still holds the frame just drawn. Alpha
    // is masked off, so 0xFFFF0000 prints as FF0000, six digits that fit the buffer with their
    // terminator.
    for (std::uint32_t pixel : page.ReadBack()) {
        std::snprintf(text, sizeof text, "%06X", unsigned(pixel & 0xFFFFFF));
        hex += text;
    }
    std::printf("%s\n", hex.c_str());

    // Shown until Escape, so the page script can look at it.
    for (MSG msg{};;) {
        bool escape = false;
        // Empties the queue without waiting, so frames keep coming when there is no input.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Once set, the flag stays set for the rest of the queue, so a later message can't
            // cancel an Escape.
            escape = escape || msg.message == WM_QUIT || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE);
            DispatchMessageA(&msg);
        }
        if (escape) break;
        // Drawn anew each time, so the loop does not depend on Present preserving the back buffer.
        DrawOrientationFrame(page);
        page.Device()->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return wrong;
}
