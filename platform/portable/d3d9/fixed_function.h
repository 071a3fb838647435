// The fixed-function pipeline as generated GLSL programs (the flavour gives
// the version line), one per key of the states that change the shader's text. Everything numeric (matrices,
// point sizes, alpha reference) is a uniform, so a key is compiled once.
#pragma once

#include "formats.h"
#include "gl_functions.h"
#include "render_states.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform::d3d9 {

// Attribute locations shared by every program.
enum Attribute : GLuint { kPositionAttribute = 0, kDiffuseAttribute = 1, kTexCoordAttribute = 2 };

using ShaderKey = std::uint64_t;

// Set by the device when its target has the top row at GL's row 0 and the
// GL keeps the sprite origin at the upper left: the fragment stage then
// reads a sprite's texture coordinate t flipped.
constexpr ShaderKey kFlippedSpriteKey = ShaderKey(1) << 60;

// The key for drawing with these states. Stage 1 and later are not part of
// it: the system never enables them. Lighting is not emulated: lit draws use
// the vertex colour as it is.
ShaderKey MakeShaderKey(const DeviceStates& states, const VertexLayout& layout, bool points, bool textureBound);

// The GLSL of the two stages for a key (exposed for tests and diagnostics).
std::string VertexShaderSource(ShaderKey key);
std::string FragmentShaderSource(ShaderKey key);

struct FixedFunctionProgram {
    GLuint program = 0;
    GLint worldViewProjection = -1;
    GLint worldView = -1;
    GLint viewport = -1;
    GLint depthRange = -1;
    GLint guardScale = -1;  // points only
    GLint pointSize = -1;
    GLint pointScale = -1;
    GLint alphaReference = -1;
    GLint textureFactor = -1;
    GLint texture0 = -1;
    std::uint64_t uniformVersion = 0;  // of the values last uploaded; 0 = never
};

// Compiled programs by key. Needs the device's context current for every call.
class ProgramCache {
public:
    ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;
    ~ProgramCache();  // deletes the programs: the context must be current

    // The program for a key, compiled on first use; null if it fails to build.
    FixedFunctionProgram* Find(ShaderKey key);
    // Forget the programs without GL calls (the context is gone).
    void Abandon();
    std::size_t Size() const { return programs_.size(); }

private:
    std::unordered_map<ShaderKey, std::unique_ptr<FixedFunctionProgram>> programs_;
};

}  // namespace platform::d3d9
