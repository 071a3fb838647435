// At draw time: blending, depth, culling, colour mask, fill mode and sampler states into
// GL state, set only where GL has other values. Not here: states that change the shader.
#include "device.h"

namespace platform::d3d9 {

using namespace gl;

namespace {

GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default:  // refused by SetRenderState
        return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    // Takes D3DBLENDOP_ADD and any value not listed.
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareFunction(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    // Takes D3DCMP_ALWAYS and any value not listed, so an unknown function lets each fragment
    // pass.
    default: return GL_ALWAYS;
    }
}

GLenum AddressMode(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default:  // wrap; border and mirror once are refused by SetSamplerState
        return GL_REPEAT;
    }
}

}  // namespace

// Each block derives the wanted GL value from the render states, compares it with applied_ and
// calls GL only on a difference. applied_ must therefore change with each GL call, and only then.
void Device::ApplyFixedState()
{
    const DWORD* rs = current_.render;
    AppliedState& a = applied_;

    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (blend != a.blend) {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        a.blend = blend;
    }
    // Factors and equation are left alone while blending is off. applied_ keeps the values GL
    // really holds, so the comparison is still right when blending is turned on again.
    if (blend) {
        const GLenum source = BlendFactor(rs[D3DRS_SRCBLEND]);
        const GLenum destination = BlendFactor(rs[D3DRS_DESTBLEND]);
        if (source != a.blendSource || destination != a.blendDestination) {
            glBlendFunc(source, destination);
            a.blendSource = source;
            a.blendDestination = destination;
        }
        const GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]);
        if (equation != a.blendEquation) {
            glBlendEquation(equation);
            a.blendEquation = equation;
        }
    }

    // Without a depth buffer the test stays off whatever the state says. Any ZENABLE value other
    // than D3DZB_FALSE counts as on, D3DZB_USEW included.
    const bool depthTest = hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    if (depthTest != a.depthTest) {
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        a.depthTest = depthTest;
    }
    const GLenum depthFunc = CompareFunction(rs[D3DRS_ZFUNC]);
    if (depthFunc != a.depthFunc) {
        glDepthFunc(depthFunc);
        a.depthFunc = depthFunc;
    }
    // GL writes no depth while the depth test is disabled, so this mask matters to draws only with
    // the test on. It also governs depth clears, so code that sets it elsewhere must keep applied_
    // in step.
    const bool depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
    if (depthMask != a.depthMask) {
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        a.depthMask = depthMask;
    }

    // Front faces are Direct3D's clockwise ones (glFrontFace per target).
    GLenum cull = 0;
    // The state names the winding to remove. With clockwise faces in front, removing
    // counterclockwise ones means culling GL_BACK. Zero stands for no culling.
    if (rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        cull = GL_BACK;
    } else if (rs[D3DRS_CULLMODE] == D3DCULL_CW) {
        cull = GL_FRONT;
    }
    if (cull != a.cullFace) {
        if (cull == 0) {
            glDisable(GL_CULL_FACE);
        } else {
            // GL_CULL_FACE is enabled only when coming from no culling. Going from GL_BACK to
            // GL_FRONT needs glCullFace alone, while going from none to GL_BACK needs both calls.
            if (a.cullFace == 0) {
                glEnable(GL_CULL_FACE);
            }
            glCullFace(cull);
        }
        a.cullFace = cull;
    }

    // Only the four channel bits count, so stray higher bits cause no GL call. A mask of 0x7
    // writes red, green and blue and keeps the target's alpha.
    const DWORD colourMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    if (colourMask != a.colourMask) {
        glColorMask((colourMask & D3DCOLORWRITEENABLE_RED) != 0, (colourMask & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (colourMask & D3DCOLORWRITEENABLE_BLUE) != 0, (colourMask & D3DCOLORWRITEENABLE_ALPHA) != 0);
        a.colourMask = colourMask;
    }

    GLenum polygonMode = GL_FILL;
    if (rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME) {
        polygonMode = GL_LINE;
    } else if (rs[D3DRS_FILLMODE] == D3DFILL_POINT) {
        polygonMode = GL_POINT;
    }
    // Where the flavour has no polygon modes, neither GL nor applied_ changes, and wireframe and
    // point fill draw as filled.
    if (flavour::kPolygonModes && polygonMode != a.polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
        a.polygonMode = polygonMode;
    }
}

// Translates the filter and address states of each unit into its sampler object, whose parameters
// take precedence over those of the bound texture. Nothing is compared with applied_ here;
// PrepareDraw limits the cost by calling only when the sampler bit is dirty.
void Device::ApplySamplers()
{
    for (DWORD unit = 0; unit < kSamplerCount; ++unit) {
        const DWORD* st = current_.sampler[unit];
        // The filter values are ordered none, point, linear, anisotropic and upwards, so the
        // comparison treats anisotropic and higher filters as plain linear.
        const bool linearMin = st[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        const bool linearMag = st[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        // GL joins the minifying and mipmap filters in one value. With no mipmap filter this plain
        // one stands and only the base level is sampled. Linear minifying with a point mipmap
        // filter gives GL_LINEAR_MIPMAP_NEAREST: smooth within a level, but a hard step between
        // levels.
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (st[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (st[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(st[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(st[D3DSAMP_ADDRESSV])));
    }
}

}  // namespace platform::d3d9
