// The decoder behind D3DXCreateTextureFromFileA (Debian's libstb-dev).
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image_bmp.h"
