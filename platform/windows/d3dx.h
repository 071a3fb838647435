// Windows' own D3DX 9.
#pragma once

#include "direct3d9.h"
#include <d3dx9.h>
