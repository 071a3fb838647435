// The draw path: vertex input, the choice of program, its uniforms, DrawPrimitive.
// Not here: GL state of blending, depth and samplers (draw_states.cpp), shader text (fixed_function.cpp).
#include "device.h"
#include "gl_flavour.h"
#include "formats.h"

#include <algorithm>

namespace platform::d3d9 {

using namespace gl;

namespace {

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

}  // namespace

void Device::ApplyVertexInput()
{
    layout_ = LayoutOf(current_.fvf);
    VertexBuffer* buffer = current_.streamSource;
    if (!layout_.valid || !buffer) {
        return;
    }
    const UINT stride = current_.streamStride ? current_.streamStride : layout_.size;
    const auto at = [&](int offset) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(current_.streamOffset + offset));
    };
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

void Device::UploadUniforms(FixedFunctionProgram& p)
{
    const DWORD* rs = current_.render;
    const D3DVIEWPORT9& vp = current_.viewport;
    glUniformMatrix4fv(p.worldViewProjection, 1, GL_FALSE, &worldViewProjection_.m[0][0]);
    glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView_.m[0][0]);
    glUniform4f(p.viewport, static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                static_cast<float>(vp.Height));
    glUniform2f(p.depthRange, vp.MinZ, vp.MaxZ);
    const float maxSize = std::min(BitsFloat(rs[D3DRS_POINTSIZE_MAX]), maxPointSize_);
    const float minSize = std::min(std::max(BitsFloat(rs[D3DRS_POINTSIZE_MIN]), 0.0f), maxSize);
    glUniform3f(p.pointSize, BitsFloat(rs[D3DRS_POINTSIZE]), minSize, maxSize);
    glUniform3f(p.pointScale, BitsFloat(rs[D3DRS_POINTSCALE_A]), BitsFloat(rs[D3DRS_POINTSCALE_B]),
                BitsFloat(rs[D3DRS_POINTSCALE_C]));
    glUniform1f(p.alphaReference, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    const DWORD factor = rs[extra::kTextureFactor];
    glUniform4f(p.textureFactor, ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                (factor & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f);
    p.uniformVersion = uniformVersion_;
}

bool Device::PrepareDraw(bool points)
{
    if (dirty_ & kDirtyMatrices) {
        worldView_ = Multiply(current_.transforms.world, current_.transforms.view);
        worldViewProjection_ = Multiply(worldView_, current_.transforms.projection);
    }
    if (dirty_ & kDirtyVertexInput) {
        ApplyVertexInput();
    }
    if (!layout_.valid || !current_.streamSource) {
        return false;
    }
    if (dirty_ & kDirtyFixed) {
        ApplyFixedState();
    }
    if (dirty_ & kDirtyViewport) {
        const D3DVIEWPORT9& vp = current_.viewport;
        glViewport(static_cast<GLint>(vp.X), TargetRow(static_cast<LONG>(vp.Y), static_cast<LONG>(vp.Height)),
                   static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
    }
    if (dirty_ & kDirtySamplers) {
        ApplySamplers();
    }
    Texture* texture = current_.textures[0];
    if (dirty_ & kDirtyTextures) {
        const GLuint name = texture ? texture->Name() : 0;
        if (name != applied_.texture0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, name);
            applied_.texture0 = name;
        }
    }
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
    if (program_->uniformVersion != uniformVersion_) {
        UploadUniforms(*program_);
    }
    return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const UINT vertices = VertexCount(type, primitiveCount);
    if (!inScene_ || vertices == 0) {
        return D3DERR_INVALIDCALL;
    }
    const VertexLayout layout = LayoutOf(current_.fvf);
    VertexBuffer* buffer = current_.streamSource;
    if (!layout.valid || !buffer) {
        return D3DERR_INVALIDCALL;
    }
    const UINT stride = current_.streamStride ? current_.streamStride : layout.size;
    const std::uint64_t end = std::uint64_t(current_.streamOffset) + std::uint64_t(startVertex + vertices - 1) * stride +
                              layout.size;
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
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
    CheckErrors("DrawPrimitive");
    return D3D_OK;
}

}  // namespace platform::d3d9
