// D3DX: vector and matrix math, texture loading.
#pragma once

#ifdef _WIN32
#include "windows/d3dx.h"
#else
#include "direct3d9.h"
#include "portable/d3dx/d3dx_api.h"
#endif
