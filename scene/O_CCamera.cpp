#include "scene/O_CCamera.h"

#include "platform/win32.h"

#include <cstdint>

namespace {

enum class Steer { MoveForward, MoveRight, MoveUp, Pitch, Yaw, Roll };

struct KeyBinding {
    int virtualKey;
    Steer action;
    float rate;  // amount per second
};

// Polled in this order; movements come before turns, so every move of one
// update uses the axes as they were at its start.
constexpr KeyBinding kKeys[] = {
    {'W', Steer::MoveForward, 20.0f}, {'S', Steer::MoveForward, -20.0f}, {'A', Steer::MoveRight, -20.0f},
    {'D', Steer::MoveRight, 20.0f},   {'R', Steer::MoveUp, 4.0f},        {'F', Steer::MoveUp, -4.0f},
    {VK_UP, Steer::Pitch, 1.0f},      {VK_DOWN, Steer::Pitch, -1.0f},    {VK_LEFT, Steer::Yaw, -1.0f},
    {VK_RIGHT, Steer::Yaw, 1.0f},     {'N', Steer::Roll, 1.0f},          {'M', Steer::Roll, -1.0f},
};

// Sign-widening copies the down bit into bit 19, so the mask catches a key
// that is down now or one pressed and released since the last query.
bool KeyActive(int virtualKey)
{
    const SHORT state = GetAsyncKeyState(virtualKey);
    return (static_cast<int32_t>(state) & 0x8000F) != 0;
}

D3DVIEWPORT9 ViewportOrDefault(const D3DVIEWPORT9* viewport)
{
    if (viewport) {
        return *viewport;
    }
    D3DVIEWPORT9 fallback;
    fallback.X = 0;
    fallback.Y = 0;
    fallback.Width = 200;
    fallback.Height = 200;
    fallback.MinZ = 0.0f;
    fallback.MaxZ = 1.0f;
    return fallback;
}

}  // namespace

O_CCamera::O_CCamera(const D3DVIEWPORT9* startViewport, const D3DXVECTOR3* startPosition, TransformType movementType)
    : CTransform(startPosition, movementType), viewport(ViewportOrDefault(startViewport))
{
}

void O_CCamera::Update(float elapsedSeconds)
{
    for (const KeyBinding& key : kKeys) {
        if (!KeyActive(key.virtualKey)) {
            continue;
        }
        const float amount = key.rate * elapsedSeconds;
        switch (key.action) {
        case Steer::MoveForward: MoveForward(amount); break;
        case Steer::MoveRight: MoveRight(amount); break;
        case Steer::MoveUp: MoveUp(amount); break;
        case Steer::Pitch: Pitch(amount); break;
        case Steer::Yaw: Yaw(amount); break;
        case Steer::Roll: Roll(amount); break;
        }
    }
}

bool O_CCamera::Render()
{
    device->SetViewport(&viewport);
    D3DXMATRIX view;
    BuildViewMatrix(view);
    device->SetTransform(D3DTS_VIEW, &view);
    return true;
}
