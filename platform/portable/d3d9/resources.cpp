// Textures and vertex buffers: their creation, CPU copies the caller locks and writes,
// sent to GL on unlock. Not here: binding them for drawing (state_setters, draw_primitive).
#include "device.h"
#include "formats.h"
#include "gl_flavour.h"

#include <algorithm>

namespace platform::d3d9 {

using namespace gl;

// ---------------------------------------------------------------- textures

Texture::Texture(Device& device, UINT width, UINT height, UINT levels, D3DFORMAT format, bool makeObject)
    : DeviceResource<IDirect3DTexture9>(device), format_(FindTextureFormat(format))
{
    for (UINT level = 0; level < levels; ++level) {
        Level l;
        l.width = std::max(width >> level, 1u);
        l.height = std::max(height >> level, 1u);
        l.bytes.assign(std::size_t(l.width) * l.height * format_->bytesPerTexel, 0);
        levels_.push_back(std::move(l));
    }
    device_.Track(this);
    if (makeObject) {
        MakeObject();
    }
}

bool Texture::MakeObject()
{
    // Errors of earlier, unrelated calls must not count against this texture.
    DiscardErrors("CreateTexture");
    const UINT levels = static_cast<UINT>(levels_.size());
    glGenTextures(1, &name_);
    device_.TextureUploadBinding(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (format_->opaqueAlpha && flavour::kTextureSwizzle) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    for (UINT level = 0; level < levels; ++level) {
        const Level& l = levels_[level];
        flavour::DefineTexels(static_cast<GLint>(level), static_cast<GLint>(format_->internalFormat),
                              static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), format_->uploadFormat,
                              format_->uploadType, l.bytes.data(), WritesOpaqueAlpha());
    }
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name_);
        name_ = 0;
    }
    return name_ != 0;
}

bool Texture::WritesOpaqueAlpha() const { return format_->opaqueAlpha && !flavour::kTextureSwizzle; }

Texture::~Texture()
{
    // First, while tracked: a context given back since makes this name again.
    const bool current = device_.MakeCurrent();
    device_.Untrack(this);
    if (name_ && current) {
        glDeleteTextures(1, &name_);
        device_.TextureDeleted(name_);
    }
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (!lockedRect || level >= levels_.size() || levels_[level].locked) {
        return D3DERR_INVALIDCALL;
    }
    Level& l = levels_[level];
    const UINT bpp = format_->bytesPerTexel;
    const INT pitch = static_cast<INT>(l.width * bpp);
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(l.width) || rect->bottom > LONG(l.height) ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        offset = std::size_t(rect->top) * pitch + std::size_t(rect->left) * bpp;
    }
    l.locked = true;
    l.lockFlags = flags;
    lockedRect->Pitch = pitch;
    lockedRect->pBits = l.bytes.data() + offset;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level)
{
    if (level >= levels_.size() || !levels_[level].locked) {
        return D3DERR_INVALIDCALL;
    }
    Level& l = levels_[level];
    l.locked = false;
    if (!(l.lockFlags & D3DLOCK_READONLY)) {
        Upload(level);
    }
    return D3D_OK;
}

void Texture::Upload(UINT level)
{
    if (!device_.MakeCurrent()) {
        return;
    }
    const Level& l = levels_[level];
    device_.TextureUploadBinding(name_);
    flavour::UploadTexels(static_cast<GLint>(level), static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height),
                          format_->uploadFormat, format_->uploadType, l.bytes.data(), WritesOpaqueAlpha());
    CheckErrors("UnlockRect");
}

// ---------------------------------------------------------------- vertex buffers

VertexBuffer::VertexBuffer(Device& device, UINT length, DWORD usage, bool makeObject)
    : DeviceResource<IDirect3DVertexBuffer9>(device),
      shadow_(length, 0),
      usage_((usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW)
{
    device_.Track(this);
    if (makeObject) {
        MakeObject();
    }
}

bool VertexBuffer::MakeObject()
{
    DiscardErrors("CreateVertexBuffer");
    glGenBuffers(1, &name_);
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Length()), shadow_.data(), usage_);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &name_);
        name_ = 0;
    }
    return name_ != 0;
}

VertexBuffer::~VertexBuffer()
{
    const bool current = device_.MakeCurrent();  // as Texture's
    device_.Untrack(this);
    if (name_ && current) {
        glDeleteBuffers(1, &name_);
    }
}

HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags)
{
    if (!data) {
        return D3DERR_INVALIDCALL;
    }
    *data = nullptr;
    const UINT length = Length();
    if (locked_ || offsetToLock > length) {
        return D3DERR_INVALIDCALL;
    }
    // Size 0 locks from the offset to the end.
    const UINT size = sizeToLock == 0 ? length - offsetToLock : sizeToLock;
    if (std::uint64_t(offsetToLock) + size > length) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = true;
    lockOffset_ = offsetToLock;
    lockSize_ = size;
    lockFlags_ = flags;
    *data = shadow_.data() + offsetToLock;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    if ((lockFlags_ & D3DLOCK_READONLY) || lockSize_ == 0 || !device_.MakeCurrent()) {
        return D3D_OK;
    }
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    flavour::UploadVertices(shadow_.data(), Length(), lockOffset_, lockSize_, lockFlags_, usage_);
    CheckErrors("Unlock");
    return D3D_OK;
}

// ---------------------------------------------------------------- creation

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD /*usage*/, D3DFORMAT format, D3DPOOL /*pool*/,
                              IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    if (sharedHandle || width == 0 || height == 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        return D3DERR_INVALIDCALL;
    }
    if (!FindTextureFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    UINT chain = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) {
        ++chain;
    }
    if (levels == 0 || levels > chain) {
        levels = chain;
    }
    // A lost device still creates resources; their GL objects come with the context.
    const ContextState state = Acquire();
    if (state == ContextState::Gone) {
        return D3DERR_DEVICELOST;
    }
    auto* created = new Texture(*this, width, height, levels, format, state == ContextState::Ready);
    if (state == ContextState::Ready && !created->Created()) {
        created->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = created;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD /*fvf*/, D3DPOOL /*pool*/,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle)
{
    if (!vertexBuffer) {
        return D3DERR_INVALIDCALL;
    }
    *vertexBuffer = nullptr;
    if (sharedHandle || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    const ContextState state = Acquire();  // as CreateTexture
    if (state == ContextState::Gone) {
        return D3DERR_DEVICELOST;
    }
    auto* created = new VertexBuffer(*this, length, usage, state == ContextState::Ready);
    if (state == ContextState::Ready && created->Name() == 0) {
        created->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *vertexBuffer = created;
    return D3D_OK;
}

void Device::TextureUploadBinding(GLuint texture)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    applied_.texture0 = texture;
    dirty_ |= kDirtyTextures;
}

void Device::TextureDeleted(GLuint texture)
{
    if (applied_.texture0 == texture) {
        applied_.texture0 = 0;
        dirty_ |= kDirtyTextures;
    }
}

}  // namespace platform::d3d9
