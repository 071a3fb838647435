// GDI: memory device contexts, fonts, DIB sections and text output.
#pragma once

#ifdef _WIN32
#include "windows/win32.h"
#else
#include "portable/gdi/gdi_api.h"
#endif
