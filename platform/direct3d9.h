// Direct3D 9: the device, its resources and their constants.
#pragma once

#ifdef _WIN32
#include "windows/direct3d9.h"
#else
#include "portable/d3d9/d3d9_api.h"
#endif
