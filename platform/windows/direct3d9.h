// Windows' own Direct3D 9.
#pragma once

#include "win32.h"
#include <d3d9.h>
