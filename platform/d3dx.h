// D3DX: vector and matrix math, texture loading. Ours on every platform
// (Windows has no D3DX of its own), over the platform's Direct3D 9.
#pragma once

#include "portable/d3dx/d3dx_api.h"
