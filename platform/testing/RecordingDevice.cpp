/*
 * Stands in for Direct3D 9 in tests: fake objects write calls as readable text to a log, keep the
 * state they are given and return results a test can choose, with nothing rendered. The tables and
 * helpers at the top turn raw numbers back into Direct3D's names. FakeDirect3D makes
 * RecordingDevice objects, which make and own the textures, buffers, surfaces and state blocks
 * they hand out. Textures, buffers and blocks log through their device, so they must not outlive
 * it. Between BeginStateBlock and EndStateBlock, render, stage, sampler and texture settings go to
 * the block instead of the device.
 */
#include "RecordingDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::testing {

// Nine significant digits are enough to tell any two finite floats apart, so different values do
// not log alike: 0.1f gives 0.100000001, while 1.0f gives plain 1.
std::string FormatFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

namespace {

// The comma goes in only once something has been written, so the parts 0 and 64 give "0, 64" and
// an empty list gives an empty string.
std::string Join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

// Gives log entries their common form: the name SetTexture with the arguments 0 and null becomes
// "SetTexture(0, null)".
std::string Call(const std::string& name, std::initializer_list<std::string> args)
{
    return name + "(" + Join(args) + ")";
}

// The wide parameter takes DWORD, UINT and size_t values alike without loss, and prints them in
// decimal.
std::string N(unsigned long long value) { return std::to_string(value); }
std::string F(float value) { return FormatFloat(value); }

// --- Direct3D's values by name ---

struct Named {
    // Compared as a whole by NameIn, but used as a bit mask by FlagsIn.
    DWORD value;
    // The text comes from the # operator, which does not expand its operand, so constants that are
    // macros, such as TRUE, keep their names.
    const char* name;
};
// clang-format off
#define NAMED(x) Named{static_cast<DWORD>(x), #x}
// clang-format on

template <std::size_t n>
std::string NameIn(const Named (&table)[n], DWORD value)
{
    // The first match wins, so if two names shared a value the earlier entry would be logged.
    for (const Named& entry : table)
        if (entry.value == value) return entry.name;
    return N(value);  // a value the table does not know stays a number
}

// Set bits by name, joined by " | "; bits without a name as one hex number.
template <std::size_t n>
std::string FlagsIn(const Named (&table)[n], DWORD value, std::string out = {})
{
    // An entry counts when all its bits are set, and those bits are then removed, so what is left
    // at the end has no name. Flags 9 with kClears give "D3DCLEAR_TARGET | 0x8": the target entry
    // takes bit 1, and 8 matches nothing. Zero entries are passed over, since they would match
    // every value.
    for (const Named& entry : table) {
        if ((value & entry.value) == entry.value && entry.value != 0) {
            out += (out.empty() ? "" : " | ") + std::string(entry.name);
            value &= ~entry.value;
        }
    }
    if (value != 0) {
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%X", static_cast<unsigned>(value));
        out += (out.empty() ? "" : " | ") + std::string(rest);
    }
    // A caller that passes a starting text gets that text back alone for a value of zero; 0 is
    // written only when there is no text at all.
    return out.empty() ? "0" : out;
}

// clang-format off
const Named kRenderStates[] = {
    NAMED(D3DRS_ZENABLE), NAMED(D3DRS_FILLMODE), NAMED(D3DRS_SHADEMODE), NAMED(D3DRS_ZWRITEENABLE),
    NAMED(D3DRS_ALPHATESTENABLE), NAMED(D3DRS_LASTPIXEL), NAMED(D3DRS_SRCBLEND), NAMED(D3DRS_DESTBLEND),
    NAMED(D3DRS_CULLMODE), NAMED(D3DRS_ZFUNC), NAMED(D3DRS_ALPHAREF), NAMED(D3DRS_ALPHAFUNC),
    NAMED(D3DRS_ALPHABLENDENABLE), NAMED(D3DRS_FOGENABLE), NAMED(D3DRS_SPECULARENABLE), NAMED(D3DRS_FOGEND),
    NAMED(D3DRS_FOGDENSITY), NAMED(D3DRS_STENCILENABLE), NAMED(D3DRS_STENCILFAIL), NAMED(D3DRS_STENCILZFAIL),
    NAMED(D3DRS_STENCILPASS), NAMED(D3DRS_STENCILFUNC), NAMED(D3DRS_STENCILREF), NAMED(D3DRS_STENCILMASK),
    NAMED(D3DRS_STENCILWRITEMASK), NAMED(D3DRS_TEXTUREFACTOR), NAMED(D3DRS_CLIPPING), NAMED(D3DRS_LIGHTING),
    NAMED(D3DRS_AMBIENT), NAMED(D3DRS_COLORVERTEX), NAMED(D3DRS_LOCALVIEWER), NAMED(D3DRS_NORMALIZENORMALS),
    NAMED(D3DRS_DIFFUSEMATERIALSOURCE), NAMED(D3DRS_SPECULARMATERIALSOURCE), NAMED(D3DRS_VERTEXBLEND),
    NAMED(D3DRS_CLIPPLANEENABLE), NAMED(D3DRS_POINTSIZE), NAMED(D3DRS_POINTSIZE_MIN),
    NAMED(D3DRS_POINTSPRITEENABLE), NAMED(D3DRS_POINTSCALEENABLE), NAMED(D3DRS_POINTSCALE_A),
    NAMED(D3DRS_POINTSCALE_B), NAMED(D3DRS_POINTSCALE_C), NAMED(D3DRS_MULTISAMPLEANTIALIAS),
    NAMED(D3DRS_MULTISAMPLEMASK), NAMED(D3DRS_POINTSIZE_MAX), NAMED(D3DRS_INDEXEDVERTEXBLENDENABLE),
    NAMED(D3DRS_COLORWRITEENABLE), NAMED(D3DRS_BLENDOP), NAMED(D3DRS_POSITIONDEGREE), NAMED(D3DRS_NORMALDEGREE),
    NAMED(D3DRS_MINTESSELLATIONLEVEL), NAMED(D3DRS_MAXTESSELLATIONLEVEL), NAMED(D3DRS_ADAPTIVETESS_Z),
    NAMED(D3DRS_CCW_STENCILFAIL), NAMED(D3DRS_CCW_STENCILZFAIL), NAMED(D3DRS_CCW_STENCILPASS),
    NAMED(D3DRS_CCW_STENCILFUNC), NAMED(D3DRS_COLORWRITEENABLE1), NAMED(D3DRS_COLORWRITEENABLE2),
    NAMED(D3DRS_COLORWRITEENABLE3), NAMED(D3DRS_BLENDFACTOR), NAMED(D3DRS_SRCBLENDALPHA),
    NAMED(D3DRS_DESTBLENDALPHA), NAMED(D3DRS_BLENDOPALPHA),
};
const Named kStageStates[] = {
    NAMED(D3DTSS_COLOROP), NAMED(D3DTSS_COLORARG1), NAMED(D3DTSS_COLORARG2), NAMED(D3DTSS_ALPHAOP),
    NAMED(D3DTSS_ALPHAARG1), NAMED(D3DTSS_ALPHAARG2), NAMED(D3DTSS_TEXCOORDINDEX),
    NAMED(D3DTSS_TEXTURETRANSFORMFLAGS), NAMED(D3DTSS_COLORARG0), NAMED(D3DTSS_ALPHAARG0), NAMED(D3DTSS_RESULTARG),
};
// Not a full list: D3DSAMP_BORDERCOLOR, for one, is logged by its number, 4.
const Named kSamplerStates[] = {
    NAMED(D3DSAMP_ADDRESSU),  NAMED(D3DSAMP_ADDRESSV),  NAMED(D3DSAMP_ADDRESSW),      NAMED(D3DSAMP_MAGFILTER),
    NAMED(D3DSAMP_MINFILTER), NAMED(D3DSAMP_MIPFILTER), NAMED(D3DSAMP_MAXANISOTROPY),
};
// D3DTS_WORLD stands for world matrix 0. A transform outside the table, such as D3DTS_TEXTURE0, is
// logged as its number, 16.
const Named kTransforms[] = {NAMED(D3DTS_VIEW), NAMED(D3DTS_PROJECTION), NAMED(D3DTS_WORLD)};
const Named kPrimitives[] = {
    NAMED(D3DPT_POINTLIST),    NAMED(D3DPT_LINELIST),      NAMED(D3DPT_LINESTRIP),
    NAMED(D3DPT_TRIANGLELIST), NAMED(D3DPT_TRIANGLESTRIP), NAMED(D3DPT_TRIANGLEFAN),
};
// A format that is not listed is logged in decimal, which for a four-character code such as
// D3DFMT_DXT1 is a long number, 827611204.
const Named kFormats[] = {
    NAMED(D3DFMT_UNKNOWN),  NAMED(D3DFMT_R8G8B8),   NAMED(D3DFMT_A8R8G8B8), NAMED(D3DFMT_X8R8G8B8),
    NAMED(D3DFMT_R5G6B5),   NAMED(D3DFMT_X1R5G5B5), NAMED(D3DFMT_A1R5G5B5), NAMED(D3DFMT_A4R4G4B4),
    NAMED(D3DFMT_D24S8),    NAMED(D3DFMT_D24X8),    NAMED(D3DFMT_D16),
};
const Named kPools[] = {NAMED(D3DPOOL_DEFAULT), NAMED(D3DPOOL_MANAGED), NAMED(D3DPOOL_SYSTEMMEM),
                        NAMED(D3DPOOL_SCRATCH)};
const Named kDeviceTypes[] = {NAMED(D3DDEVTYPE_HAL), NAMED(D3DDEVTYPE_REF), NAMED(D3DDEVTYPE_SW),
                              NAMED(D3DDEVTYPE_NULLREF)};
const Named kResourceTypes[] = {NAMED(D3DRTYPE_SURFACE), NAMED(D3DRTYPE_TEXTURE), NAMED(D3DRTYPE_VERTEXBUFFER)};
const Named kBackBufferTypes[] = {NAMED(D3DBACKBUFFER_TYPE_MONO), NAMED(D3DBACKBUFFER_TYPE_LEFT),
                                  NAMED(D3DBACKBUFFER_TYPE_RIGHT)};
const Named kLightTypes[] = {NAMED(D3DLIGHT_POINT), NAMED(D3DLIGHT_SPOT), NAMED(D3DLIGHT_DIRECTIONAL)};
// Matched by exact value, so a non-zero flag other than 1 is logged as its number and not as TRUE.
const Named kBooleans[] = {NAMED(FALSE), NAMED(TRUE)};

const Named kDepthBuffers[] = {NAMED(D3DZB_FALSE), NAMED(D3DZB_TRUE)};
const Named kFillModes[] = {NAMED(D3DFILL_POINT), NAMED(D3DFILL_WIREFRAME), NAMED(D3DFILL_SOLID)};
const Named kShadeModes[] = {NAMED(D3DSHADE_FLAT), NAMED(D3DSHADE_GOURAUD)};
const Named kCullModes[] = {NAMED(D3DCULL_NONE), NAMED(D3DCULL_CW), NAMED(D3DCULL_CCW)};
const Named kVertexBlends[] = {NAMED(D3DVBF_DISABLE)};
// Operations other than KEEP come out as numbers: D3DSTENCILOP_REPLACE is logged as 3.
const Named kStencilOps[] = {NAMED(D3DSTENCILOP_KEEP)};
const Named kMaterialSources[] = {NAMED(D3DMCS_MATERIAL), NAMED(D3DMCS_COLOR1), NAMED(D3DMCS_COLOR2)};
const Named kDegrees[] = {NAMED(D3DDEGREE_LINEAR), NAMED(D3DDEGREE_CUBIC)};
const Named kBlends[] = {
    NAMED(D3DBLEND_ZERO),         NAMED(D3DBLEND_ONE),          NAMED(D3DBLEND_SRCCOLOR),
    NAMED(D3DBLEND_INVSRCCOLOR),  NAMED(D3DBLEND_SRCALPHA),     NAMED(D3DBLEND_INVSRCALPHA),
    NAMED(D3DBLEND_DESTALPHA),    NAMED(D3DBLEND_INVDESTALPHA), NAMED(D3DBLEND_DESTCOLOR),
    NAMED(D3DBLEND_INVDESTCOLOR), NAMED(D3DBLEND_SRCALPHASAT),  NAMED(D3DBLEND_BOTHSRCALPHA),
    NAMED(D3DBLEND_BOTHINVSRCALPHA), NAMED(D3DBLEND_BLENDFACTOR),
};
const Named kBlendOps[] = {NAMED(D3DBLENDOP_ADD), NAMED(D3DBLENDOP_SUBTRACT), NAMED(D3DBLENDOP_REVSUBTRACT),
                           NAMED(D3DBLENDOP_MIN), NAMED(D3DBLENDOP_MAX)};
const Named kCompares[] = {
    NAMED(D3DCMP_NEVER),   NAMED(D3DCMP_LESS),     NAMED(D3DCMP_EQUAL),        NAMED(D3DCMP_LESSEQUAL),
    NAMED(D3DCMP_GREATER), NAMED(D3DCMP_NOTEQUAL), NAMED(D3DCMP_GREATEREQUAL), NAMED(D3DCMP_ALWAYS),
};
const Named kStageOps[] = {
    NAMED(D3DTOP_DISABLE),   NAMED(D3DTOP_SELECTARG1), NAMED(D3DTOP_SELECTARG2),  NAMED(D3DTOP_MODULATE),
    NAMED(D3DTOP_MODULATE2X), NAMED(D3DTOP_MODULATE4X), NAMED(D3DTOP_ADD),        NAMED(D3DTOP_ADDSIGNED),
    NAMED(D3DTOP_ADDSIGNED2X), NAMED(D3DTOP_SUBTRACT),  NAMED(D3DTOP_ADDSMOOTH),  NAMED(D3DTOP_BLENDDIFFUSEALPHA),
};
// Sources are numbers within D3DTA_SELECTMASK, not flags, and D3DTA_DIFFUSE is 0, so they are
// looked up whole.
const Named kArgumentSources[] = {NAMED(D3DTA_DIFFUSE),  NAMED(D3DTA_CURRENT), NAMED(D3DTA_TEXTURE),
                                  NAMED(D3DTA_TFACTOR),  NAMED(D3DTA_SPECULAR), NAMED(D3DTA_TEMP),
                                  NAMED(D3DTA_CONSTANT)};
// Modifiers lie above that mask and can be combined, so they go through FlagsIn.
const Named kArgumentModifiers[] = {NAMED(D3DTA_COMPLEMENT), NAMED(D3DTA_ALPHAREPLICATE)};
const Named kTextureTransforms[] = {NAMED(D3DTTFF_DISABLE)};
const Named kAddressModes[] = {NAMED(D3DTADDRESS_WRAP), NAMED(D3DTADDRESS_MIRROR), NAMED(D3DTADDRESS_CLAMP),
                               NAMED(D3DTADDRESS_BORDER), NAMED(D3DTADDRESS_MIRRORONCE)};
const Named kFilters[] = {NAMED(D3DTEXF_NONE), NAMED(D3DTEXF_POINT), NAMED(D3DTEXF_LINEAR),
                          NAMED(D3DTEXF_ANISOTROPIC)};

// From here to kBehaviours the values are bit masks, written out by FlagsIn.
const Named kColourWrites[] = {NAMED(D3DCOLORWRITEENABLE_RED), NAMED(D3DCOLORWRITEENABLE_GREEN),
                               NAMED(D3DCOLORWRITEENABLE_BLUE), NAMED(D3DCOLORWRITEENABLE_ALPHA)};
const Named kUsages[] = {NAMED(D3DUSAGE_RENDERTARGET), NAMED(D3DUSAGE_DEPTHSTENCIL), NAMED(D3DUSAGE_WRITEONLY),
                         NAMED(D3DUSAGE_POINTS), NAMED(D3DUSAGE_DYNAMIC),
                         NAMED(D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)};
const Named kLocks[] = {NAMED(D3DLOCK_READONLY), NAMED(D3DLOCK_NOOVERWRITE), NAMED(D3DLOCK_DISCARD)};
const Named kClears[] = {NAMED(D3DCLEAR_TARGET), NAMED(D3DCLEAR_ZBUFFER), NAMED(D3DCLEAR_STENCIL)};
// Other creation flags stay in hex: hardware processing together with D3DCREATE_MULTITHREADED
// gives "D3DCREATE_HARDWARE_VERTEXPROCESSING | 0x4".
const Named kBehaviours[] = {NAMED(D3DCREATE_SOFTWARE_VERTEXPROCESSING), NAMED(D3DCREATE_HARDWARE_VERTEXPROCESSING)};
// Positions are codes in a shared field, so they are compared whole: D3DFVF_XYZB1 is 6, which bit
// tests would read as XYZ and XYZRHW together.
const Named kVertexPositions[] = {NAMED(D3DFVF_XYZ), NAMED(D3DFVF_XYZRHW)};
const Named kVertexParts[] = {NAMED(D3DFVF_NORMAL), NAMED(D3DFVF_PSIZE), NAMED(D3DFVF_DIFFUSE),
                              NAMED(D3DFVF_SPECULAR)};
// The count is a number held in bits 8 to 11. Three sets are 0x300, which bit tests would take for
// TEX1 and TEX2 together; NameIn logs it as 768.
const Named kTextureCounts[] = {NAMED(D3DFVF_TEX1), NAMED(D3DFVF_TEX2)};
#undef NAMED
// clang-format on

// A float held in a DWORD, as the shortest text that reads back the same.
std::string FloatState(DWORD bits)
{
    float value;
    // memcpy reads the bits as a float without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&value, &bits, sizeof value);
    char text[32];
    // Tries one digit, then two and so on, and stops at the first text that parses back to the
    // same float: 64 fails as 6e+01 and passes as 64. Nine digits suffice for a finite float. A
    // NaN never compares equal, so it runs through all nine rounds and keeps the last text.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::string out = text;
    // Text made of digits alone gets .0 so that it reads as a C++ float literal: 64 becomes 64.0f,
    // while 0.5 and 1e+02 only gain the f. The n in the set keeps inf and nan from getting .0.
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out + "f";
}

// Leading zeros keep alpha, red, green and blue in fixed places: opaque black is 0xFF000000 and
// blue with zero alpha is 0x000000FF.
std::string Colour(D3DCOLOR colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(colour));
    return text;
}

// Splits the code into position, texture count and the remaining flags, names each in its own way
// and joins the texts. 0x144 has position 4, count 0x100 and 0x40 left over, which gives
// "D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1".
std::string Fvf(DWORD fvf)
{
    const DWORD position = fvf & 0x00E;  // the position bits without D3DFVF_XYZW
    const DWORD texCount = fvf & D3DFVF_TEXCOUNT_MASK;
    // The position name is the starting text, so it comes first. With no position the text starts
    // empty, because NameIn would otherwise put a 0 in front of the flags.
    std::string out = FlagsIn(kVertexParts, fvf & ~(position | texCount),
                              position ? NameIn(kVertexPositions, position) : std::string());
    // FlagsIn answers 0 when there is neither a position nor a flag; that 0 is dropped once a
    // texture count follows, so 0x100 alone gives "D3DFVF_TEX1".
    if (texCount) out = (out == "0" ? "" : out + " | ") + NameIn(kTextureCounts, texCount);
    return out;
}

// The state decides how its value is read, since the same DWORD may be an enum, a mask, a colour,
// the bits of a float or a boolean: 1 is D3DZB_TRUE for D3DRS_ZENABLE but D3DBLEND_ZERO for
// D3DRS_SRCBLEND. A state added to kRenderStates needs a case here as well, or its value is logged
// in decimal.
std::string RenderStateValue(DWORD state, DWORD value)
{
    switch (state) {
    case D3DRS_ZENABLE: return NameIn(kDepthBuffers, value);
    case D3DRS_FILLMODE: return NameIn(kFillModes, value);
    case D3DRS_SHADEMODE: return NameIn(kShadeModes, value);
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA: return NameIn(kBlends, value);
    case D3DRS_CULLMODE: return NameIn(kCullModes, value);
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
    case D3DRS_CCW_STENCILFUNC: return NameIn(kCompares, value);
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS: return NameIn(kStencilOps, value);
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE: return NameIn(kMaterialSources, value);
    case D3DRS_VERTEXBLEND: return NameIn(kVertexBlends, value);
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA: return NameIn(kBlendOps, value);
    case D3DRS_POSITIONDEGREE:
    case D3DRS_NORMALDEGREE: return NameIn(kDegrees, value);
    // Channel masks: 7 gives the red, green and blue names joined by " | ", and 0 gives 0.
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: return FlagsIn(kColourWrites, value);
    case D3DRS_AMBIENT:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_BLENDFACTOR: return Colour(value);
    // These states carry a float's bits in the DWORD: 0x3F800000 is logged as 1.0f.
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_MINTESSELLATIONLEVEL:
    case D3DRS_MAXTESSELLATIONLEVEL:
    case D3DRS_ADAPTIVETESS_Z: return FloatState(value);
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_INDEXEDVERTEXBLENDENABLE: return NameIn(kBooleans, value);
    default: return N(value);  // references, masks, clip planes
    }
}

// Names the source by value and the modifiers by bit. 0x12 has source 2 and modifier 0x10, which
// gives "D3DTA_TEXTURE | D3DTA_COMPLEMENT". The source name is passed as the starting text, so
// D3DTA_DIFFUSE, which is 0, still appears by name.
std::string StageArgument(DWORD arg)
{
    return FlagsIn(kArgumentModifiers, arg & ~DWORD(D3DTA_SELECTMASK),
                   NameIn(kArgumentSources, arg & D3DTA_SELECTMASK));
}

std::string StageStateValue(DWORD type, DWORD value)
{
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP: return NameIn(kStageOps, value);
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_RESULTARG: return StageArgument(value);
    // The table knows only the disabled setting; D3DTTFF_COUNT2 is logged as 2.
    case D3DTSS_TEXTURETRANSFORMFLAGS: return NameIn(kTextureTransforms, value);
    default: return N(value);  // the texture coordinate index
    }
}

std::string SamplerStateValue(DWORD type, DWORD value)
{
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return NameIn(kAddressModes, value);
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER: return NameIn(kFilters, value);
    // Reached by the anisotropy limit and by sampler states that have no table of values.
    default: return N(value);
    }
}

}  // namespace

// --- vertex buffer ---

RecordingVertexBuffer::RecordingVertexBuffer(RecordingDevice& d, UINT len, DWORD u, DWORD f, D3DPOOL p)
    : device(d), length(len), usage(u), fvf(f), pool(p), bytes(len, 0)
{
}

// Logged before the checks, so a refused lock shows in the log too. The pointer given out leads
// straight into the buffer's bytes, so what the caller writes there is what DrawPrimitive later
// copies.
HRESULT RecordingVertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags)
{
    if (device.logging)
        device.Log(name + ".Lock(" + Join({N(offsetToLock), N(sizeToLock), FlagsIn(kLocks, flags)}) + ")");
    // The offset is checked first, which keeps length - offsetToLock from wrapping below zero;
    // comparing the sum of offset and size could overflow instead. With a length of 64, offset 48
    // and size 32 are refused because only 16 bytes are left.
    if (lockFails || offsetToLock > length || sizeToLock > length - offsetToLock) {
        if (data) *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // A flag and not a count: one Unlock clears it however many locks came before.
    locked = true;
    *data = bytes.data() + offsetToLock;
    return S_OK;
}

HRESULT RecordingVertexBuffer::Unlock()
{
    if (device.logging) device.Log(name + ".Unlock()");
    locked = false;
    return S_OK;
}

// --- texture ---

RecordingTexture::RecordingTexture(RecordingDevice& d, UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p)
    : device(d), width(w), height(h), levels(l), usage(u), format(f), pool(p)
{
    // BytesPerTexel reads the format, so this has to follow the initialiser list. The device's
    // padding makes the pitch longer than the packed row: width 10 at 2 bytes with a padding of 12
    // gives 32, and code that steps by 20 would land in the wrong place.
    pitch = static_cast<INT>(width * BytesPerTexel() + d.texturePitchPadding);
    bytes.assign(static_cast<size_t>(pitch) * height, 0);
    // 0 levels: the whole chain, as Direct3D 9 makes it.
    UINT levelWidth = width;
    UINT levelHeight = height;
    // Halves each side until it is 1 and then keeps it there. An 8x2 texture with 0 levels gets
    // 4x1, 2x1 and 1x1; with 2 levels it gets 4x1 alone, since level 0 lives in the main byte
    // array.
    for (UINT level = 1; levels == 0 ? (levelWidth > 1 || levelHeight > 1) : level < levels; ++level) {
        levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
        // Lower levels are packed, without the padding of level 0. LockRect works out the same row
        // size for their pitch, so the two must change together.
        lowerLevels.push_back({levelWidth, levelHeight,
                               std::vector<BYTE>(static_cast<size_t>(levelWidth) * levelHeight * BytesPerTexel(), 0)});
    }
}

// A format that is not listed counts as four bytes, so one of another size needs its own case, or
// the storage and pitch come out wrong for it.
UINT RecordingTexture::BytesPerTexel() const
{
    switch (format) {
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_D16: return 2;
    case D3DFMT_R8G8B8: return 3;
    default: return 4;
    }
}

// The rectangle is ignored: the pointer is to the first texel of the level, whatever part was
// asked for. On failure lockedRect is left as it was.
HRESULT RecordingTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT*, DWORD flags)
{
    device.Log(name + ".LockRect(" + Join({N(level), FlagsIn(kLocks, flags)}) + ")");
    // lowerLevels leaves out level 0, so its size is also the highest valid level: with three
    // lower levels, 0 to 3 are accepted.
    if (lockFails || level > lowerLevels.size()) return D3DERR_INVALIDCALL;
    locked = true;
    if (level == 0) {
        lockedRect->Pitch = pitch;
        lockedRect->pBits = bytes.data();
    } else {
        Level& lower = lowerLevels[level - 1];
        lockedRect->Pitch = static_cast<INT>(lower.width * BytesPerTexel());
        lockedRect->pBits = lower.bytes.data();
    }
    return S_OK;
}

HRESULT RecordingTexture::UnlockRect(UINT level)
{
    device.Log(name + ".UnlockRect(" + N(level) + ")");
    // One flag serves the whole texture, so unlocking any level clears it.
    locked = false;
    return S_OK;
}

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* out)
{
    *out = desc;
    return S_OK;
}

// A surface is made from a description alone and gives no access to pixels, so both lock calls are
// refused.
HRESULT RecordingSurface::LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) { return D3DERR_INVALIDCALL; }

HRESULT RecordingSurface::UnlockRect() { return D3DERR_INVALIDCALL; }

// --- state block ---

HRESULT RecordingStateBlock::Capture()
{
    device.Log(name + ".Capture()");
    // The block's own keys decide what is read, so a state that was not set during recording is
    // not picked up. Looking up a key the device does not hold yet adds it there with a zero
    // value.
    for (auto& [key, value] : recorded.renderStates) value = device.state.renderStates[key];
    for (auto& [key, value] : recorded.stageStates) value = device.state.stageStates[key];
    for (auto& [key, value] : recorded.samplerStates) value = device.state.samplerStates[key];
    for (auto& [key, value] : recorded.textures) value = device.state.textures[key];
    return S_OK;
}

HRESULT RecordingStateBlock::Apply()
{
    device.Log(name + ".Apply()");
    // Refused while a block is being recorded; the check comes before the loops, so no state has
    // changed by then.
    if (device.recording) return D3DERR_INVALIDCALL;
    // Writes the device's state directly instead of calling the setters, so the log shows one
    // Apply line and not a line for each state.
    for (const auto& [key, value] : recorded.renderStates) device.state.renderStates[key] = value;
    for (const auto& [key, value] : recorded.stageStates) device.state.stageStates[key] = value;
    for (const auto& [key, value] : recorded.samplerStates) device.state.samplerStates[key] = value;
    for (const auto& [key, value] : recorded.textures) device.state.textures[key] = value;
    return S_OK;
}

// --- device ---

RecordingDevice::RecordingDevice() : direct3d_(std::make_unique<FakeDirect3D>())
{
    name = "device";
    // The same values as in FakeDirect3D's constructor, so both ways of asking for the caps agree
    // until a test changes one of them.
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxPointSize = 255.0f;
    // Tells it apart in name from a FakeDirect3D made elsewhere, which is called d3d.
    direct3d_->name = "d3d1";
    // Direct3D 9's initial values of the states the system saves and restores.
    state.renderStates = {{D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_FILLMODE, D3DFILL_SOLID},
                          {D3DRS_ZWRITEENABLE, TRUE},       {D3DRS_ALPHATESTENABLE, FALSE},
                          {D3DRS_SRCBLEND, D3DBLEND_ONE},   {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                          {D3DRS_CULLMODE, D3DCULL_CCW},    {D3DRS_ALPHAREF, 0},
                          {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_ALPHABLENDENABLE, FALSE},
                          {D3DRS_LIGHTING, TRUE},           {D3DRS_COLORWRITEENABLE, 15}};
}

// Defined here, where FakeDirect3D and the object classes are complete types, as unique_ptr needs
// in order to delete them.
RecordingDevice::~RecordingDevice() = default;

// Compares leading text only and keeps the order of the log. The prefix "SetTexture" also matches
// SetTextureStageState; with the bracket, "SetTexture(", it picks out the one method.
std::vector<std::string> RecordingDevice::Filter(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const auto& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    return out;
}

std::string RecordingDevice::NameOf(const void* object) const
{
    if (!object) return "null";
    // Each object is cast to its interface before the comparison: a void pointer holds the address
    // of the type it was made from, and the address of a base can differ from that of the whole
    // object.
    for (const auto& vb : vertexBuffers)
        if (static_cast<const IDirect3DVertexBuffer9*>(vb.get()) == object) return vb->name;
    // SetTexture passes the base interface, while CreateTexture gives out the derived one, so both
    // addresses are tried.
    for (const auto& tex : textures) {
        if (static_cast<const IDirect3DTexture9*>(tex.get()) == object ||
            static_cast<const IDirect3DBaseTexture9*>(tex.get()) == object)
            return tex->name;
    }
    for (const auto& sb : stateBlocks)
        if (static_cast<const IDirect3DStateBlock9*>(sb.get()) == object) return sb->name;
    // Present and SetPixelShader also pass rectangles, windows and shaders here. These are not
    // looked up, so their log shows only whether the argument was null or not.
    return "?";
}

HRESULT RecordingDevice::GetDirect3D(IDirect3D9** direct3d)
{
    Log("GetDirect3D()");
    if (FAILED(getDirect3DResult)) {
        *direct3d = nullptr;
        return getDirect3DResult;
    }
    // Copied at each call, so a result set on the device afterwards reaches the Direct3D object
    // only with the next GetDirect3D.
    direct3d_->checkDeviceFormatResult = checkDeviceFormatResult;
    // As in Direct3D 9, the caller receives a reference it has to release; direct3d_ goes on
    // holding the object.
    direct3d_->AddRef();
    *direct3d = direct3d_.get();
    return S_OK;
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* out)
{
    Log("GetDeviceCaps()");
    *out = caps;
    return S_OK;
}

HRESULT RecordingDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    Log(Call("GetDisplayMode", {N(swapChain)}));
    *mode = displayMode;
    return S_OK;
}

HRESULT RecordingDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    Log(Call("GetRenderTarget", {N(index)}));
    if (FAILED(getRenderTargetResult)) {
        *surface = nullptr;
        return getRenderTargetResult;
    }
    *surface = NewTargetSurface("rt");
    return S_OK;
}

// The swap chain, index and type are logged but have no effect on the surface that comes back.
HRESULT RecordingDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                       IDirect3DSurface9** surface)
{
    Log(Call("GetBackBuffer", {N(swapChain), N(backBuffer), NameIn(kBackBufferTypes, type)}));
    *surface = NewTargetSurface("bb");
    return S_OK;
}

// Makes a new surface at each call, even for the same target, so two results cannot be compared by
// pointer. The surfaces list owns it, and the caller's pointer is good for as long as the list
// holds it.
IDirect3DSurface9* RecordingDevice::NewTargetSurface(const char* prefix)
{
    D3DSURFACE_DESC desc{};
    desc.Format = renderTargetFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    // The size is taken from the viewport, so after SetViewport the next surface has the new size.
    desc.Width = viewport.Width;
    desc.Height = viewport.Height;
    surfaces.push_back(std::make_unique<RecordingSurface>(desc));
    // Counted after the push, with one count for both prefixes: a render target followed by a back
    // buffer gives rt1 and bb2.
    surfaces.back()->name = prefix + N(surfaces.size());
    return surfaces.back().get();
}

// Refuses every time, so a read-back in the manner of ReadBackThroughSurface ends here with
// D3DERR_NOTAVAILABLE and no pixels.
HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DSurface9** surface, HANDLE*)
{
    Log(Call("CreateOffscreenPlainSurface", {N(width), N(height), NameIn(kFormats, format), NameIn(kPools, pool)}));
    *surface = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT RecordingDevice::GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*)
{
    Log("GetRenderTargetData()");
    return D3DERR_NOTAVAILABLE;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* out)
{
    Log("GetViewport()");
    *out = viewport;
    return S_OK;
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* v)
{
    Log(Call("SetViewport", {N(v->X), N(v->Y), N(v->Width), N(v->Height), F(v->MinZ), F(v->MaxZ)}));
    viewport = *v;
    return S_OK;
}

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*)
{
    Log(Call("CreateTexture", {N(width), N(height), N(levels), FlagsIn(kUsages, usage), NameIn(kFormats, format),
                               NameIn(kPools, pool)}));
    // A refused creation is logged but adds no texture and so uses up no number: after tex1 and a
    // failure, the next success is tex2.
    if (FAILED(createTextureResult)) {
        *texture = nullptr;
        return createTextureResult;
    }
    // The list holds pointers, so its growth does not move the textures and those handed out
    // earlier stay where they are.
    textures.push_back(std::make_unique<RecordingTexture>(*this, width, height, levels, usage, format, pool));
    textures.back()->name = "tex" + N(textures.size());
    *texture = textures.back().get();
    return S_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvfCode, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** vertexBuffer, HANDLE*)
{
    Log(Call("CreateVertexBuffer", {N(length), FlagsIn(kUsages, usage), Fvf(fvfCode), NameIn(kPools, pool)}));
    if (FAILED(createVertexBufferResult)) {
        *vertexBuffer = nullptr;
        return createVertexBufferResult;
    }
    vertexBuffers.push_back(std::make_unique<RecordingVertexBuffer>(*this, length, usage, fvfCode, pool));
    vertexBuffers.back()->name = "vb" + N(vertexBuffers.size());
    *vertexBuffer = vertexBuffers.back().get();
    return S_OK;
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    // The log gives the number of rectangles but not where they lie. Unlike drawing, clearing is
    // accepted outside a scene.
    Log(Call("Clear", {N(count), FlagsIn(kClears, flags), Colour(colour), F(z), N(stencil)}));
    return S_OK;
}

// Scenes refuse what Direct3D 9 refuses: nesting, ending none, presenting
// inside one and drawing outside one.
HRESULT RecordingDevice::BeginScene()
{
    // Logged before the check, so a refused call appears in the log like an accepted one.
    Log("BeginScene()");
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return S_OK;
}

HRESULT RecordingDevice::EndScene()
{
    Log("EndScene()");
    if (!inScene) return D3DERR_INVALIDCALL;
    inScene = false;
    return S_OK;
}

HRESULT RecordingDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion)
{
    Log(Call("Present", {NameOf(sourceRect), NameOf(destRect), NameOf(destWindow), NameOf(dirtyRegion)}));
    return inScene ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix)
{
    std::string values;
    for (int i = 0; i < 16; ++i) {
        if (i) values += ' ';
        // Goes row by row: i = 6 is m[1][2]. Spaces part the values, so the matrix stays one
        // argument among the commas.
        values += F(matrix->m[i / 4][i % 4]);
    }
    Log(Call("SetTransform", {NameIn(kTransforms, which), values}));
    // Stored on the device even while a state block is being recorded; only render, stage and
    // sampler states and textures are diverted to the block.
    transforms[which] = *matrix;
    return S_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    // The log names only the kind of light; its other values are found in the stored copy.
    Log(Call("SetLight", {N(index), NameIn(kLightTypes, light->Type)}));
    lights[index] = *light;
    return S_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable)
{
    Log(Call("LightEnable", {N(index), NameIn(kBooleans, static_cast<DWORD>(enable))}));
    lightEnabled[index] = enable;
    return S_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE which, DWORD value)
{
    // The arguments would be turned into text before Log is even entered, so the test here is what
    // saves that work when logging is off.
    if (logging) Log(Call("SetRenderState", {NameIn(kRenderStates, which), RenderStateValue(which, value)}));
    // During recording the value goes to the block and the device's own state stays as it was, as
    // in Direct3D 9, where the setting takes effect only through Apply.
    if (recording) recording->recorded.renderStates[which] = value;
    else state.renderStates[which] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (logging)
        Log(Call("SetTextureStageState", {N(stage), NameIn(kStageStates, type), StageStateValue(type, value)}));
    // Stage and type together form the key, so the same state on two stages is kept apart.
    if (recording) recording->recorded.stageStates[{stage, type}] = value;
    else state.stageStates[{stage, type}] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Log(Call("SetSamplerState", {N(sampler), NameIn(kSamplerStates, type), SamplerStateValue(type, value)}));
    if (recording) recording->recorded.samplerStates[{sampler, type}] = value;
    else state.samplerStates[{sampler, type}] = value;
    return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (logging) Log(Call("SetTexture", {N(stage), NameOf(texture)}));
    if (recording) recording->recorded.textures[stage] = texture;
    else state.textures[stage] = texture;
    return S_OK;
}

HRESULT RecordingDevice::SetFVF(DWORD fvfCode)
{
    if (logging) Log(Call("SetFVF", {Fvf(fvfCode)}));
    fvf = fvfCode;
    return S_OK;
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vertexBuffer, UINT offsetInBytes,
                                         UINT stride)
{
    if (logging) Log(Call("SetStreamSource", {N(stream), NameOf(vertexBuffer), N(offsetInBytes), N(stride)}));
    // Kept for DrawPrimitive, which needs the buffer, offset and stride to find the vertices.
    streamSource = vertexBuffer;
    streamOffset = offsetInBytes;
    streamStride = stride;
    return S_OK;
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Log(Call("SetPixelShader", {NameOf(shader)}));
    return S_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    // With logging off only the scene rule is applied: neither a log line nor an entry in draws is
    // made.
    if (!logging) return inScene ? S_OK : D3DERR_INVALIDCALL;
    Log(Call("DrawPrimitive", {NameIn(kPrimitives, type), N(startVertex), N(primitiveCount)}));
    if (!inScene) return D3DERR_INVALIDCALL;  // logged, but nothing is drawn
    Draw draw{type, startVertex, primitiveCount, {}};
    // One vertex per primitive suits a point list; triangle and line lists take three and two.
    UINT vertexCount = primitiveCount;
    if (type == D3DPT_TRIANGLELIST) vertexCount = primitiveCount * 3;
    else if (type == D3DPT_LINELIST) vertexCount = primitiveCount * 2;
    // The bound buffer is looked up among the device's own, since its interface pointer gives no
    // direct access to the bytes. With no buffer bound or a zero stride, nothing is copied.
    for (const auto& vb : vertexBuffers) {
        if (static_cast<IDirect3DVertexBuffer9*>(vb.get()) != streamSource || streamStride == 0) continue;
        // With stream offset 32, stride 16 and start vertex 4, the range begins at 32 + 64 = 96;
        // two triangles are six vertices, so it ends at 96 + 96 = 192.
        const size_t begin = streamOffset + static_cast<size_t>(startVertex) * streamStride;
        const size_t end = begin + static_cast<size_t>(vertexCount) * streamStride;
        // The bytes are copied, so a later write to the buffer leaves this draw as it was. A range
        // past the end of the buffer is not copied at all, and the draw is still recorded, with no
        // vertices.
        if (end <= vb->bytes.size()) draw.vertices.assign(vb->bytes.begin() + begin, vb->bytes.begin() + end);
    }
    draws.push_back(std::move(draw));
    return S_OK;
}

HRESULT RecordingDevice::BeginStateBlock()
{
    Log("BeginStateBlock()");
    // Recordings cannot nest. The check comes before the push, so a refused call makes no block
    // and uses up no number.
    if (recording) return D3DERR_INVALIDCALL;
    stateBlocks.push_back(std::make_unique<RecordingStateBlock>(*this));
    stateBlocks.back()->name = "sb" + N(stateBlocks.size());
    // Only borrowed: stateBlocks owns the block, before and after EndStateBlock hands it out.
    recording = stateBlocks.back().get();
    return S_OK;
}

HRESULT RecordingDevice::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    Log("EndStateBlock()");
    if (!recording) {
        *stateBlock = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *stateBlock = recording;
    // Sends the setters back to the device's state and lets Apply work again.
    recording = nullptr;
    return S_OK;
}

// --- Direct3D ---

FakeDirect3D::FakeDirect3D()
{
    name = "d3d";
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxPointSize = 255.0f;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* out)
{
    log.push_back(Call("GetDeviceCaps", {N(adapter), NameIn(kDeviceTypes, deviceType)}));
    *out = caps;
    // Caps are the same for all adapters and types; these two fields are overwritten so that the
    // answer matches the question.
    out->DeviceType = deviceType;
    out->AdapterOrdinal = adapter;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    log.push_back(Call("CheckDeviceFormat",
                       {N(adapter), NameIn(kDeviceTypes, deviceType), NameIn(kFormats, adapterFormat),
                        FlagsIn(kUsages, usage), NameIn(kResourceTypes, resourceType), NameIn(kFormats, checkFormat)}));
    // One answer serves all queries; which formats were asked about can be seen in the log.
    return checkDeviceFormatResult;
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND, DWORD behaviourFlags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    log.push_back(Call("CreateDevice",
                       {N(adapter), NameIn(kDeviceTypes, deviceType), FlagsIn(kBehaviours, behaviourFlags),
                        NameIn(kFormats, parameters->AutoDepthStencilFormat)}));
    // Copied before the failure check, so the parameters of refused attempts are kept as well, in
    // the order they were tried.
    presentationParameters.push_back(*parameters);
    if (createDeviceFailures != 0) {
        // A positive count is used up one call at a time, a negative one is never changed and so
        // fails for good. With 2, two calls are refused and the third makes a device, leaving
        // three sets of parameters and one device.
        if (createDeviceFailures > 0) --createDeviceFailures;
        *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    // The new device has a Direct3D object of its own, and its GetDirect3D returns that one, with
    // a separate log, rather than this object.
    devices.push_back(std::make_unique<RecordingDevice>());
    *device = devices.back().get();
    return S_OK;
}

}  // namespace platform::testing
