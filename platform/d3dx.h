// D3DX: vector and matrix math, texture loading.
#pragma once

#include "direct3d9.h"

#ifdef _WIN32
#include <d3dx9.h>
#else
#include "portable/d3dx/d3dx_api.h"
#endif
