// Direct3DCreate9, capabilities, format checks, device creation and queries.
#include "device_test_support.h"

#include <ostream>

#include "platform/portable/d3d9/gl_functions.h"
#include "platform/portable/test_access.h"

using namespace device_tests;

namespace {

// The four bytes of 0xFF204080 all differ, so a swapped channel or a lost alpha changes the value
// read back. Two opposite corners are sampled to catch a Clear that covers just part of the
// buffer.
TEST_F(DeviceTest, ClearFillsTheBackBufferWithTheArgbColour)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204080, 1.0f, 0), D3D_OK);
    // Read before Present, because a swap may leave the back buffer's contents undefined.
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0xFF204080u);
    EXPECT_EQ(Pixel(pixels, kWidth - 1, kHeight - 1), 0xFF204080u);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, QueriesDescribeTheBackBufferAndTheDefaultViewport)
{
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, kWidth);
    EXPECT_EQ(viewport.Height, kHeight);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);

    // GetRenderTarget hands out a reference that the caller owns. It is released below so that it
    // does not outlive this check and keep the surface alive.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    target->Release();

    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_GT(mode.Width, 0u);

    IDirect3D9* owner = nullptr;
    ASSERT_EQ(device->GetDirect3D(&owner), D3D_OK);
    // The device must return the very object that created it, not a second wrapper. The returned
    // pointer carries its own reference, hence the Release that follows.
    EXPECT_EQ(owner, direct3d);
    owner->Release();

    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    EXPECT_GE(caps.MaxPointSize, 16.0f);
}

// Follows the device's reference count through a texture's life. The count is read from what
// AddRef returns, and each such AddRef is undone at once by a Release so that the next figure is
// not shifted.
TEST_F(DeviceTest, ResourcesKeepTheDeviceAliveUntilTheyAreReleased)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device->SetTexture(0, texture);   // bound: released later by the device
    EXPECT_EQ(device->AddRef(), 3u);  // ours, the texture's, this one
    device->Release();
    // The count the program sees reaches 0 although the texture is still bound to stage 0, so a
    // binding does not show up in the texture's public count.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(device->AddRef(), 2u);  // the bound texture holds no reference on it
    device->Release();
}

TEST_F(DeviceTest, ResourcesAreCreatedDespiteEarlierUnrelatedGlErrors)
{
    // Errors that nobody read yet (release builds never read them after
    // other calls): an invalid enumeration and an invalid value.
    using namespace platform::d3d9::gl;
    // GL keeps an error flag until glGetError reads it, so a creation that checks for its own
    // failure could mistake these for it.
    const auto provoke = [] {
        glEnable(0xFFFF);
        glViewport(0, 0, -1, -1);
    };
    provoke();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    resources.push_back(texture);
    // Provoked again because creating the texture may already have read the first errors, and the
    // buffer has to meet pending ones too.
    provoke();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    resources.push_back(buffer);
}

// Covers which version numbers are accepted (31 and D3D_SDK_VERSION, with or without the top bit),
// which is refused (12), and that a function installed through the seam is called instead.
TEST(Direct3DCreate9Test, AnswersItsSdkVersionsAndTheSeamReplacesIt)
{
    IDirect3D9* direct3d = Direct3DCreate9(31);
    ASSERT_NE(direct3d, nullptr);
    direct3d->Release();
    EXPECT_EQ(Direct3DCreate9(12), nullptr);
    // Headers built for the debug runtime set the top bit.
    for (UINT version : {D3D_SDK_VERSION | 0x80000000u, 31u | 0x80000000u}) {
        direct3d = Direct3DCreate9(version);
        // An EXPECT, so that a refused version still lets the loop try the next one; the Release
        // below therefore has to test for null.
        EXPECT_NE(direct3d, nullptr) << std::hex << version;
        if (direct3d) direct3d->Release();
    }
    // Ignoring the debug bit must not let a bad version through: without it this is still 12.
    EXPECT_EQ(Direct3DCreate9(12u | 0x80000000u), nullptr);

    int calls = 0;
    // The lambda captures a local by reference, so it has to be uninstalled before the test
    // returns. The checks in between are EXPECTs, which do not return early and skip that.
    platform::seams::SetDirect3DCreate9([&](UINT) -> IDirect3D9* {
        ++calls;
        return nullptr;
    });
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    // Null alone could also mean a refused version; the count shows that the replacement gave the
    // answer.
    EXPECT_EQ(calls, 1);
    platform::seams::SetDirect3DCreate9(nullptr);
}

TEST(Direct3D9Test, CapabilitiesBeforeAnyDevice)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    // These lower bounds are looser than the ones checked on a live device (256 against 1024 here,
    // 1 against 16 for points), since the GL's limits are learnt once a device exists.
    EXPECT_GE(caps.MaxTextureWidth, 256u);
    EXPECT_EQ(caps.MaxTextureHeight, caps.MaxTextureWidth);
    EXPECT_GE(caps.MaxPointSize, 1.0f);
    // Adapter 0 is the default one; ordinal 1 must be refused and not answered with the same caps.
    EXPECT_EQ(direct3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    direct3d->Release();
}

TEST_P(CheckDeviceFormatTest, AnswersWhatTheLayerCanDo)
{
    const FormatCheck& c = GetParam();
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    EXPECT_EQ(direct3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type,
                                          c.format),
              c.expected);
    direct3d->Release();
}

// Asks for both at once: a format that can be rendered to and that can also be blended into after
// the pixel shader.
constexpr DWORD kBlendTarget = D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;

// The answer depends on usage as well as format: A8R8G8B8 is accepted as a blended target and
// refused as a depth buffer. The last argument names each instance after its row, and googletest
// needs those names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Formats, CheckDeviceFormatTest,
    ::testing::Values(FormatCheck{"BlendedA8R8G8B8", kBlendTarget, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3D_OK},
                      FormatCheck{"BlendedX8R8G8B8", kBlendTarget, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3D_OK},
                      FormatCheck{"Blended565", kBlendTarget, D3DRTYPE_SURFACE, D3DFMT_R5G6B5, D3DERR_NOTAVAILABLE},
                      FormatCheck{"TextureA4R4G4B4", 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3D_OK},
                      FormatCheck{"DepthD16", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
                      FormatCheck{"DepthFromColour", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8,
                                  D3DERR_NOTAVAILABLE}),
    [](const auto& info) { return std::string(info.param.name); });

struct DepthFormatCase {
    const char* name;
    // Lets googletest print a failing parameter by name instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const DepthFormatCase& c) { return out << c.name; }
    D3DFORMAT format;
    HRESULT expected;
};

// TEST_P needs a fixture and a parameter source in one class; WindowTest supplies the window and
// the Direct3D object, with no device created yet.
class CreateDeviceDepthTest : public WindowTest, public ::testing::WithParamInterface<DepthFormatCase> {};

TEST_P(CreateDeviceDepthTest, CreatesOrFailsCleanly)
{
    const DepthFormatCase& c = GetParam();
    D3DPRESENT_PARAMETERS p = Parameters(window, c.format);
    // Starts from a non-null value, so a failing CreateDevice that never writes its output is
    // caught by the null check below. It is never dereferenced.
    device = reinterpret_cast<IDirect3DDevice9*>(&p);  // must be overwritten
    EXPECT_EQ(CreateDevice(p), c.expected);
    if (SUCCEEDED(c.expected)) {
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        // A count of 0 shows that creating the device and clearing it left no stray reference on
        // it.
        EXPECT_EQ(device->Release(), 0u);
    } else {
        EXPECT_EQ(device, nullptr);
    }
    device = nullptr;  // released, or never ours
    // Reaches 0 in both branches: neither a destroyed device nor a failed creation may keep a
    // reference to the Direct3D object.
    EXPECT_EQ(direct3d->Release(), 0u);
    direct3d = nullptr;
}

// D3DFMT_UNKNOWN is refused as a depth format, although a windowed back buffer accepts it.
INSTANTIATE_TEST_SUITE_P(Formats, CreateDeviceDepthTest,
                         ::testing::Values(DepthFormatCase{"D24S8", D3DFMT_D24S8, D3D_OK},
                                           DepthFormatCase{"D16", D3DFMT_D16, D3D_OK},
                                           DepthFormatCase{"ColourFormat", D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
                                           DepthFormatCase{"Unknown", D3DFMT_UNKNOWN, D3DERR_NOTAVAILABLE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CreateDeviceTest, WithoutAWindowFailsAndLeavesTheDeviceNull)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS p = Parameters(nullptr);
    IDirect3DDevice9* device = nullptr;
    // Failing HRESULTs are negative, so whichever error code is returned passes.
    EXPECT_LT(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &device),
              0);
    EXPECT_EQ(device, nullptr);
    direct3d->Release();
}

// ---------------------------------------------------------------- device types

struct DeviceTypeRow {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const DeviceTypeRow& c) { return out << c.name; }
    D3DDEVTYPE type;
};

class DeviceTypeTest : public WindowTest, public ::testing::WithParamInterface<DeviceTypeRow> {};

// The layer offers each device type it creates everywhere it is asked about:
// its capabilities, its formats and a device of it.
TEST_P(DeviceTypeTest, CapsFormatsAndCreationAgree)
{
    const DeviceTypeRow& c = GetParam();
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, c.type, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, c.type);
    EXPECT_EQ(direct3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, c.type, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                          D3DFMT_A8R8G8B8),
              D3D_OK);
    D3DPRESENT_PARAMETERS p = Parameters(window);
    // Called directly because the device type varies from row to row. The result goes into the
    // fixture's own pointer, so it is not released here.
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, c.type, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                     &device),
              D3D_OK);
    ASSERT_NE(device, nullptr);
    D3DCAPS9 deviceCaps{};
    ASSERT_EQ(device->GetDeviceCaps(&deviceCaps), D3D_OK);
    EXPECT_EQ(deviceCaps.DeviceType, c.type);
    // Once a device has learnt the GL's limits, both sets of caps give them.
    ASSERT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, c.type, &caps), D3D_OK);
    // The caps were fetched again after creation; the first set, read before this device existed,
    // could hold other limits.
    EXPECT_EQ(caps.MaxTextureWidth, deviceCaps.MaxTextureWidth);
    EXPECT_EQ(caps.MaxPointSize, deviceCaps.MaxPointSize);
}

INSTANTIATE_TEST_SUITE_P(Types, DeviceTypeTest,
                         ::testing::Values(DeviceTypeRow{"Hal", D3DDEVTYPE_HAL}, DeviceTypeRow{"Ref", D3DDEVTYPE_REF}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- an unknown windowed back buffer format

// Windowed, D3DFMT_UNKNOWN takes the display mode's format: X8R8G8B8, whose
// alpha the back buffer does not keep.
TEST_F(WindowTest, UnknownWindowedBackBufferFormatIsTheDisplayModes)
{
    D3DPRESENT_PARAMETERS p = Parameters(window);
    // The rule tested here holds for windowed devices, so the test stops if the default parameters
    // ever change.
    ASSERT_TRUE(p.Windowed);
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    // An EXPECT, so the surface is released even on failure. The description would then stay
    // zeroed and the format comparison would fail as well.
    EXPECT_EQ(target->GetDesc(&desc), D3D_OK);
    target->Release();
    EXPECT_EQ(desc.Format, mode.Format);
    EXPECT_EQ(p.BackBufferFormat, mode.Format);  // CreateDevice fills in what it chose
}

}  // namespace
