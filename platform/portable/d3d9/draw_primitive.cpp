// The draw path: vertex input, the choice of program, its uniforms, DrawPrimitive.
// Not here: GL state of blending, depth and samplers (draw_states.cpp), shader text (fixed_function.cpp).
#include "device.h"
#include "gl_flavour.h"
#include "formats.h"

#include <algorithm>

namespace platform::d3d9 {

using namespace gl;

namespace {

// Matrices act on row vectors, so the product applies a first and then b. World times view times
// projection is thus built from left to right.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    }
    // Reached only by a value outside the enumeration, since each named type returns above.
    return GL_POINTS;
}

// One axis of the points' guard band: the span [start, start + length)
// widened by at least `margin` on each side, to at most `limit` in all.
struct GuardAxis {
    // For both ways of widening, scale is the old length divided by the new one. Clip-space x or y
    // times scale lands on the same pixel in the wider viewport as it did in the old one.
    LONG start, length;
    float scale;
};

// Tries doublings first, then an exact margin. With length 8, margin 34 and a large limit, widened
// goes 16, 32, 64, 128, giving 4, 12, 28 and 60 pixels a side; it stops at 128 with scale 0.0625.
// With length 640 the first doubling already gives 320 a side.
GuardAxis WidenAxis(LONG start, LONG length, LONG margin, LONG limit)
{
    // An even span times a power of two keeps its centre on the same
    // coordinate and scales exactly.
    if (length % 2 == 0) {
        LONG widened = length * 2;
        float scale = 0.5f;
        while ((widened - length) / 2 < margin && widened * 2 <= limit) {
            widened *= 2;
            scale *= 0.5f;
        }
        if (widened <= limit && (widened - length) / 2 >= margin) {
            return {start - (widened - length) / 2, widened, scale};
        }
    }
    // Otherwise just wide enough (or as wide as GL allows), scaled inexactly.
    const LONG guard = std::max<LONG>(0, std::min(margin, (limit - length) / 2));
    // Length 101 with margin 34 becomes 169, scale about 0.598. Length 100 with limit 150 cannot
    // double, so it gets 25 a side and scale 2/3. Without room the guard is 0 and the scale 1.
    const LONG widened = length + 2 * guard;
    return {start - guard, widened, static_cast<float>(double(length) / double(widened))};
}

bool SameBox(const GLint (&a)[4], const GLint (&b)[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

}  // namespace

// GL drops a point whose centre lies outside the clip volume, even if its square would reach into
// the viewport. Widening the viewport by half the largest square keeps such points.
// ApplyDrawRegion sets the wider viewport and UploadUniforms the matching scale; both must take
// them from here, or points land on the wrong pixels.
Device::PointGuardBand Device::PointGuard() const
{
    const D3DVIEWPORT9& vp = current_.viewport;
    // Half the largest square GL draws, and two pixels for the half-pixel
    // shift of positions and for rounding.
    const LONG margin = static_cast<LONG>(maxPointSize_ / 2.0f) + 2;
    // A maxPointSize_ of 64 gives a margin of 34. The limits are per axis, as GL's maximum
    // viewport size has separate values for width and height.
    const GuardAxis x = WidenAxis(static_cast<LONG>(vp.X), static_cast<LONG>(vp.Width), margin, maxViewport_[0]);
    const GuardAxis y = WidenAxis(static_cast<LONG>(vp.Y), static_cast<LONG>(vp.Height), margin, maxViewport_[1]);
    return {x.start, y.start, x.length, y.length, x.scale, y.scale};
}

void Device::ApplyDrawRegion(bool points)
{
    const D3DVIEWPORT9& vp = current_.viewport;
    const LONG top = static_cast<LONG>(vp.Y);
    const LONG height = static_cast<LONG>(vp.Height);
    // The Direct3D viewport in GL's terms. It serves as the GL viewport for lines and triangles,
    // and as the scissor box for points.
    const GLint direct3d[4] = {static_cast<GLint>(vp.X), TargetRow(top, height), static_cast<GLint>(vp.Width),
                               static_cast<GLint>(vp.Height)};
    GLint viewport[4] = {direct3d[0], direct3d[1], direct3d[2], direct3d[3]};
    if (points) {
        const PointGuardBand guard = PointGuard();
        viewport[0] = static_cast<GLint>(guard.x);
        viewport[1] = TargetRow(guard.y, guard.height);
        viewport[2] = static_cast<GLint>(guard.width);
        viewport[3] = static_cast<GLint>(guard.height);
    }
    // applied_ mirrors what GL holds. Each GL call here is paired with its update; a change to GL
    // that bypassed it would make later comparisons skip needed calls.
    if (!SameBox(viewport, applied_.viewport)) {
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        std::copy(viewport, viewport + 4, applied_.viewport);
    }
    // GL clips lines and triangles to the viewport itself; points' squares
    // are cut back to it by the scissor.
    if (points != applied_.scissor) {
        points ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        applied_.scissor = points;
    }
    // The box is left alone while the scissor test is off, since it has no effect then. The next
    // point draw compares and corrects it.
    if (points && !SameBox(direct3d, applied_.scissorBox)) {
        glScissor(direct3d[0], direct3d[1], direct3d[2], direct3d[3]);
        std::copy(direct3d, direct3d + 4, applied_.scissorBox);
    }
    // Lets PrepareDraw notice a switch between points and other primitives, which needs another
    // region even when no viewport bit is dirty.
    applied_.regionForPoints = points;
}

void Device::ApplyVertexInput()
{
    // Stored even when the method returns early, because PrepareDraw reads layout_.valid right
    // afterwards to refuse the draw.
    layout_ = LayoutOf(current_.fvf);
    VertexBuffer* buffer = current_.streamSource;
    if (!layout_.valid || !buffer) {
        return;
    }
    const UINT stride = current_.streamStride ? current_.streamStride : layout_.size;
    // With a buffer bound to GL_ARRAY_BUFFER, GL reads the pointer argument as a byte offset into
    // that buffer, hence the cast from integer.
    const auto at = [&](int offset) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(current_.streamOffset + offset));
    };
    // Must come before the glVertexAttribPointer calls: each of them records the buffer bound at
    // that moment.
    glBindBuffer(GL_ARRAY_BUFFER, buffer->Name());
    glEnableVertexAttribArray(kPositionAttribute);
    glVertexAttribPointer(kPositionAttribute, layout_.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(stride), at(0));
    if (layout_.diffuseOffset >= 0) {
        // D3DCOLOR is B, G, R, A in memory.
        glEnableVertexAttribArray(kDiffuseAttribute);
        glVertexAttribPointer(kDiffuseAttribute, flavour::kDiffuseComponents, GL_UNSIGNED_BYTE, GL_TRUE,
                              static_cast<GLsizei>(stride), at(layout_.diffuseOffset));
    } else {
        // With the array disabled GL feeds the constant attribute value to every vertex, so the
        // shader needs no variant for its inputs.
        glDisableVertexAttribArray(kDiffuseAttribute);
        glVertexAttrib4f(kDiffuseAttribute, 1.0f, 1.0f, 1.0f, 1.0f);  // white when absent
    }
    if (layout_.texCoordOffset >= 0) {
        glEnableVertexAttribArray(kTexCoordAttribute);
        glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              at(layout_.texCoordOffset));
    } else {
        glDisableVertexAttribArray(kTexCoordAttribute);
        glVertexAttrib4f(kTexCoordAttribute, 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

// glUniform calls act on the program in use, so p must be current; PrepareDraw calls glUseProgram
// first.
void Device::UploadUniforms(FixedFunctionProgram& p)
{
    const DWORD* rs = current_.render;
    const D3DVIEWPORT9& vp = current_.viewport;
    // Sent without transposing: GL reads the rows as columns, which turns Direct3D's row vector
    // times matrix into the shader's matrix times column vector.
    glUniformMatrix4fv(p.worldViewProjection, 1, GL_FALSE, &worldViewProjection_.m[0][0]);
    glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView_.m[0][0]);
    glUniform4f(p.viewport, static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                static_cast<float>(vp.Height));
    glUniform2f(p.depthRange, vp.MinZ, vp.MaxZ);
    // A location is -1 when the linked program does not use the uniform. Only point shaders use
    // the guard scale, so other programs skip the computation.
    if (p.guardScale >= 0) {
        const PointGuardBand guard = PointGuard();
        glUniform2f(p.guardScale, guard.scaleX, guard.scaleY);
    }
    // The minimum is held between 0 and the maximum because GLSL's clamp is undefined when its
    // lower bound exceeds the upper. A minimum of 100 with a maximum of 64 becomes 64.
    const float maxSize = std::min(BitsFloat(rs[D3DRS_POINTSIZE_MAX]), maxPointSize_);
    const float minSize = std::min(std::max(BitsFloat(rs[D3DRS_POINTSIZE_MIN]), 0.0f), maxSize);
    glUniform3f(p.pointSize, BitsFloat(rs[D3DRS_POINTSIZE]), minSize, maxSize);
    glUniform3f(p.pointScale, BitsFloat(rs[D3DRS_POINTSCALE_A]), BitsFloat(rs[D3DRS_POINTSCALE_B]),
                BitsFloat(rs[D3DRS_POINTSCALE_C]));
    // Kept in the range 0 to 255, not normalised, since the shader compares it with alpha scaled
    // to 8 bits.
    glUniform1f(p.alphaReference, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    // Packed as A, R, G, B from the top byte. 0x80FF4000 becomes red 1.0, green 0.251, blue 0.0
    // and alpha 0.502.
    const DWORD factor = rs[D3DRS_TEXTUREFACTOR];
    glUniform4f(p.textureFactor, ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                (factor & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f);
    p.uniformVersion = uniformVersion_;
}

// Brings GL up to date with current_, redoing only what dirty_ marks. The order matters: the
// layout is needed for the shader key, and the program must be in use before its uniforms are
// sent. Returns false when there is no usable vertex input or no program.
bool Device::PrepareDraw(bool points)
{
    if (dirty_ & kDirtyMatrices) {
        worldView_ = Multiply(current_.transforms.world, current_.transforms.view);
        worldViewProjection_ = Multiply(worldView_, current_.transforms.projection);
    }
    if (dirty_ & kDirtyVertexInput) {
        ApplyVertexInput();
    }
    // Returns with dirty_ untouched, so the next draw does the pending work again.
    if (!layout_.valid || !current_.streamSource) {
        return false;
    }
    if (dirty_ & kDirtyFixed) {
        ApplyFixedState();
    }
    if (dirty_ & kDirtyViewport) {
        flavour::DepthRange(current_.viewport.MinZ, current_.viewport.MaxZ);
    }
    if ((dirty_ & (kDirtyViewport | kDirtyRegion)) || points != applied_.regionForPoints) {
        ApplyDrawRegion(points);
    }
    if (dirty_ & kDirtySamplers) {
        ApplySamplers();
    }
    Texture* texture = current_.textures[0];
    if (dirty_ & kDirtyTextures) {
        const GLuint name = texture ? texture->Name() : 0;
        // A dirty bit only means the binding may have changed; the GL name decides whether a bind
        // is needed. Name 0 unbinds.
        if (name != applied_.texture0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, name);
            applied_.texture0 = name;
        }
    }
    // points is part of the key, so switching to or from points looks for another program without
    // a dirty bit. After a failed build program_ stays null and each draw asks again, which the
    // cache answers without compiling.
    if ((dirty_ & kDirtyShader) || !program_ || points != programForPoints_) {
        const ShaderKey key = MakeShaderKey(current_, layout_, points, texture != nullptr) |
                              (TopRowFirst() && !flavour::kSpriteOriginSettable ? kFlippedSpriteKey : 0);
        if (!program_ || key != programKey_) {
            program_ = programs_->Find(key);
            programKey_ = key;
        }
        programForPoints_ = points;
    }
    dirty_ = 0;
    if (!program_) {
        return false;
    }
    if (applied_.program != program_->program) {
        glUseProgram(program_->program);
        applied_.program = program_->program;
    }
    // Each program keeps its own uniform values in GL. One that was idle while uniformVersion_
    // moved on is refreshed when it is next used, and one still current is left alone.
    if (program_->uniformVersion != uniformVersion_) {
        UploadUniforms(*program_);
    }
    return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const UINT vertices = VertexCount(type, primitiveCount);
    // Arguments and vertex input are checked before Acquire, so a bad call fails alike whatever
    // the state of the context.
    if (!inScene_ || vertices == 0) {
        return D3DERR_INVALIDCALL;
    }
    const VertexLayout layout = LayoutOf(current_.fvf);
    VertexBuffer* buffer = current_.streamSource;
    if (!layout.valid || !buffer) {
        return D3DERR_INVALIDCALL;
    }
    // The same fallback as in ApplyVertexInput. The two must agree, or the range check would
    // measure other bytes than GL is told to read.
    const UINT stride = current_.streamStride ? current_.streamStride : layout.size;
    const std::uint64_t end = std::uint64_t(current_.streamOffset) +
                              std::uint64_t(startVertex + vertices - 1) * stride + layout.size;
    if (end > buffer->Length()) {
        return D3DERR_INVALIDCALL;
    }
    switch (Acquire()) {
    case ContextState::Ready: break;
    case ContextState::Lost: return D3D_OK;  // as Clear
    case ContextState::Gone: return D3DERR_DEVICELOST;
    }
    if (!PrepareDraw(type == D3DPT_POINTLIST)) {
        return D3DERR_INVALIDCALL;
    }
    // The stream offset is already in the attribute pointers, so startVertex counts from there and
    // needs no new pointers.
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
    CheckErrors("DrawPrimitive");
    return D3D_OK;
}

}  // namespace platform::d3d9
