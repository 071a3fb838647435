#include "../test_access.h"

#include "device.h"

namespace platform::d3d9 {

bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint32_t>& pixels, UINT* width, UINT* height)
{
    auto* ours = dynamic_cast<Device*>(device);
    return ours && ours->ReadBackBuffer(pixels, width, height);
}

bool DrawsIntoWindow(IDirect3DDevice9* device)
{
    auto* ours = dynamic_cast<Device*>(device);
    return ours && ours->DrawsIntoWindow();
}

std::size_t CompiledProgramCount(IDirect3DDevice9* device)
{
    auto* ours = dynamic_cast<Device*>(device);
    return ours ? ours->CompiledProgramCount() : 0;
}

}  // namespace platform::d3d9
