// The state cache: state blocks, defaults, program reuse, buffer locks.
#include "device_test_support.h"

#include <ostream>

#include "platform/portable/d3d9/device.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"

#include <cstring>
#include <string>

using namespace device_tests;

namespace {

// Checks the device's cached state through drawn pixels, through its state tables and through the
// results its calls return. StateTest clears the target to a known colour and depth, so a pixel
// shows which blending, colour mask or texture was in force. Other tests compare a new device with
// a table of numeric defaults, and run the same call sequences on this device and on a recording
// device. The last ones count compiled programs and check the ranges and pointers of vertex buffer
// locks.
constexpr D3DCOLOR kBase = 0xFF101010;
constexpr D3DCOLOR kQuad = 0xFF202020;
// kQuad added to kBase, 20 + 10 = 30 in each colour channel, while alpha saturates at FF. This is
// how a test recognises additive blending.
constexpr D3DCOLOR kAdded = 0xFF303030;

class StateTest : public DeviceTest {
protected:
    // The base call does not stop this function when it fails, hence the check before the device
    // is used. Depth is cleared to 1.0, so the first quad at a place passes the depth test.
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBase, 1.0f, 0);
    }

    // A 4 x 4 quad at column x of the top row.
    void DrawQuad(float x, D3DCOLOR colour = kQuad) { DrawScreenQuad(x, 2, 4, 4, colour); }

    // Samples one pixel in from the quad's left edge and one row below its top. Each call fetches
    // the picture again, so tests that check several pixels of one picture call Pixels once
    // themselves.
    std::uint32_t At(float x) { return Pixel(Pixels(), UINT(x) + 1, 3); }

    // Returns null if the recording could not be ended, so callers check the result first. The
    // block goes into the fixture's resource list, and callers do not release it.
    IDirect3DStateBlock9* RecordAdditiveBlending()
    {
        EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        IDirect3DStateBlock9* block = nullptr;
        EXPECT_EQ(device->EndStateBlock(&block), D3D_OK);
        if (block) {
            resources.push_back(block);
        }
        return block;
    }
};

TEST_F(StateTest, DefaultStatesDrawTheDiffuseColourWithTheDepthTestOn)
{
    DrawQuad(0, 0xFFFF0000);
    // Drawn second but farther away, at 0.9 against 0.5, so it would cover the red quad if the
    // depth test were off.
    DrawScreenQuad(0, 2, 4, 4, 0xFF00FF00, 0.9f);
    DrawQuad(8, 0xFFFFFF00);  // z 0.5, then the near quad over it
    DrawScreenQuad(8, 2, 4, 4, 0xFF0000FF, 0.1f);
    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 1, 3), 0xFFFF0000u);  // the far quad lost the depth test
    EXPECT_EQ(Pixel(pixels, 9, 3), 0xFF0000FFu);  // the near quad won it
}

// A new device's states, by the documented numbers of the enumerations (not
// by our names for them, so that a misnumbered name shows).
TEST_F(DeviceTest, NewDeviceHasTheDocumentedDefaultStates)
{
    // The fixture's device has lighting turned off: a new one, untouched.
    ASSERT_EQ(device->Release(), 0u);
    // Cleared at once, so the fixture does not keep a pointer to the released device if creating
    // the new one fails.
    device = nullptr;
    D3DPRESENT_PARAMETERS p = Parameters(window);
    ASSERT_EQ(CreateDevice(p), D3D_OK);
    // The cached states are not part of the Direct3D interface, so the test needs the concrete
    // class; the cast gives null for any other implementation.
    const auto* ours = dynamic_cast<platform::d3d9::Device*>(device);
    ASSERT_NE(ours, nullptr);
    const platform::d3d9::DeviceStates& states = ours->States();
    // Render states are DWORDs, and the float ones hold the bit pattern of the float: 1.0f is
    // 0x3F800000, not 1.
    const auto f = [](float value) { return platform::d3d9::FloatBits(value); };
    const struct {
        const char* name;
        DWORD state;
        DWORD value;
    } render[] = {
        {"ZENABLE", 7, 1},  // an automatic depth buffer: on
        {"FILLMODE", 8, 3},
        {"SHADEMODE", 9, 2},
        {"ZWRITEENABLE", 14, 1},
        {"ALPHATESTENABLE", 15, 0},
        {"LASTPIXEL", 16, 1},
        {"SRCBLEND", 19, 2},
        {"DESTBLEND", 20, 1},
        {"CULLMODE", 22, 3},
        {"ZFUNC", 23, 4},
        {"ALPHAREF", 24, 0},
        {"ALPHAFUNC", 25, 8},
        {"DITHERENABLE", 26, 0},
        {"ALPHABLENDENABLE", 27, 0},
        {"FOGENABLE", 28, 0},
        {"SPECULARENABLE", 29, 0},
        {"FOGCOLOR", 34, 0},
        {"FOGTABLEMODE", 35, 0},
        {"FOGSTART", 36, f(0.0f)},
        {"FOGEND", 37, f(1.0f)},
        {"FOGDENSITY", 38, f(1.0f)},
        {"RANGEFOGENABLE", 48, 0},
        {"STENCILENABLE", 52, 0},
        {"STENCILFAIL", 53, 1},
        {"STENCILZFAIL", 54, 1},
        {"STENCILPASS", 55, 1},
        {"STENCILFUNC", 56, 8},
        {"STENCILREF", 57, 0},
        {"STENCILMASK", 58, 0xFFFFFFFF},
        {"STENCILWRITEMASK", 59, 0xFFFFFFFF},
        {"TEXTUREFACTOR", 60, 0xFFFFFFFF},
        {"WRAP0", 128, 0},
        {"CLIPPING", 136, 1},
        {"LIGHTING", 137, 1},
        {"AMBIENT", 139, 0},
        {"FOGVERTEXMODE", 140, 0},
        {"COLORVERTEX", 141, 1},
        {"LOCALVIEWER", 142, 1},
        {"NORMALIZENORMALS", 143, 0},
        {"DIFFUSEMATERIALSOURCE", 145, 1},
        {"SPECULARMATERIALSOURCE", 146, 2},
        {"AMBIENTMATERIALSOURCE", 147, 0},
        {"EMISSIVEMATERIALSOURCE", 148, 0},
        {"VERTEXBLEND", 151, 0},
        {"CLIPPLANEENABLE", 152, 0},
        {"POINTSIZE", 154, f(1.0f)},
        {"POINTSIZE_MIN", 155, f(1.0f)},
        {"POINTSPRITEENABLE", 156, 0},
        {"POINTSCALEENABLE", 157, 0},
        {"POINTSCALE_A", 158, f(1.0f)},
        {"POINTSCALE_B", 159, f(0.0f)},
        {"POINTSCALE_C", 160, f(0.0f)},
        {"MULTISAMPLEANTIALIAS", 161, 1},
        {"MULTISAMPLEMASK", 162, 0xFFFFFFFF},
        {"PATCHEDGESTYLE", 163, 0},
        {"POINTSIZE_MAX", 166, f(64.0f)},
        {"INDEXEDVERTEXBLENDENABLE", 167, 0},
        {"COLORWRITEENABLE", 168, 0xF},
        {"TWEENFACTOR", 170, f(0.0f)},
        {"BLENDOP", 171, 1},
        {"POSITIONDEGREE", 172, 3},
        {"NORMALDEGREE", 173, 1},
        {"SCISSORTESTENABLE", 174, 0},
        {"SLOPESCALEDEPTHBIAS", 175, 0},
        {"ANTIALIASEDLINEENABLE", 176, 0},
        {"MINTESSELLATIONLEVEL", 178, f(1.0f)},
        {"MAXTESSELLATIONLEVEL", 179, f(1.0f)},
        {"ADAPTIVETESS_X", 180, f(0.0f)},
        {"ADAPTIVETESS_Y", 181, f(0.0f)},
        {"ADAPTIVETESS_Z", 182, f(1.0f)},
        {"ADAPTIVETESS_W", 183, f(0.0f)},
        {"ENABLEADAPTIVETESSELLATION", 184, 0},
        {"TWOSIDEDSTENCILMODE", 185, 0},
        {"CCW_STENCILFAIL", 186, 1},
        {"CCW_STENCILZFAIL", 187, 1},
        {"CCW_STENCILPASS", 188, 1},
        {"CCW_STENCILFUNC", 189, 8},
        {"COLORWRITEENABLE1", 190, 0xF},
        {"COLORWRITEENABLE2", 191, 0xF},
        {"COLORWRITEENABLE3", 192, 0xF},
        {"BLENDFACTOR", 193, 0xFFFFFFFF},
        {"SRGBWRITEENABLE", 194, 0},
        {"DEPTHBIAS", 195, 0},
        {"WRAP8", 198, 0},
        {"SEPARATEALPHABLENDENABLE", 206, 0},
        {"SRCBLENDALPHA", 207, 2},
        {"DESTBLENDALPHA", 208, 1},
        {"BLENDOPALPHA", 209, 1},
    };
    for (const auto& c : render) {
        // The number from the table is used directly as the index into the state array; the name
        // serves only the failure message.
        EXPECT_EQ(states.render[c.state], c.value) << "D3DRS_" << c.name << " (" << c.state << ")";
    }

    const struct {
        const char* name;
        DWORD type;
        // The first stage has its own column because some defaults differ there: COLOROP is 4 on
        // stage 0 but 1 on stage 1, so later stages start disabled.
        DWORD stage0;
        DWORD stage1;  // and every later stage, except where the stage number shows
    } stage[] = {
        {"COLOROP", 1, 4, 1},        {"COLORARG1", 2, 2, 2},       {"COLORARG2", 3, 1, 1},
        {"ALPHAOP", 4, 2, 1},        {"ALPHAARG1", 5, 2, 2},       {"ALPHAARG2", 6, 1, 1},
        {"BUMPENVMAT00", 7, 0, 0},   {"BUMPENVMAT11", 10, 0, 0},   {"TEXCOORDINDEX", 11, 0, 1},
        {"BUMPENVLSCALE", 22, 0, 0}, {"BUMPENVLOFFSET", 23, 0, 0}, {"TEXTURETRANSFORMFLAGS", 24, 0, 0},
        {"COLORARG0", 26, 1, 1},     {"ALPHAARG0", 27, 1, 1},      {"RESULTARG", 28, 1, 1},
        {"CONSTANT", 32, 0, 0},
    };
    for (const auto& c : stage) {
        EXPECT_EQ(states.stage[0][c.type], c.stage0) << "stage 0 D3DTSS_" << c.name;
        EXPECT_EQ(states.stage[1][c.type], c.stage1) << "stage 1 D3DTSS_" << c.name;
    }
    // The default coordinate index is the stage's own number, so stage 1 alone could not tell "the
    // stage number" from "one on later stages".
    EXPECT_EQ(states.stage[7][11], 7u) << "stage 7 D3DTSS_TEXCOORDINDEX";
    EXPECT_EQ(states.stage[7][1], 1u) << "stage 7 D3DTSS_COLOROP";

    const struct {
        const char* name;
        DWORD type;
        DWORD value;
    } sampler[] = {
        {"ADDRESSU", 1, 1},    {"ADDRESSV", 2, 1},       {"ADDRESSW", 3, 1},     {"BORDERCOLOR", 4, 0},
        {"MAGFILTER", 5, 1},   {"MINFILTER", 6, 1},      {"MIPFILTER", 7, 0},    {"MIPMAPLODBIAS", 8, 0},
        {"MAXMIPLEVEL", 9, 0}, {"MAXANISOTROPY", 10, 1}, {"SRGBTEXTURE", 11, 0}, {"ELEMENTINDEX", 12, 0},
        {"DMAPOFFSET", 13, 0},
    };
    // Two units stand in for the range; unlike texture stages, samplers have one set of defaults
    // with no column per unit.
    for (DWORD unit : {0u, 7u}) {
        for (const auto& c : sampler) {
            EXPECT_EQ(states.sampler[unit][c.type], c.value) << "sampler " << unit << " D3DSAMP_" << c.name;
        }
    }
}

// Calls in an order that Direct3D 9 refuses fail on this device and on the
// recording device alike, so code that passes here does not fail on Windows.
enum class Call { Begin, End, Present, Draw, Clear, BeginBlock, EndBlock };

// One call and the exact result it must give; a refusal is a step like any other, and the sequence
// goes on after it.
struct CallStep {
    Call call;
    HRESULT expected;
};

struct CallOrderCase {
    const char* name;
    std::vector<CallStep> steps;
};

// Turns a listed call into a real one with fixed arguments, so that the results depend on the
// order of calls and not on their parameters.
HRESULT Make(IDirect3DDevice9* device, Call call)
{
    switch (call) {
    case Call::Begin: return device->BeginScene();
    case Call::End: return device->EndScene();
    case Call::Present: return device->Present(nullptr, nullptr, nullptr, nullptr);
    case Call::Draw: return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    case Call::Clear: return device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    case Call::BeginBlock: return device->BeginStateBlock();
    case Call::EndBlock: {
        IDirect3DStateBlock9* block = nullptr;
        const HRESULT result = device->EndStateBlock(&block);
        // Only the result is compared, so a block that was handed out is released here to avoid a
        // leak.
        if (block) {
            block->Release();
        }
        return result;
    }
    }
    // Reached only if the value is none of the enumerators.
    return E_FAIL;
}

// Runs the steps after a triangle has been made ready to draw.
void RunSteps(IDirect3DDevice9* device, const CallOrderCase& c, const char* which)
{
    const Vertex triangle[3] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    // These ASSERTs end only this helper, so after a failed setup the calling test still goes on
    // to its next statement.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof triangle, D3DUSAGE_WRITEONLY, kVertexFvf, D3DPOOL_MANAGED, &buffer,
                                         nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, triangle, sizeof triangle);
    buffer->Unlock();
    device->SetFVF(kVertexFvf);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // EXPECT rather than ASSERT, so a wrong result does not skip the unbinding and release
        // below.
        EXPECT_EQ(Make(device, c.steps[i].call), c.steps[i].expected) << which << ", " << c.name << ", step " << i;
    }
    // Unbinds the buffer before it is released, so the device is not left with this case's stream
    // for the next one.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

TEST_F(DeviceTest, CallsOutOfOrderFailAsOnWindows)
{
    constexpr HRESULT ok = D3D_OK;
    constexpr HRESULT refused = D3DERR_INVALIDCALL;
    // A refused call must leave the state as it was. In the nested scene, the second Begin fails
    // without opening another level, so one End closes the scene and the next End is refused;
    // nested state blocks follow the same pattern.
    const CallOrderCase cases[] = {
        {"a frame", {{Call::Clear, ok}, {Call::Begin, ok}, {Call::Draw, ok}, {Call::End, ok}, {Call::Present, ok}}},
        {"nested scene", {{Call::Begin, ok}, {Call::Begin, refused}, {Call::End, ok}, {Call::End, refused}}},
        {"end without a scene", {{Call::End, refused}, {Call::Begin, ok}, {Call::End, ok}}},
        {"present inside a scene", {{Call::Begin, ok}, {Call::Present, refused}, {Call::End, ok}, {Call::Present, ok}}},
        {"present without a scene", {{Call::Present, ok}}},
        {"draw outside a scene", {{Call::Draw, refused}, {Call::Begin, ok}, {Call::End, ok}, {Call::Draw, refused}}},
        {"clear inside a scene", {{Call::Begin, ok}, {Call::Clear, ok}, {Call::End, ok}}},
        {"nested state block",
         {{Call::BeginBlock, ok}, {Call::BeginBlock, refused}, {Call::EndBlock, ok}, {Call::EndBlock, refused}}},
    };
    for (const CallOrderCase& c : cases) {
        RunSteps(device, c, "this device");
        // Leave no scene or recording behind for the next case.
        device->EndScene();
        // The result is ignored, because a case that closed its recording gets a refusal here.
        Make(device, Call::EndBlock);

        // A new object for each case starts with no scene or recording open and needs no cleaning
        // up, unlike the shared device above.
        platform::testing::RecordingDevice recording;
        RunSteps(&recording, c, "recording device");
    }
}

TEST_F(StateTest, RecordingAStateBlockDoesNotApplyItsStates)
{
    IDirect3DStateBlock9* block = RecordAdditiveBlending();
    ASSERT_NE(block, nullptr);
    // Drawn while the block exists but has not been applied: if recording had leaked into the
    // device, the pixel would be kAdded.
    DrawQuad(0);
    EXPECT_EQ(At(0), kQuad);
    ASSERT_EQ(block->Apply(), D3D_OK);
    DrawQuad(8);
    EXPECT_EQ(At(8), kAdded);
}

TEST_F(StateTest, CaptureThenApplyRestoresExactlyTheRecordedStates)
{
    IDirect3DStateBlock9* block = RecordAdditiveBlending();
    ASSERT_NE(block, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Capture takes the current values of the three recorded states, so blending must be on in the
    // device at this moment.
    ASSERT_EQ(block->Capture(), D3D_OK);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Set after the capture and outside the block. If Apply restored more than was recorded, the
    // blue channel would be written again and the second pixel would read 30 in blue instead of
    // 10.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x3);  // not recorded: blue and alpha off
    DrawQuad(0);
    ASSERT_EQ(block->Apply(), D3D_OK);
    DrawQuad(8);

    const auto pixels = Pixels();
    EXPECT_EQ(Pixel(pixels, 1, 3), 0xFF202010u);  // no blending, blue kept from the clear
    EXPECT_EQ(Pixel(pixels, 9, 3), 0xFF303010u);  // blending back, colour mask untouched by Apply
}

// Apply is refused while a block records, on this device and the recording
// device alike; the recording goes on and holds none of the refused block.
TEST_F(StateTest, ApplyWhileRecordingIsRefusedAndTheRecordingGoesOn)
{
    IDirect3DStateBlock9* additive = RecordAdditiveBlending();
    ASSERT_NE(additive, nullptr);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(additive->Apply(), D3DERR_INVALIDCALL);
    // Proves that the refused Apply did not end the recording: this mask must end up in the new
    // block and not in the device.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x3);  // red and green only
    IDirect3DStateBlock9* recorded = nullptr;
    ASSERT_EQ(device->EndStateBlock(&recorded), D3D_OK);
    ASSERT_NE(recorded, nullptr);
    resources.push_back(recorded);
    DrawQuad(0);
    ASSERT_EQ(recorded->Apply(), D3D_OK);
    DrawQuad(8);
    EXPECT_EQ(At(0), kQuad);        // no blending, all channels
    // If the refused block had slipped into the recording, additive blending would be on here and
    // the pixel would read 0xFF303010.
    EXPECT_EQ(At(8), 0xFF202010u);  // still no blending, blue kept from the clear

    platform::testing::RecordingDevice other;
    ASSERT_EQ(other.BeginStateBlock(), D3D_OK);
    other.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    IDirect3DStateBlock9* blending = nullptr;
    ASSERT_EQ(other.EndStateBlock(&blending), D3D_OK);
    // Turned off so that it differs from the block's TRUE; a wrongly executed Apply would then
    // show in the check below.
    other.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ASSERT_EQ(other.BeginStateBlock(), D3D_OK);
    EXPECT_EQ(blending->Apply(), D3DERR_INVALIDCALL);
    EXPECT_EQ(other.state.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
    IDirect3DStateBlock9* empty = nullptr;
    EXPECT_EQ(other.EndStateBlock(&empty), D3D_OK);
    if (empty) empty->Release();
    // Blocks from the recording device are released by hand, because that device is a local object
    // and ends with this test.
    blending->Release();
}

TEST_F(StateTest, StateBlockKeepsItsTextureAfterTheCallerReleasedIt)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint32_t texel = 0xFF00FF00;
    // The texture is a single texel of a 32-bit format, so four bytes fill it and the row pitch
    // does not matter.
    std::memcpy(locked.pBits, &texel, 4);
    texture->UnlockRect(0);

    device->BeginStateBlock();
    // Goes into the open recording and not to the device, so from here the block has to keep the
    // texture alive.
    device->SetTexture(0, texture);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    resources.push_back(block);
    // Gives up the test's own reference. A block that stored only the pointer would apply a
    // destroyed texture below.
    texture->Release();

    block->Apply();
    // A white quad leaves the texel's colour unchanged when the two are multiplied, so the pixel
    // can be compared with the texel directly.
    DrawQuad(0, 0xFFFFFFFF);
    EXPECT_EQ(At(0), texel);
}

TEST_F(StateTest, EachStateCombinationIsCompiledOnce)
{
    DrawQuad(0);
    const std::size_t first = platform::d3d9::CompiledProgramCount(device);
    EXPECT_GE(first, 1u);
    // Only the position changes, and that must not lead to another program.
    DrawQuad(4);
    EXPECT_EQ(platform::d3d9::CompiledProgramCount(device), first);
    for (int i = 0; i < 3; ++i) {
        // Three rounds of switching add just one program in total. The comparison function stays
        // at GREATEREQUAL after the test is turned off, so the draws at 12 find the first program
        // only if an unused function does not count as a difference.
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        DrawQuad(8);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        DrawQuad(12);
    }
    EXPECT_EQ(platform::d3d9::CompiledProgramCount(device), first + 1);
}

struct LockCase {
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const LockCase& c) { return out << c.name; }
    // Offset and size are in bytes within a buffer of 256; size 0 means up to the end.
    UINT offset;
    UINT size;
    HRESULT expected;
    // Distance from the start of the buffer to the returned pointer; not read for a range that
    // must be refused.
    std::ptrdiff_t pointerOffset;
};

class VertexBufferLockTest : public DeviceTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(VertexBufferLockTest, LocksTheAskedRange)
{
    const LockCase& c = GetParam();
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Direct3D 9 allows D3DLOCK_NOOVERWRITE, used below, only on buffers created as dynamic.
    ASSERT_EQ(device->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    resources.push_back(buffer);
    void* whole = nullptr;
    // Locks everything to learn the start address, which the later pointer is measured against.
    ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK);
    void* again = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);  // already locked
    buffer->Unlock();
    // One Unlock matches the one successful Lock; the refused second Lock must not have counted.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);

    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(c.offset, c.size, &data, D3DLOCK_NOOVERWRITE), c.expected);
    if (SUCCEEDED(c.expected)) {
        // The two pointers come from separate locks, so the difference means something only while
        // the buffer keeps its memory in place, which NOOVERWRITE asks for and a discarding lock
        // would not.
        EXPECT_EQ(static_cast<BYTE*>(data) - static_cast<BYTE*>(whole), c.pointerOffset);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
    } else {
        // A refused lock must not leave a pointer that the caller could write through.
        EXPECT_EQ(data, nullptr);
    }
}

// The limits are traced against 256 bytes: 192 + 64 = 256 just fits, while 200 + 64 = 264 is
// refused and not shortened.
INSTANTIATE_TEST_SUITE_P(Ranges, VertexBufferLockTest,
                         ::testing::Values(LockCase{"Range", 64, 32, D3D_OK, 64},
                                           LockCase{"SizeZeroToTheEnd", 128, 0, D3D_OK, 128},
                                           LockCase{"EndingAtTheEnd", 192, 64, D3D_OK, 192},
                                           LockCase{"PastTheEnd", 200, 64, D3DERR_INVALIDCALL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
