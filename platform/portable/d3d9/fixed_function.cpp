/*
 * Generates and caches the GL programs that stand in for Direct3D's fixed-function pipeline. The
 * device states and vertex layout are packed into a ShaderKey, the two source functions turn that
 * key alone into GLSL, and ProgramCache compiles and links each key once. Anything that changes
 * the shader text must therefore be in the key, while plain values such as matrices, sizes and the
 * alpha reference go in as uniforms. The device asks the cache for a program, puts it in use and
 * then fills the uniforms through the stored locations.
 */
#include "fixed_function.h"

#include "gl_flavour.h"

#include <cstdio>
#include <vector>

namespace platform::d3d9 {

namespace {

// Bit positions of the parts of a ShaderKey.
constexpr int kPretransformedBit = 0;
// The parts must not overlap: flags take bits 0 to 7, the alpha function 8 to 11, and six 8-bit
// fields run from 12 to 59. kFlippedSpriteKey shares the same key, so a new part must avoid its
// bit as well.
constexpr int kDiffuseBit = 1;
constexpr int kTexCoordBit = 2;
constexpr int kPointsBit = 3;
constexpr int kSpriteBit = 4;
constexpr int kScaleBit = 5;
constexpr int kTextureBit = 6;
constexpr int kAlphaTestBit = 7;
constexpr int kAlphaFuncShift = 8;  // 4 bits
constexpr int kColorOpShift = 12;   // 8 bits each from here on
constexpr int kColorArg1Shift = 20;
constexpr int kColorArg2Shift = 28;
constexpr int kAlphaOpShift = 36;
constexpr int kAlphaArg1Shift = 44;
constexpr int kAlphaArg2Shift = 52;

bool Bit(ShaderKey key, int bit) { return (key >> bit) & 1u; }
// The inverse of Put for the same shift and width. The width must stay below 32, as the mask is
// made by shifting a 32-bit one.
DWORD Field(ShaderKey key, int shift, int width) { return DWORD((key >> shift) & ((1u << width) - 1)); }
// The value is cut to its width first, so it cannot spill into a neighbouring field, and widened
// to ShaderKey before the shift, since shifts such as 52 go past a DWORD. Put(4, 12, 8) gives
// 0x4000, from which Field(key, 12, 8) reads 4 again.
ShaderKey Put(DWORD value, int shift, int width) { return ShaderKey(value & ((1u << width) - 1)) << shift; }

// One texture-stage argument as a vec4 expression. At stage 0 the current
// colour is the diffuse colour.
std::string ArgumentExpression(DWORD arg)
{
    std::string value;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: value = "tex"; break;
    case D3DTA_TFACTOR: value = "u_textureFactor"; break;
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT: value = "diffuse"; break;
    default:
        value = "vec4(0.0)";  // specular, temporary and constant are not fed
        break;
    }
    // The modifiers wrap the chosen source one after the other. A texture argument with both
    // becomes vec4((vec4(1.0) - tex).a), one minus the texture's alpha in all four channels.
    if (arg & D3DTA_COMPLEMENT) {
        value = "(vec4(1.0) - " + value + ")";
    }
    if (arg & D3DTA_ALPHAREPLICATE) {
        value = "vec4(" + value + ".a)";
    }
    return value;
}

// Builds the expression for one operation on whole vec4 values; the caller picks .rgb or .a.
// Compound results are in parentheses so that this suffix applies to all of them. Modulate2x of
// texture and diffuse gives (tex * diffuse * 2.0). Results may leave the range 0 to 1, and the
// caller clamps them.
std::string OperationExpression(DWORD op, DWORD arg1, DWORD arg2)
{
    const std::string a = ArgumentExpression(arg1);
    const std::string b = ArgumentExpression(arg2);
    switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE2X: return "(" + a + " * " + b + " * 2.0)";
    case D3DTOP_MODULATE4X: return "(" + a + " * " + b + " * 4.0)";
    case D3DTOP_ADD: return "(" + a + " + " + b + ")";
    case D3DTOP_ADDSIGNED: return "(" + a + " + " + b + " - 0.5)";
    case D3DTOP_ADDSIGNED2X: return "((" + a + " + " + b + " - 0.5) * 2.0)";
    case D3DTOP_SUBTRACT: return "(" + a + " - " + b + ")";
    case D3DTOP_ADDSMOOTH: return "(" + a + " + " + b + " - " + a + " * " + b + ")";
    default:  // modulate, and what this pipeline does not know
        return "(" + a + " * " + b + ")";
    }
}

// The text relies on alpha8, a local that FragmentShaderSource declares just before using it, and
// on the uniform u_alphaReference. It states when a fragment passes, so the caller negates it to
// discard.
const char* AlphaComparison(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "alpha8 < u_alphaReference";
    case D3DCMP_EQUAL: return "alpha8 == u_alphaReference";
    case D3DCMP_LESSEQUAL: return "alpha8 <= u_alphaReference";
    case D3DCMP_GREATER: return "alpha8 > u_alphaReference";
    case D3DCMP_NOTEQUAL: return "alpha8 != u_alphaReference";
    case D3DCMP_GREATEREQUAL: return "alpha8 >= u_alphaReference";
    default: return "true";
    }
}

// Returns 0 on failure, a name GL never gives to a shader, after printing the log and the source.
// On success the caller owns the shader and must delete it.
GLuint CompileStage(GLenum type, const std::string& source)
{
    GLuint shader = gl::glCreateShader(type);
    const char* text = source.c_str();
    gl::glShaderSource(shader, 1, &text, nullptr);
    gl::glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "Direct3D 9 over OpenGL: shader does not compile: %s\n%s\n", log, text);
        gl::glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Records only states that change the shader text and leaves parts without effect at zero, so that
// draws differing only in ignored states share one program. Only stage 0 is read.
ShaderKey MakeShaderKey(const DeviceStates& states, const VertexLayout& layout, bool points, bool textureBound)
{
    const DWORD* stage0 = states.stage[0];
    ShaderKey key = 0;
    key |= Put(layout.pretransformed, kPretransformedBit, 1);
    key |= Put(layout.diffuseOffset >= 0, kDiffuseBit, 1);
    key |= Put(layout.texCoordOffset >= 0, kTexCoordBit, 1);
    // Sprite and scale settings count for points alone. Triangles drawn with point sprites enabled
    // keep the same key as without.
    if (points) {
        key |= Put(1, kPointsBit, 1);
        key |= Put(states.render[D3DRS_POINTSPRITEENABLE] != 0, kSpriteBit, 1);
        // Distance scaling needs a position that the world-view matrix can take to eye space;
        // pretransformed vertices are already in screen pixels.
        key |= Put(!layout.pretransformed && states.render[D3DRS_POINTSCALEENABLE] != 0, kScaleBit, 1);
    }
    key |= Put(textureBound, kTextureBit, 1);
    const DWORD alphaFunc = states.render[D3DRS_ALPHAFUNC];
    // An alpha test that passes everything gets the same key as no test, which saves a program and
    // the discard. The reference value is a uniform, so changing it needs no new program.
    if (states.render[D3DRS_ALPHATESTENABLE] && alphaFunc != D3DCMP_ALWAYS) {
        key |= Put(1, kAlphaTestBit, 1);
        key |= Put(alphaFunc, kAlphaFuncShift, 4);
    }
    const DWORD colorOp = stage0[D3DTSS_COLOROP];
    if (colorOp == D3DTOP_DISABLE) {
        // A disabled first stage passes the diffuse colour, alpha included.
        key |= Put(D3DTOP_DISABLE, kColorOpShift, 8) | Put(D3DTOP_DISABLE, kAlphaOpShift, 8);
        return key;
    }
    // Eight bits hold an argument whole: the source in the low four, the complement flag 0x10 and
    // the alpha-replicate flag 0x20.
    key |= Put(colorOp, kColorOpShift, 8);
    key |= Put(stage0[D3DTSS_COLORARG1], kColorArg1Shift, 8);
    key |= Put(stage0[D3DTSS_COLORARG2], kColorArg2Shift, 8);
    key |= Put(stage0[D3DTSS_ALPHAOP], kAlphaOpShift, 8);
    key |= Put(stage0[D3DTSS_ALPHAARG1], kAlphaArg1Shift, 8);
    key |= Put(stage0[D3DTSS_ALPHAARG2], kAlphaArg2Shift, 8);
    return key;
}

// Both position branches put the top of the Direct3D viewport at y = -1. PrepareDraw sets the GL
// depth range to MinZ and MaxZ, so both also deliver z between -w and w for GL to map back.
std::string VertexShaderSource(ShaderKey key)
{
    std::string s = flavour::kVertexShaderPreamble;
    // The locations 0, 1 and 2 must match the attribute indices that ApplyVertexInput enables, and
    // the uniform names must match the strings looked up in ProgramCache::Find.
    s += "layout(location = 0) in vec4 a_position;\n"
         "layout(location = 1) in vec4 a_diffuse;\n"
         "layout(location = 2) in vec2 a_texCoord;\n"
         "uniform mat4 u_worldViewProjection;\n"
         "uniform mat4 u_worldView;\n"
         "uniform vec4 u_viewport;\n"    // X, Y, width, height in pixels
         "uniform vec2 u_depthRange;\n"  // MinZ, MaxZ
         "uniform vec3 u_pointSize;\n"   // size, minimum, maximum
         "uniform vec3 u_pointScale;\n"  // A, B, C
         "uniform vec2 u_guardScale;\n"  // points: clip-space x and y into the guard band
         "out vec4 v_diffuse;\n"
         "out vec2 v_texCoord;\n"
         "void main() {\n"
         "    v_diffuse = a_diffuse" +
         std::string(flavour::kDiffuseSwizzle) +
         ";\n"
         "    v_texCoord = a_texCoord;\n";
    // In a 640 pixel wide viewport at 0, x = 0 becomes 0.5 / 640 * 2 - 1, which GL maps back to
    // 0.5, the centre of the first pixel. The fourth component holds 1/w; multiplying by w cancels
    // GL's divide, so positions stay put while colours and texture coordinates are interpolated
    // with perspective. Zero there falls back to w = 1, and an empty depth range to z = 0, to
    // avoid dividing by zero.
    if (Bit(key, kPretransformedBit)) {
        // Screen pixels with centres on integers; GL's centres are at +0.5.
        s += "    vec2 ndc = (a_position.xy + 0.5 - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;\n"
             "    float depthSpan = u_depthRange.y - u_depthRange.x;\n"
             "    float z = depthSpan != 0.0 ? (a_position.z - u_depthRange.x) / depthSpan * 2.0 - 1.0 : 0.0;\n"
             "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
             "    gl_Position = vec4(ndc, z, 1.0) * w;\n";
    } else {
        // Direct3D's clip space has z in 0..w and y up on a top-down target;
        // the half-pixel shift puts pixel centres where Direct3D has them.
        s += "    vec4 clip = u_worldViewProjection * vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = vec4(clip.x + clip.w / u_viewport.z, -clip.y + clip.w / u_viewport.w,\n"
             "                       2.0 * clip.z - clip.w, clip.w);\n";
    }
    if (Bit(key, kPointsBit)) {
        s += "    float size = u_pointSize.x;\n";
        // d is the distance from the eye, which is the origin after the world-view transform. With
        // viewport height 480, size 0.5, A = B = 0, C = 1 and d = 10, the result is 480 * 0.5 *
        // sqrt(1 / 100) = 24 pixels.
        if (Bit(key, kScaleBit)) {
            s += "    float d = length((u_worldView * vec4(a_position.xyz, 1.0)).xyz);\n"
                 "    size = u_viewport.w * size *\n"
                 "           sqrt(1.0 / (u_pointScale.x + u_pointScale.y * d + u_pointScale.z * d * d));\n";
        }
        // The clamp comes after scaling, so the limits hold for the final size in pixels.
        // UploadUniforms keeps the minimum at or below the maximum.
        s += "    gl_PointSize = clamp(size, u_pointSize.y, u_pointSize.z);\n";
        // Into the guard band's wider viewport (see Device::PointGuard).
        s += "    gl_Position.xy *= u_guardScale;\n";
    }
    s += "}\n";
    return s;
}

std::string FragmentShaderSource(ShaderKey key)
{
    std::string s = flavour::kFragmentShaderPreamble;
    s += "in vec4 v_diffuse;\n"
         "in vec2 v_texCoord;\n"
         "uniform sampler2D u_texture0;\n"
         "uniform float u_alphaReference;\n"
         "uniform vec4 u_textureFactor;\n"
         "layout(location = 0) out vec4 o_colour;\n"
         "void main() {\n"
         "    vec4 diffuse = v_diffuse;\n";
    // Sprites replace the vertex's texture coordinate with the position inside the point's square.
    // The flipped key turns it upside down and is looked at only for sprites, though PrepareDraw
    // may set it for other draws too.
    const bool sprite = Bit(key, kSpriteBit);
    // A stage reading no texture samples opaque white.
    s += Bit(key, kTextureBit) ? std::string("    vec4 tex = texture(u_texture0, ") +
                                     (!sprite                     ? "v_texCoord"
                                      : (key & kFlippedSpriteKey) ? "vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y)"
                                                                  : "gl_PointCoord") +
                                     ");\n"
                               : "    vec4 tex = vec4(1.0);\n";
    const DWORD colorOp = Field(key, kColorOpShift, 8);
    const DWORD alphaOp = Field(key, kAlphaOpShift, 8);
    // With the first stage disabled the alpha operation is not looked at either; MakeShaderKey
    // leaves the argument fields at zero in this case.
    if (colorOp == D3DTOP_DISABLE) {
        s += "    vec4 result = diffuse;\n";
    } else {
        s += "    vec4 result;\n";
        // Colour and alpha have their own operation and arguments, so each is built as a full vec4
        // expression of which only the needed part is kept.
        s += "    result.rgb = clamp(" +
             OperationExpression(colorOp, Field(key, kColorArg1Shift, 8), Field(key, kColorArg2Shift, 8)) +
             ".rgb, 0.0, 1.0);\n";
        s += "    result.a = clamp(" +
             OperationExpression(alphaOp, Field(key, kAlphaArg1Shift, 8), Field(key, kAlphaArg2Shift, 8)) +
             ".a, 0.0, 1.0);\n";
    }
    // An alpha of 0.5 gives floor(128.0) = 128, so greater-or-equal passes with reference 128 and
    // fails with 129. Rounding to whole numbers is also what makes the equality tests meaningful.
    if (Bit(key, kAlphaTestBit)) {
        // Direct3D compares the 8-bit alpha with the 8-bit reference.
        s += "    float alpha8 = floor(result.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + AlphaComparison(Field(key, kAlphaFuncShift, 4)) + ")) discard;\n";
    }
    s += "    o_colour = result;\n"
         "}\n";
    return s;
}

ProgramCache::~ProgramCache()
{
    // Needs the context that owns the programs to be current. Entries of failed builds hold 0,
    // which glDeleteProgram ignores.
    for (auto& entry : programs_) {
        gl::glDeleteProgram(entry.second->program);
    }
}

// Forgets the programs without any GL call, so the destructor finds nothing left to delete.
// Pointers handed out by Find are dangling afterwards, and their holders must drop them.
void ProgramCache::Abandon() { programs_.clear(); }

// Returns the program for the key, building it on first request, or null if the build failed. The
// cache owns the result; entries sit behind unique_ptr, so a returned pointer stays valid while
// others are added.
FixedFunctionProgram* ProgramCache::Find(ShaderKey key)
{
    auto found = programs_.find(key);
    if (found != programs_.end()) {
        return found->second->program ? found->second.get() : nullptr;
    }
    auto entry = std::make_unique<FixedFunctionProgram>();
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, VertexShaderSource(key));
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
    // Linking is tried only when both stages compiled. Otherwise the entry's program is never
    // assigned, which marks the failure for this and later calls.
    if (vertex && fragment) {
        GLuint program = gl::glCreateProgram();
        gl::glAttachShader(program, vertex);
        gl::glAttachShader(program, fragment);
        gl::glLinkProgram(program);
        GLint ok = GL_FALSE;
        gl::glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok) {
            FixedFunctionProgram& p = *entry;
            p.program = program;
            // Uniforms that the linker removed get location -1, for which GL ignores uploads. Most
            // uploads can therefore go ahead without asking which variant the program is.
            p.worldViewProjection = gl::glGetUniformLocation(program, "u_worldViewProjection");
            p.worldView = gl::glGetUniformLocation(program, "u_worldView");
            p.viewport = gl::glGetUniformLocation(program, "u_viewport");
            p.depthRange = gl::glGetUniformLocation(program, "u_depthRange");
            p.guardScale = gl::glGetUniformLocation(program, "u_guardScale");
            p.pointSize = gl::glGetUniformLocation(program, "u_pointSize");
            p.pointScale = gl::glGetUniformLocation(program, "u_pointScale");
            p.alphaReference = gl::glGetUniformLocation(program, "u_alphaReference");
            p.textureFactor = gl::glGetUniformLocation(program, "u_textureFactor");
            p.texture0 = gl::glGetUniformLocation(program, "u_texture0");
            // glUniform1i needs the program in use, so this changes GL's current program behind
            // the back of applied_.program. PrepareDraw still sees a different name there and
            // calls glUseProgram itself. The sampler stays on unit 0 and is not set again.
            gl::glUseProgram(program);
            gl::glUniform1i(p.texture0, 0);
        } else {
            char log[1024] = {};
            gl::glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "Direct3D 9 over OpenGL: program does not link: %s\n", log);
            gl::glDeleteProgram(program);
        }
    }
    // The shaders are not needed once linking was tried; GL keeps one attached to a live program
    // until that program is deleted. This also frees the stage that compiled when the other did
    // not.
    if (vertex) {
        gl::glDeleteShader(vertex);
    }
    if (fragment) {
        gl::glDeleteShader(fragment);
    }
    gl::CheckErrors("shader build");
    // A failed build is remembered too, so it is not retried every draw.
    FixedFunctionProgram* result = entry->program ? entry.get() : nullptr;
    // The result pointer had to be taken first, because entry is empty after the move.
    programs_.emplace(key, std::move(entry));
    return result;
}

}  // namespace platform::d3d9
