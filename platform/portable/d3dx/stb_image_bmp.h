// stb_image as the D3DX layer builds it: BMP only, decoded from memory (the
// loader reads the file itself), no global failure strings. The one
// implementation is in stb_image.cpp.
#pragma once

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_FAILURE_STRINGS
// The loader's own limit, enforced again inside the decoder.
#define STBI_MAX_DIMENSIONS 16384

// Its warnings are not ours to fix: silenced here, for stb only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
